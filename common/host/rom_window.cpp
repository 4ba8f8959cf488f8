#include "host/rom_window.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "host/unique_fd.h"

namespace host {

RomWindow rom_from_bytes(std::string_view image, std::string source) {
    RomWindow rom;
    rom.source = std::move(source);
    rom.from_image = true;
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

std::variant<RomWindow, std::string> load_rom_image(const std::string& path) {
    auto failure = [&path](int error) {
        return "cannot read the ROM image " + path + ": " + std::strerror(error);
    };
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return failure(errno);
    }
    // The tail of the file: a window twice the segment, slid down whenever it fills, so
    // that at least the last 64 KiB read are always in it.
    std::vector<char> window(2 * rom_segment_bytes);
    std::size_t held = 0;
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
    }
    fd.reset();
    if (held == 0) {
        return "cannot use the ROM image " + path + ": the file is empty";
    }
    return rom_from_bytes(std::string_view(window.data(), held), path);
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
