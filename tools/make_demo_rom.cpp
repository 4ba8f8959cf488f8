// make_demo_rom: makes a 64 KiB demonstration ROM image from one database record, so that
// QUARVEL finds that record as an exact match on it.
//
//   make_demo_rom DATABASE KEY OUTPUT
//
// The record with bios_sig_file KEY is read from DATABASE. Its five signature strings are
// put at their own addresses, its model byte at its model address and at FFFEh (where the
// scans read the machine's model), a far jump to F000:E05B at the reset vector FFF0h
// where it is free, a 00h byte on either side of each string where it is free, and every
// other byte is filled from a generator seeded by the key, so the same record always gives
// the same image. Two adjacent free bytes of the checksummed range are
// then set so that the CRC of the range is the record's own `crc`. The image is checked
// against the record with the same reader QUARVEL uses before it is written; any conflict
// (overlapping strings, a byte QUARVEL cannot read back, no free bytes) is reported and no
// file is written.
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "host/files.h"
#include "quarvel/rom_reader.h"
#include "records/signature_db.h"

namespace {

using quarvel::RomImage;

constexpr std::uint16_t reset_vector_offset = 0xFFF0;
constexpr std::array<std::uint8_t, 5> reset_jump = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};

struct Field {
    const char* name;
    const std::string* address;
    const std::string* text;
};

// The image being built: its bytes and which of them are taken.
struct DemoImage {
    RomImage bytes{};
    std::array<const char*, 65536> owner{};  // the field that placed a byte, or null
};

base::Result<void> place(DemoImage& image, std::uint16_t offset, std::string_view text,
                         const char* owner) {
    for (char c : text) {
        auto byte = static_cast<std::uint8_t>(c);
        if (image.owner[offset] != nullptr && image.bytes[offset] != byte) {
            char where[64];
            std::snprintf(where, sizeof where, "F%04Xh", static_cast<unsigned>(offset));
            return base::Error{std::string(owner) + " and " + image.owner[offset] +
                               " both need the byte at " + where};
        }
        image.bytes[offset] = byte;
        image.owner[offset] = owner;
        offset = static_cast<std::uint16_t>(offset + 1);
    }
    return {};
}

// A hexadecimal number of exactly `digits` digits, its letters in one case only: the
// database writes model bytes in capitals and CRCs in small letters.
std::optional<unsigned> hex_value(std::string_view text, std::size_t digits, char letter_a) {
    if (text.size() != digits) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : text) {
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<unsigned>(c - '0');
        } else if (c >= letter_a && c <= letter_a + 5) {
            value |= static_cast<unsigned>(c - letter_a + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

std::optional<std::uint8_t> hex_byte(std::string_view text) {
    std::optional<unsigned> value = hex_value(text, 2, 'A');
    return value ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*value)) : std::nullopt;
}

std::optional<std::uint16_t> crc_value(std::string_view text) {
    std::optional<unsigned> value = hex_value(text, 4, 'a');
    return value ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*value)) : std::nullopt;
}

// xorshift32, seeded from the key: the filler bytes.
void fill_from_key(DemoImage& image, std::string_view key) {
    std::uint32_t state = 2166136261u;
    for (char c : key) {
        state = (state ^ static_cast<std::uint8_t>(c)) * 16777619u;
    }
    if (state == 0) {
        state = 1;
    }
    for (std::uint8_t& byte : image.bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
}

// Sets two adjacent free bytes of the range [start, FFFFh] so that its CRC becomes `target`.
// CRC-16/ARC starts from 0 and has no final exclusive-or, so over messages of one length
// it is linear: the CRC of the range is the CRC with both bytes 0, exclusive-or the CRC of
// each set bit of theirs alone in an otherwise zero range.
base::Result<void> force_crc(DemoImage& image, std::uint16_t start, std::uint16_t target) {
    // Two adjacent bytes: any sixteen consecutive bits of the message reach every CRC.
    std::optional<std::size_t> low;
    for (std::size_t offset = 0xFFFF; offset-- > start;) {
        if (image.owner[offset] == nullptr && image.owner[offset + 1] == nullptr) {
            low = offset;
            break;
        }
    }
    if (!low) {
        return base::Error{
            "the checksummed range has no two adjacent free bytes to make its CRC true"};
    }
    const std::array<std::size_t, 2> patch = {*low, *low + 1};
    RomImage& rom = image.bytes;
    auto range_crc = [start](const RomImage& bytes) {
        return quarvel::crc16_arc(std::span<const std::uint8_t>(bytes).subspan(start));
    };
    rom[patch[0]] = 0;
    rom[patch[1]] = 0;
    std::uint16_t base = range_crc(rom);
    std::array<std::uint16_t, 16> bit_crc{};
    RomImage single{};
    for (int bit = 0; bit < 16; ++bit) {
        single.fill(0);
        single[patch[static_cast<std::size_t>(bit / 8)]] =
            static_cast<std::uint8_t>(1u << (bit % 8));
        bit_crc[static_cast<std::size_t>(bit)] = range_crc(single);
    }
    for (unsigned value = 0; value < 65536; ++value) {
        std::uint16_t crc = base;
        for (int bit = 0; bit < 16; ++bit) {
            if (value & (1u << bit)) {
                crc = static_cast<std::uint16_t>(crc ^ bit_crc[static_cast<std::size_t>(bit)]);
            }
        }
        if (crc == target) {
            rom[patch[0]] = static_cast<std::uint8_t>(value & 0xFF);
            rom[patch[1]] = static_cast<std::uint8_t>(value >> 8);
            image.owner[patch[0]] = "the CRC";
            image.owner[patch[1]] = "the CRC";
            return {};
        }
    }
    return base::Error{"no value of the two free bytes gives the CRC"};
}

// Builds the image of a record; the error says what stood in the way.
base::Result<RomImage> make_demo_image(const records::SignatureRecord& record) {
    DemoImage image;
    fill_from_key(image, record.bios_sig_file);

    const std::array<Field, 5> fields = {
        Field{"date", &record.addr_date, &record.date},
        Field{"part_number", &record.addr_part_number, &record.part_number},
        Field{"compatibility", &record.addr_compatibility, &record.compatibility},
        Field{"copyright", &record.addr_copyright, &record.copyright},
        Field{"oem_revision", &record.addr_oem_revision, &record.oem_revision},
    };
    for (const Field& field : fields) {
        for (char c : *field.text) {
            if (quarvel::machine_char(static_cast<std::uint8_t>(c)) !=
                static_cast<std::uint8_t>(c)) {
                return base::Error{
                    std::string(field.name) + " \"" + *field.text +
                    "\" holds a byte outside 20h-7Fh, which the ROM reader shows as FAh"};
            }
        }
        if (auto placed =
                place(image, quarvel::rom_offset_of(*field.address), *field.text, field.name);
            !placed) {
            return placed.error();
        }
    }
    auto model = hex_byte(record.model);
    if (!model) {
        return base::Error{"model \"" + record.model +
                           "\" is not two upper-case hexadecimal digits"};
    }
    std::string model_byte(1, static_cast<char>(*model));
    for (auto [offset, owner] : {std::pair{quarvel::rom_offset_of(record.addr_model), "model"},
                                 std::pair{quarvel::model_id_offset, "the machine model byte"}}) {
        if (auto placed = place(image, offset, model_byte, owner); !placed) {
            return placed.error();
        }
    }
    // The reset vector, unless a field stands there.
    bool vector_free = true;
    for (std::size_t i = 0; i < reset_jump.size(); ++i) {
        vector_free = vector_free && image.owner[reset_vector_offset + i] == nullptr;
    }
    if (vector_free) {
        std::string jump(reset_jump.begin(), reset_jump.end());
        if (auto placed = place(image, reset_vector_offset, jump, "the reset vector"); !placed) {
            return placed.error();
        }
    }

    // The filler is random, so a byte beside a text is often printable and would read as
    // part of it ("oRev 1.00"); a 00h on either side, where no field needs the byte, ends
    // each text where the record's string ends.
    for (const Field& field : fields) {
        if (field.text->empty()) {
            continue;
        }
        std::uint16_t offset = quarvel::rom_offset_of(*field.address);
        for (auto bound : {static_cast<std::uint16_t>(offset - 1),
                           static_cast<std::uint16_t>(offset + field.text->size())}) {
            if (image.owner[bound] == nullptr) {
                image.bytes[bound] = 0x00;
                image.owner[bound] = "the bounds of a text";
            }
        }
    }
    auto crc = crc_value(record.crc);
    if (!crc) {
        return base::Error{"crc \"" + record.crc + "\" is not four lower-case hexadecimal digits"};
    }
    if (auto forced = force_crc(image, quarvel::rom_offset_of(record.addr_crc), *crc); !forced) {
        return forced.error();
    }

    // What QUARVEL will read.
    const RomImage& rom = image.bytes;
    for (const Field& field : fields) {
        if (quarvel::rom_text_at(rom, *field.address, *field.text) != *field.text) {
            return base::Error{std::string("the ") + field.name + " does not read back"};
        }
    }
    if (quarvel::model_id_text(quarvel::rom_byte(rom, quarvel::rom_offset_of(record.addr_model))) !=
            record.model ||
        quarvel::machine_model_id(rom) != record.model) {
        return base::Error{"the model byte does not read back"};
    }
    if (quarvel::crc_text(quarvel::rom_crc(rom, record.addr_crc)) != record.crc) {
        return base::Error{"the CRC does not come out as the record's"};
    }
    return rom;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "Usage: make_demo_rom DATABASE KEY OUTPUT\n");
        return 2;
    }
    const std::string database = argv[1];
    const std::string key = argv[2];
    const std::string output = argv[3];

    auto file = host::read_file(database);
    if (!file) {
        std::fprintf(stderr, "make_demo_rom: %s\n", file.error().message.c_str());
        return 1;
    }
    auto table = records::parse_signature_file(file->bytes, database);
    if (!table) {
        std::fprintf(stderr, "make_demo_rom: %s\n", table.error().message.c_str());
        return 1;
    }
    const std::optional<records::RecordView> record = records::find_by_sig_file(table.value(), key);
    if (!record) {
        std::fprintf(stderr, "make_demo_rom: %s has no record %s\n", database.c_str(), key.c_str());
        return 1;
    }
    auto image = make_demo_image(record->values());
    if (!image) {
        std::fprintf(stderr, "make_demo_rom: record %s of %s: %s\n", key.c_str(), database.c_str(),
                     image.error().message.c_str());
        return 1;
    }
    const RomImage& rom = *image;
    std::string_view bytes(reinterpret_cast<const char*>(rom.data()), rom.size());
    if (auto written = host::write_file_whole(output, bytes); !written) {
        std::fprintf(stderr, "make_demo_rom: %s\n", written.error().message.c_str());
        return 1;
    }
    return 0;
}
