#include "host/rom_window.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "host/unique_fd.h"

namespace host {

RomWindow rom_from_bytes(std::string_view image, std::string source) {
    RomWindow rom;
    rom.source = std::move(source);
    rom.from_image = true;
    rom.image_bytes = image.size();
    rom.bytes.fill(0xFF);
    if (image.size() >= rom_segment_bytes) {
        std::memcpy(rom.bytes.data(), image.data() + (image.size() - rom_segment_bytes),
                    rom_segment_bytes);
    } else {
        std::memcpy(rom.bytes.data() + (rom_segment_bytes - image.size()), image.data(),
                    image.size());
    }
    return rom;
}

namespace {

// Reads from `offset` of `fd` into `out` until it is full or the file ends; the bytes
// read, or -1 with errno set.
ssize_t read_at(int fd, char* out, std::size_t size, off_t offset) {
    std::size_t held = 0;
    while (held < size) {
        ssize_t n = ::pread(fd, out + held, size - held, offset + static_cast<off_t>(held));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        held += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(held);
}

}  // namespace

std::variant<RomWindow, std::string> load_rom_image(const std::string& path) {
    auto failure = [&path](int error) {
        return "cannot read the ROM image " + path + ": " + std::strerror(error);
    };
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return failure(errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return failure(errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return failure(EISDIR);
    }
    // A file on a disk: only its last 64 KiB. (Files of /proc tell no size and are read
    // as a stream.)
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        auto size = static_cast<std::uint64_t>(info.st_size);
        std::uint64_t keep = std::min<std::uint64_t>(size, rom_segment_bytes);
        std::vector<char> tail(keep);
        ssize_t got = read_at(fd.get(), tail.data(), tail.size(), static_cast<off_t>(size - keep));
        if (got < 0) {
            return failure(errno);
        }
        if (static_cast<std::uint64_t>(got) != keep) {
            return "cannot read the ROM image " + path + ": it became shorter while it was read";
        }
        RomWindow rom = rom_from_bytes(std::string_view(tail.data(), tail.size()), path);
        rom.image_bytes = size;
        return rom;
    }
    // A pipe or a device: the tail of the stream, in a window twice the segment, slid
    // down whenever it fills, so that at least the last 64 KiB read are always in it.
    std::vector<char> window(2 * rom_segment_bytes);
    std::size_t held = 0;
    std::uint64_t total = 0;
    for (;;) {
        if (held == window.size()) {
            std::memmove(window.data(), window.data() + rom_segment_bytes, rom_segment_bytes);
            held = rom_segment_bytes;
        }
        ssize_t n = ::read(fd.get(), window.data() + held, window.size() - held);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return failure(errno);
        }
        if (n == 0) {
            break;
        }
        held += static_cast<std::size_t>(n);
        total += static_cast<std::uint64_t>(n);
        if (total > image_stream_max_bytes) {
            return "cannot use the ROM image " + path +
                   ": it goes on past 64 MiB, more than any ROM holds";
        }
    }
    fd.reset();
    if (held == 0) {
        return "cannot use the ROM image " + path + ": the file is empty";
    }
    RomWindow rom = rom_from_bytes(std::string_view(window.data(), held), path);
    rom.image_bytes = total;
    return rom;
}

std::variant<RomWindow, std::string> read_machine_rom(const std::string& device) {
    UniqueFd fd(::open(device.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return device + ": " + std::strerror(errno);
    }
    RomWindow rom;
    rom.source = device;
    // Some kernels refuse read() of /dev/mem but allow mmap, and the other way round; a
    // read that fails is tried again through mmap. A short read means the device ends
    // below 1 MiB: mapping it would fault, so that is reported instead.
    ssize_t got = ::pread(fd.get(), rom.bytes.data(), rom_segment_bytes, rom_segment_address);
    if (got >= 0 && got != static_cast<ssize_t>(rom_segment_bytes)) {
        return device + ": only " + std::to_string(got) + " bytes at F0000h, not 65536";
    }
    if (got < 0) {
        void* map = ::mmap(nullptr, rom_segment_bytes, PROT_READ, MAP_SHARED, fd.get(),
                           rom_segment_address);
        if (map == MAP_FAILED) {
            return device + ": " + std::strerror(errno);
        }
        std::memcpy(rom.bytes.data(), map, rom_segment_bytes);
        ::munmap(map, rom_segment_bytes);
    }
    return rom;
}

std::variant<RomWindow, std::string> open_rom_window(const std::string& image,
                                                     const std::string& device) {
    if (!image.empty()) {
        return load_rom_image(image);
    }
    auto machine = read_machine_rom(device);
    if (auto* error = std::get_if<std::string>(&machine)) {
        return "cannot read this machine's ROM (" + *error +
               "). Run as root to read it, or name a ROM image with --rom FILE or the "
               "environment variable QUARVEL_ROM.";
    }
    return machine;
}

}  // namespace host
