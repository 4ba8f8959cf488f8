// Reading the machine's signature texts out of the ROM segment F000h. Every function is a
// free function over the 64 KiB of ROM bytes, so it works the same on the interactive
// program's ROM window and on an image loaded from a file, from any number of threads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace quarvel {

// The ROM segment F000h: byte i is F000h:i.
using RomImage = std::array<std::uint8_t, 65536>;

// The offset within segment F000h that an address text names: its last four hexadecimal
// digits. No character is rejected; an empty text gives 0.
std::uint16_t rom_offset_of(std::string_view address_text);

// The address text of an offset, which rom_offset_of reads back: the five-digit linear
// address, "FFFF5" for FFF5h.
std::string linear_address_text(std::uint16_t offset);

// The byte at F000h:offset.
inline std::uint8_t rom_byte(const RomImage& rom, std::uint16_t offset) {
    return rom[offset];
}

// Two upper-case hexadecimal digits: 0FCh gives "FC", 0Ah gives "0A".
std::string model_id_text(std::uint8_t byte);

// The offset of the model identification byte that selects the candidates of the scans.
constexpr std::uint16_t model_id_offset = 0xFFFE;

// The machine model id the scans use: the byte at F000h:FFFEh as text.
inline std::string machine_model_id(const RomImage& rom) {
    return model_id_text(rom_byte(rom, model_id_offset));
}

// A ROM byte as a machine text character: 20h-7Fh stand for themselves, every other byte
// shows as FAh (the middle dot).
constexpr std::uint8_t machine_char(std::uint8_t byte) {
    return (ascii::is_printable(byte) || byte == 0x7F) ? byte : std::uint8_t{0xFA};
}

// The machine text at an address, as long as the record string: that many bytes from
// the address's offset, wrapping from FFFFh to 0000h. Its size is the field's weight.
std::string rom_text_at(const RomImage& rom, std::string_view address_text,
                        std::string_view record_string);
// The same into `text`, whose memory is reused: `length` bytes from the address's offset.
void read_rom_text(const RomImage& rom, std::string_view address_text, std::size_t length,
                   std::string& text);

// CRC-16/ARC (reflected polynomial A001h, initial value 0, no final exclusive-or) of a
// run of bytes, one table look-up per byte. "123456789" gives BB3Dh.
std::uint16_t crc16_arc(std::span<const std::uint8_t> bytes);

// The CRC of the ROM from the address's offset up to and including FFFFh.
std::uint16_t rom_crc(const RomImage& rom, std::string_view address_text);

// A CRC as the database writes it: four lower-case hexadecimal digits ("%04x").
std::string crc_text(std::uint16_t crc);

}  // namespace quarvel
