// ROM images and signature records made up for tests: a record's strings are written into
// a ROM at the record's own addresses, so that the ROM carries that record's signature.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quarvel/rom_reader.h"
#include "records/signature_db.h"

namespace test_support {

// A ROM of one byte value throughout.
inline quarvel::RomImage rom_filled(std::uint8_t byte) {
    quarvel::RomImage rom;
    rom.fill(byte);
    return rom;
}

// Writes `bytes` from `offset` on, wrapping round within the segment.
inline void put_bytes(quarvel::RomImage& rom, std::uint16_t offset, std::string_view bytes) {
    for (char c : bytes) {
        rom[offset] = static_cast<std::uint8_t>(c);
        offset = static_cast<std::uint16_t>(offset + 1);
    }
}

inline std::uint8_t hex_byte(std::string_view two_digits) {
    return static_cast<std::uint8_t>(std::stoul(std::string(two_digits), nullptr, 16));
}

// The bytes of a system BIOS image of `size` bytes (at least 16): `filler` everywhere but
// its last 16 bytes, which hold a far jump, the date 01/10/86 at what a PC maps at FFFF5h
// and the model byte FCh.
inline std::string system_image_bytes(std::size_t size, char filler = '\x90') {
    std::string image(size, filler);
    image.replace(size - 16, 16,
                  std::string("\xEA\x5B\xE0\x00\xF0"
                              "01/10/86\x00\xFC\x00",
                              16));
    return image;
}

// A filler ROM: bytes that spell no text of the records below.
inline quarvel::RomImage filler_rom() {
    quarvel::RomImage rom;
    for (std::size_t i = 0; i < rom.size(); ++i) {
        rom[i] = static_cast<std::uint8_t>(0x80 + (i * 13) % 0x60);
    }
    return rom;
}

// Writes the record's five strings and its model byte at its addresses; the model id
// byte at FFFEh too when `set_machine_model` is set.
inline void place_record(quarvel::RomImage& rom, const records::SignatureRecord& record,
                         bool set_machine_model = true) {
    put_bytes(rom, quarvel::rom_offset_of(record.addr_date), record.date);
    put_bytes(rom, quarvel::rom_offset_of(record.addr_part_number), record.part_number);
    put_bytes(rom, quarvel::rom_offset_of(record.addr_compatibility), record.compatibility);
    put_bytes(rom, quarvel::rom_offset_of(record.addr_copyright), record.copyright);
    put_bytes(rom, quarvel::rom_offset_of(record.addr_oem_revision), record.oem_revision);
    rom[quarvel::rom_offset_of(record.addr_model)] = hex_byte(record.model);
    if (set_machine_model) {
        rom[quarvel::model_id_offset] = hex_byte(record.model);
    }
}

// A record with all six fields in the ROM's upper half, apart from one another.
inline records::SignatureRecord sample_record(std::string sig_file = "TEST-001") {
    records::SignatureRecord r;
    r.pc = "Test PC";
    r.bios_id = "Test BIOS 1.0";
    r.source = "tests";
    r.bios_id_date = "1990";
    r.bios_sig_file = std::move(sig_file);
    r.addr_date = "FFFF5";
    r.date = "01/10/86";
    r.addr_model = "FFFFE";
    r.model = "FC";
    r.addr_part_number = "FE000";
    r.part_number = "62X0820";
    r.addr_compatibility = "FE00E";
    r.compatibility = "IBM COMPATIBLE";
    r.addr_copyright = "FE020";
    r.copyright = "COPR. TEST 1986";
    r.addr_oem_revision = "FE040";
    r.oem_revision = "REV 2";
    r.addr_crc = "F0000";
    r.crc = "0000";
    return r;
}

// The record's crc set to the ROM's real CRC from its addr_crc.
inline void set_true_crc(records::SignatureRecord& record, const quarvel::RomImage& rom) {
    record.crc = quarvel::crc_text(quarvel::rom_crc(rom, record.addr_crc));
}

}  // namespace test_support
