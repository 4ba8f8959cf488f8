// The 64 KiB ROM segment F000h, read from an image file or from the machine itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace host {

// The size of the segment, and so of a whole image as the capture program writes it.
constexpr std::size_t rom_segment_bytes = 65536;

struct RomWindow {
    std::array<std::uint8_t, rom_segment_bytes> bytes{};
    std::string source;      // the image file (of a pair, the even half), or the memory device
    std::string odd_source;  // of an interleaved pair, the odd half; else empty
    bool from_image = false;
    // The size of the image the window was taken from (of a pair, both halves; the
    // segment's for the machine's own ROM); a smaller image sits at the top of the segment.
    std::uint64_t image_bytes = rom_segment_bytes;
    // The 8-bit sum of all the image's bytes, when they were all read (not of a file
    // larger than image_stream_max_bytes, of which only the end is read).
    std::optional<std::uint8_t> image_sum;

    std::uint8_t at(std::uint16_t offset) const { return bytes[offset]; }
};

// The linear address of segment F000h.
constexpr long rom_segment_address = 0xF0000;
// The device the machine's own ROM is read from.
constexpr const char* machine_memory_device = "/dev/mem";

// The most of an image that is read whole: far more than any PC's flash chip holds. A
// pipe or a device that goes on longer is refused (/dev/zero); of a longer file on a disk
// only the end is read.
constexpr std::uint64_t image_stream_max_bytes = 64ull * 1024 * 1024;

// The ROM image files the programs are told to use: one image, or the even and the odd
// half of an interleaved pair. No image: the machine's own ROM.
struct RomFiles {
    std::string image;      // --rom FILE or QUARVEL_ROM; of a pair, the even half
    std::string odd_image;  // a second --rom or QUARVEL_ROM_ODD: the odd half; else empty
};

// An image of 64 KiB or more gives its last 64 KiB; a smaller one sits at the top of the
// segment over FFh bytes. The image is read to its end for its sum, keeping the last 64
// KiB; a pipe or a device is refused when it goes on past image_stream_max_bytes, and of
// a larger file on a disk only the last 64 KiB are read. Fails with a message naming the
// file and the reason.
base::Result<RomWindow> load_rom_image(const std::string& path);
// Same, from bytes already in memory.
RomWindow rom_from_bytes(std::string_view image, std::string source);

// The image two EPROM halves make: its byte 2k is the even half's byte k, its byte 2k+1
// the odd half's. The halves are of the same size.
std::string interleave_halves(std::string_view even, std::string_view odd);

// The window of an interleaved pair: the last 64 KiB of the image the halves make. Fails
// when a half cannot be read or the halves differ in size, with a message naming them.
base::Result<RomWindow> load_rom_pair(const std::string& even_path, const std::string& odd_path);
// The machine's own ROM: 64 KiB at F0000h of the memory device (needs root).
base::Result<RomWindow> read_machine_rom(const std::string& device = machine_memory_device);

// The ROM the programs use: the image or the pair named, else the machine's own; when
// neither can be read the message says how to name an image.
base::Result<RomWindow> open_rom_window(const RomFiles& files,
                                        const std::string& device = machine_memory_device);

}  // namespace host
