/*
 * Reads texts and checksums out of the 64 KiB ROM segment without keeping state between calls. An
 * address text is first reduced to a 16-bit offset by rom_offset_of, and both the text reader and
 * rom_crc start from that offset. They differ at the top of the segment: read_rom_text wraps to
 * 0000h, while rom_crc stops after FFFFh.
 */
#include "quarvel/rom_reader.h"

namespace quarvel {

namespace {

// Entry i is what the CRC register becomes when byte i is shifted through eight steps, lowest bit
// first. Being constexpr, the table is ready before any thread can call crc16_arc.
constexpr std::array<std::uint16_t, 256> make_crc_table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t crc = static_cast<std::uint16_t>(i);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
        table[i] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> crc_table = make_crc_table();

constexpr char hex_upper[] = "0123456789ABCDEF";
constexpr char hex_lower[] = "0123456789abcdef";

}  // namespace

std::string linear_address_text(std::uint16_t offset) {
    // The fixed F is the segment's part of the linear address. rom_offset_of drops it again, since
    // it keeps four digits.
    std::string text = "F";
    for (int shift = 12; shift >= 0; shift -= 4) {
        text.push_back(hex_upper[(offset >> shift) & 0x0F]);
    }
    return text;
}

std::uint16_t rom_offset_of(std::string_view address_text) {
    std::uint32_t value = 0;
    for (char c : address_text) {
        // The character as a signed byte: only 3Ah-7Fh get the letter adjustment, so bytes
        // from 80h up keep their low four bits as they are.
        int code = static_cast<signed char>(c);
        // Adding 9 brings letters of either case to their value in the low four bits: 'A' is 41h +
        // 9 = 4Ah and 'a' is 61h + 9 = 6Ah, both giving Ah.
        if (code > 0x39) {
            code += 9;
        }
        std::uint32_t digit = static_cast<std::uint32_t>(code) & 0x0F;
        // The mask lets older digits fall out at the top, so "FFFF5" leaves FFF5h.
        value = ((value << 4) | digit) & 0xFFFF;
    }
    return static_cast<std::uint16_t>(value);
}

std::string model_id_text(std::uint8_t byte) {
    return {hex_upper[byte >> 4], hex_upper[byte & 0x0F]};
}

std::string rom_text_at(const RomImage& rom, std::string_view address_text,
                        std::string_view record_string) {
    std::string text;
    read_rom_text(rom, address_text, record_string.size(), text);
    return text;
}

void read_rom_text(const RomImage& rom, std::string_view address_text, std::size_t length,
                   std::string& text) {
    text.resize(length);
    std::uint16_t offset = rom_offset_of(address_text);
    for (char& c : text) {
        c = static_cast<char>(machine_char(rom_byte(rom, offset)));
        offset = static_cast<std::uint16_t>(offset + 1);  // wraps within the segment
    }
}

std::uint16_t crc16_arc(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (std::uint8_t b : bytes) {
        // The low byte of the register, combined with the new byte, picks the entry that stands
        // for all eight bit steps.
        crc = static_cast<std::uint16_t>((crc >> 8) ^ crc_table[(crc ^ b) & 0xFF]);
    }
    return crc;
}

std::uint16_t rom_crc(const RomImage& rom, std::string_view address_text) {
    // The offset is at most FFFFh, so the span holds at least one byte and subspan stays in range.
    std::size_t start = rom_offset_of(address_text);
    return crc16_arc(std::span<const std::uint8_t>(rom).subspan(start));
}

std::string crc_text(std::uint16_t crc) {
    return {hex_lower[(crc >> 12) & 0x0F], hex_lower[(crc >> 8) & 0x0F],
            hex_lower[(crc >> 4) & 0x0F], hex_lower[crc & 0x0F]};
}

}  // namespace quarvel
