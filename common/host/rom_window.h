// The 64 KiB ROM segment F000h, read from an image file or from the machine itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace host {

struct RomWindow {
    std::array<std::uint8_t, 65536> bytes{};
    std::string source;  // the image file, or "/dev/mem" for the machine's own ROM
    bool from_image = false;

    std::uint8_t at(std::uint16_t offset) const { return bytes[offset]; }
};

// An image of 64 KiB or more gives its last 64 KiB; a smaller one sits at the top of the
// segment over FFh bytes. Fails with a message naming the file and the reason.
std::variant<RomWindow, std::string> load_rom_image(const std::string& path);
// Same, from bytes already in memory.
RomWindow rom_from_bytes(std::string_view image, std::string source);
// The machine's own ROM at F0000h through /dev/mem (needs root).
std::variant<RomWindow, std::string> read_machine_rom();

// The ROM the programs use: `image` when one was named (--rom or QUARVEL_ROM), else the
// machine's own; the failure message says how to name an image.
std::variant<RomWindow, std::string> open_rom_window(const std::string& image);

}  // namespace host
