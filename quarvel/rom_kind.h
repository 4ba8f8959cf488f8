// The kind of a ROM image, told from the top of its ROM window: a system BIOS, one half of
// an interleaved EPROM pair, or something else. --identify and --make-record go by it, and
// the pairing looks for the halves of pairs by it.
#pragma once

#include <cstdint>
#include <string_view>

#include "quarvel/rom_reader.h"

namespace quarvel {

enum class RomKind {
    system,  // a reset jump at FFFF0h and a BIOS date at FFFF5h of the ROM window
    half,    // one half of an interleaved pair: the even or the odd bytes of a system image
    other,   // not a system BIOS: an option ROM, a ROM BASIC, a DOS-in-ROM chunk, random data
};

// "system", "half" or "other".
std::string_view rom_kind_name(RomKind kind);

// What --identify says of an image that is not a system BIOS: "one half of an interleaved
// pair: give both halves with --interleave", "not a system BIOS image"; empty for a
// system image.
std::string_view rom_kind_note(RomKind kind);

// What the top of the image lacks of a system BIOS's: "no reset jump at FFFF0h", "no BIOS
// date at FFFF5h", or "no reset jump at FFFF0h and BIOS date at FFFF5h" when it lacks
// both; empty when it has both.
std::string_view rom_top_missing(const RomImage& rom);

// Where a system BIOS has its reset jump: FFFF0h.
constexpr std::uint16_t reset_offset = 0xFFF0;

// The kind of the image in the ROM window. The window of a lone half holds the half at
// its top, so the half's own last bytes carry half of the reset jump and of the date.
RomKind rom_kind(const RomImage& rom);

}  // namespace quarvel
