// What a ROM image says about itself: whether it is a system BIOS, one half of an
// interleaved EPROM pair or something else, the BIOS maker and version from the BIOS's own
// copyright and sign-on texts, the maker's identification line, the dates it carries, its
// model byte, size and checksum. --identify shows these facts, --make-record and the
// database script build on them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quarvel/rom_kind.h"
#include "quarvel/rom_reader.h"
#include "quarvel/rom_texts.h"

namespace quarvel {

// The texts of the facts are printable ASCII, and the accented letters of code page 437
// (80h-9Ah, A0h-A5h) that stand inside a word ("Köhlmann", "Société"), each at the offset
// in segment F000h where it begins. A text put together from a name and the number that
// follows it a few bytes on ("PhoenixBIOS" and "1.03 Rev. 1.09.842"), or that its sign-on
// prints from elsewhere ("SeaBIOS (version %s)" and "1.16.2-debian-1.16.2-1"), begins at
// the name, but is not one run of bytes there.
struct RomFacts {
    RomKind kind = RomKind::other;
    // The BIOS maker's short name ("AMI", "Award", "Phoenix", "MR BIOS", "IBM", "Compaq"),
    // from the BIOS's own copyright and sign-on texts, not those of a ROM BASIC or an
    // option ROM inside the image. Empty when the image does not say.
    std::string maker;
    // The BIOS's own version text, whole ("Award Modular BIOS v4.51PG", "PhoenixBIOS 4.0
    // Release 6.0"); empty when there is none.
    RomText version;
    // The maker's BIOS identification line: AMI's dash-separated BIOS ID, Award's
    // part-number line, Acer's BIOS ID ("ACR35E00-I07-980217-R01-D1"). Empty when there is
    // none.
    RomText id_string;
    // The date the identification line carries, as MM/DD/YY: the board BIOS's own date,
    // where the date at FFFF5h is the core's. Empty when there is none.
    std::string id_date;
    // The MM/DD/YY dates the image carries, each once: the one at FFFF5h first, the others
    // in the order of their offsets.
    std::vector<std::string> dates;
    std::string model;       // the model id text of the byte at FFFEh
    std::uint64_t size = 0;  // bytes of the image (of a pair, both halves together)
    // The 8-bit sum of all its bytes, 0 for most system BIOSes; unknown when only the end
    // of a very large file was read.
    std::optional<std::uint8_t> checksum;
};

// The facts of the image in the ROM window; `image_bytes` and `image_sum` are the whole
// image's size and 8-bit sum, which the window alone does not hold for an image of more
// than 64 KiB.
RomFacts read_rom_facts(const RomImage& rom, std::uint64_t image_bytes,
                        std::optional<std::uint8_t> image_sum);

}  // namespace quarvel
