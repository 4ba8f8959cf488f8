// A database record made from a ROM image: the texts a BIOS carries, found by their
// shapes, with the addresses they stand at, and the CRC of the image's own range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quarvel/field_texts.h"
#include "quarvel/rom_facts.h"
#include "quarvel/rom_reader.h"
#include "quarvel/rom_texts.h"
#include "records/signature_db.h"

namespace quarvel {

// Where the image's own range begins in the segment. An image shorter than the segment
// sits at its top; of a whole segment, FFh filling below the smallest power-of-two top
// part (2 KiB upwards) that holds everything else is taken as padding.
std::uint16_t image_range_start(const RomImage& rom, std::size_t image_bytes);

// The texts chosen for the record's fields; an empty text where the image offers none.
struct FoundTexts {
    RomText date;
    RomText part_number;
    RomText compatibility;
    RomText copyright;
    RomText oem_revision;
    std::string maker;  // whose BIOS it is, as its facts say; empty: unknown
};

// Chooses the signature texts between `range_start` and the date at FFF5h, as a person
// reading the image would: the date at FFF5h when it has the shape of a BIOS date (else the
// first date-shaped text, else the printable bytes there); the copyright notice of the
// BIOS's own maker, whole (not a notice of another maker that it carries for
// compatibility); the maker's identification line or a part number; the BIOS's own version
// text (else AMI's core identifier); and a compatibility text. A field without a text of its
// shape takes a message of the BIOS, the highest in its body first. Every text keeps the text
// rule (check_text_rule) at its place, and none stands where IBM-compatible BIOSes keep
// the same tables, or in a ROM BASIC. A field with no such text stays empty.
// `unlike` are other images the record must not identify: among texts of a field's shape,
// one that tells more of them apart (they do not hold it at its place) is taken first, and
// while some are still alike, the compatibility text gives way to a message that tells them
// apart. The image's `facts` say whose BIOS it is, which decides whose copyright notice is
// the BIOS's own, and a text of the identification line or the version that stands where
// the facts say is taken first for the part number and the OEM revision. Texts hold only
// bytes 20h-7Eh, never a double quote or a backslash.
FoundTexts find_signature_texts(const RomImage& rom, std::uint16_t range_start,
                                std::span<const RomImage> unlike, const RomFacts& facts);
// The same with the facts read from the image.
FoundTexts find_signature_texts(const RomImage& rom, std::uint16_t range_start,
                                std::span<const RomImage> unlike = {});

// The bios_id of a record with these texts, from the image's facts: the maker and the
// facts' version text, else their identification line, else (IBM's) the part number, else
// the maker and the BIOS date. A version the record builder found itself never names the
// BIOS here. The accented letters of code page 437 in a name stay ("Peter K\x94hlmann"),
// as the database file and the programs that show it write them.
std::string bios_id_of(const FoundTexts& found, const RomFacts& facts);

// The bios_id_date: the board BIOS's own date where the identification line holds one
// (the facts' id_date), else the BIOS date.
std::string board_bios_date(const FoundTexts& found, const RomFacts& facts);

struct RecordLabels {
    std::string key;         // bios_sig_file
    std::string image_name;  // shown as the machine until the maintainer names it
};

// The whole record for an image, of its texts as find_signature_texts chooses them.
records::SignatureRecord make_record(const RomImage& rom, std::uint16_t range_start,
                                     const RecordLabels& labels, std::span<const RomImage> unlike,
                                     const RomFacts& facts);
// The same with the facts read from the image.
records::SignatureRecord make_record(const RomImage& rom, std::uint16_t range_start,
                                     const RecordLabels& labels,
                                     std::span<const RomImage> unlike = {});

// A key made from an image's file name: the base name without its extension, in upper
// case, characters other than letters, digits, '-' and '_' as '_', cut to 8 characters.
std::string default_record_key(std::string_view file_name);

// Whether a key can be a bios_sig_file value (1 to 8 capital letters, digits, '-', '_' or
// '&'); the error says why not.
base::Result<void> check_record_key(std::string_view key);

// A text made safe for a database value: bytes outside 20h-7Eh, quotes and backslashes
// become '_', cut to `max_chars`.
std::string database_safe_text(std::string_view text, std::size_t max_chars);
// The same for a name, whose accented letters of code page 437 (80h-A5h) after a letter
// stay: the database file is in code page 437.
std::string database_name_text(std::string_view text, std::size_t max_chars);

}  // namespace quarvel
