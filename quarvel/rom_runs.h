// The runs of printable bytes of a BIOS image, as the record builder and the facts reader
// read them, and the parts of the image whose texts are not the BIOS's own: option ROMs and
// a ROM BASIC. One scanner finds the runs of both readings; they differ in the bytes a run
// is made of and in how much of the image they look at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quarvel/rom_reader.h"
#include "quarvel/rom_texts.h"

namespace quarvel {

// The shortest run of printable bytes that the runs keep.
constexpr std::size_t text_min_chars = 4;

// The top 8 KiB of the segment, from E000h: an IBM-compatible BIOS keeps its boot block and
// entry points there and, beside them, its own copyright and sign-on. Builds of one BIOS
// share it; the body below changes from build to build.
constexpr std::uint16_t top_block_offset = 0xE000;

// Which bytes a run is made of.
enum class RunBytes {
    // What a database value may hold (is_value_char): the record builder's texts.
    value_chars,
    // Printable ASCII, and the accented letters of code page 437 that belong to a word
    // ("Köhlmann", "Société"; not the 90h of a NOP that reads as É): the facts' texts.
    printable_and_accented,
};

// The maximal runs of such bytes from `begin` up to (not including) `end`, of at least
// `text_min_chars`, as they stand.
std::vector<RomText> byte_runs(const RomImage& rom, RunBytes bytes, std::uint32_t begin,
                               std::uint32_t end);

// The record builder's runs: of value characters from `start` up to (not including) the date
// at FFF5h, without blanks at either end, of at least `text_min_chars`.
std::vector<RomText> value_runs(const RomImage& rom, std::uint16_t start);

// The facts' runs: a run of printable bytes and accented letters of the whole window, or a
// text stored doubled ("((cc)) CCOOPPYY", read from one chip of a pair that holds every byte
// twice) as it reads once.
struct PrintableRun {
    std::uint16_t offset = 0;
    std::string text;
    std::string low;  // the text in lower case, which most readings of it compare
    bool doubled = false;
};

// The facts' runs of the whole window that do not begin in a part of another program's code
// (foreign_code_ranges, with a ROM BASIC found by the run that holds its banner).
std::vector<PrintableRun> bios_runs(const RomImage& rom);

// A range of offsets in segment F000h, its end excluded.
struct OffsetRange {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
    bool holds(std::uint32_t offset) const { return offset >= begin && offset < end; }
};

// The parts of the window whose texts belong to something other than the BIOS: option
// ROMs (55h AAh and a length in 512-byte blocks, at a 512-byte boundary, ending below the
// reset jump: a video BIOS, for instance) and IBM's ROM BASIC (F6000h-FDFFFh where its
// banner stands there, else the 256 bytes from the banner). The record builder takes the
// first banner in the window's bytes; the facts (bios_runs) take each of their runs that
// holds it, from the run's start.
std::vector<OffsetRange> foreign_code_ranges(const RomImage& rom);

// The places whose texts other BIOSes carry alike or that hold another program's code: where
// IBM-compatible BIOSes keep the same tables, because programs read them there (the baud
// rate divisors, the diskette parameters, the video parameter table, the 8x8 character
// font, each where its first bytes tell it, and the reset jump, date and model byte), and
// foreign_code_ranges. A text in such a place tells nothing about whose BIOS it is; a BIOS
// that keeps no table there (one whose body is packed, for instance) has texts of its own
// in the place.
std::vector<OffsetRange> foreign_places(const RomImage& rom);

// Whether a text shares a byte with one of the places.
bool in_places(const RomText& text, const std::vector<OffsetRange>& places);

// The mark of compatibility that BIOSes of many makers put at FE00Eh, where IBM's AT BIOS
// has its part number and notice: "IBM COMPATIBLE" alone, or with a full stop or "BIOS".
bool is_compatibility_mark(const RomText& text);

}  // namespace quarvel
