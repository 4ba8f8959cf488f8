// The 64 KiB ROM segment F000h, read from an image file or from the machine itself.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace host {

// The size of the segment, and so of a whole image as the capture program writes it.
constexpr std::size_t rom_segment_bytes = 65536;

struct RomWindow {
    std::array<std::uint8_t, 65536> bytes{};
    std::string source;  // the image file, or the memory device for the machine's own ROM
    bool from_image = false;
    // The size of the image the window was taken from (the segment's for the machine's
    // own ROM); a smaller image sits at the top of the segment.
    std::uint64_t image_bytes = rom_segment_bytes;

    std::uint8_t at(std::uint16_t offset) const { return bytes[offset]; }
};

// The linear address of segment F000h.
constexpr long rom_segment_address = 0xF0000;
// The device the machine's own ROM is read from.
constexpr const char* machine_memory_device = "/dev/mem";

// The most of an image that is read from a pipe or a device, which cannot be read from
// its end: far more than any PC's flash chip holds. A file on a disk is read from its
// last 64 KiB, whatever its size.
constexpr std::uint64_t image_stream_max_bytes = 64ull * 1024 * 1024;

// An image of 64 KiB or more gives its last 64 KiB; a smaller one sits at the top of the
// segment over FFh bytes. Of a file on a disk only the last 64 KiB are read; a pipe or a
// device is read to its end, keeping the last 64 KiB, and refused when it goes on past
// image_stream_max_bytes (/dev/zero). Fails with a message naming the file and the
// reason.
std::variant<RomWindow, std::string> load_rom_image(const std::string& path);
// Same, from bytes already in memory.
RomWindow rom_from_bytes(std::string_view image, std::string source);
// The machine's own ROM: 64 KiB at F0000h of the memory device (needs root).
std::variant<RomWindow, std::string> read_machine_rom(
    const std::string& device = machine_memory_device);

// The ROM the programs use: `image` when one was named (--rom or QUARVEL_ROM), else the
// machine's own; when neither can be read the message says how to name an image.
std::variant<RomWindow, std::string> open_rom_window(
    const std::string& image, const std::string& device = machine_memory_device);

}  // namespace host
