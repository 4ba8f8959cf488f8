#include "rom_window.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files.h"

namespace host {

namespace {

constexpr std::size_t segment_bytes = 65536;
constexpr off_t machine_rom_address = 0xF0000;

}  // namespace

RomWindow rom_from_bytes(std::string_view image, std::string source) {
    RomWindow rom;
    rom.source = std::move(source);
    rom.from_image = true;
    rom.bytes.fill(0xFF);
    if (image.size() >= segment_bytes) {
        std::memcpy(rom.bytes.data(), image.data() + (image.size() - segment_bytes), segment_bytes);
    } else {
        std::memcpy(rom.bytes.data() + (segment_bytes - image.size()), image.data(), image.size());
    }
    return rom;
}

std::variant<RomWindow, std::string> load_rom_image(const std::string& path) {
    auto text = read_file(path);
    if (auto* error = std::get_if<std::string>(&text)) {
        return "cannot read the ROM image " + *error;
    }
    const std::string& bytes = std::get<FileText>(text).bytes;
    if (bytes.empty()) {
        return "cannot use the ROM image " + path + ": the file is empty";
    }
    return rom_from_bytes(bytes, path);
}

std::variant<RomWindow, std::string> read_machine_rom() {
    int fd = ::open("/dev/mem", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::string("/dev/mem: ") + std::strerror(errno);
    }
    RomWindow rom;
    rom.source = "/dev/mem";
    // Some kernels refuse read() on /dev/mem above 1 MiB boundaries but allow mmap, and
    // the other way round; try both.
    ssize_t got = ::pread(fd, rom.bytes.data(), segment_bytes, machine_rom_address);
    if (got != static_cast<ssize_t>(segment_bytes)) {
        void* map = ::mmap(nullptr, segment_bytes, PROT_READ, MAP_SHARED, fd, machine_rom_address);
        if (map == MAP_FAILED) {
            std::string error = std::string("/dev/mem: ") + std::strerror(errno);
            ::close(fd);
            return error;
        }
        std::memcpy(rom.bytes.data(), map, segment_bytes);
        ::munmap(map, segment_bytes);
    }
    ::close(fd);
    return rom;
}

std::variant<RomWindow, std::string> open_rom_window(const std::string& image) {
    if (!image.empty()) {
        return load_rom_image(image);
    }
    auto machine = read_machine_rom();
    if (auto* error = std::get_if<std::string>(&machine)) {
        return "cannot read this machine's ROM (" + *error +
               "). Run as root to read it, or name a ROM image with --rom FILE or the "
               "environment variable QUARVEL_ROM.";
    }
    return machine;
}

}  // namespace host
