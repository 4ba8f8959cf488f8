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

namespace {

std::uint8_t byte_sum(std::string_view bytes) {
    unsigned sum = 0;
    for (char c : bytes) {
        sum += static_cast<std::uint8_t>(c);
    }
    return static_cast<std::uint8_t>(sum);
}

}  // namespace

RomWindow rom_from_bytes(std::string_view image, std::string source) {
    RomWindow rom;
    rom.source = std::move(source);
    rom.from_image = true;
    rom.image_bytes = image.size();
    rom.image_sum = byte_sum(image);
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

// What is read of an image file: its last bytes, its size, and the 8-bit sum of all its
// bytes when they were all read.
struct FileTail {
    std::string bytes;
    std::uint64_t size = 0;
    std::optional<std::uint8_t> sum;
};

// The last `keep` bytes of an image file. It is read to its end in a window twice `keep`,
// slid down whenever it fills, so that at least the last `keep` bytes read are always in
// it; a pipe or a device is refused when it goes on past image_stream_max_bytes, and of a
// larger file on a disk only the end is read, without a sum.
base::Result<FileTail> read_image_tail(const std::string& path, std::size_t keep) {
    auto failure = [&path](int error) {
        return base::Error{"cannot read the ROM image " + path + ": " + std::strerror(error)};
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
    FileTail tail;
    if (S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) > image_stream_max_bytes) {
        tail.size = static_cast<std::uint64_t>(info.st_size);
        tail.bytes.resize(keep);
        ssize_t got =
            read_at(fd.get(), tail.bytes.data(), keep, static_cast<off_t>(tail.size - keep));
        if (got < 0) {
            return failure(errno);
        }
        if (static_cast<std::size_t>(got) != keep) {
            return base::Error{"cannot read the ROM image " + path +
                               ": it became shorter while it was read"};
        }
        return tail;
    }
    std::vector<char> window(2 * keep);
    std::size_t held = 0;
    unsigned sum = 0;
    for (;;) {
        if (held == window.size()) {
            std::memmove(window.data(), window.data() + keep, keep);
            held = keep;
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
        sum += byte_sum(std::string_view(window.data() + held, static_cast<std::size_t>(n)));
        held += static_cast<std::size_t>(n);
        tail.size += static_cast<std::uint64_t>(n);
        if (tail.size > image_stream_max_bytes) {
            return base::Error{"cannot use the ROM image " + path +
                               ": it goes on past 64 MiB, more than any ROM holds"};
        }
    }
    fd.reset();
    if (tail.size == 0) {
        return base::Error{"cannot use the ROM image " + path + ": the file is empty"};
    }
    std::size_t kept = std::min(held, keep);
    tail.bytes.assign(window.data() + (held - kept), kept);
    tail.sum = static_cast<std::uint8_t>(sum);
    return tail;
}

}  // namespace

base::Result<RomWindow> load_rom_image(const std::string& path) {
    auto tail = read_image_tail(path, rom_segment_bytes);
    if (!tail) {
        return tail.error();
    }
    const FileTail& file = *tail;
    RomWindow rom = rom_from_bytes(file.bytes, path);
    rom.image_bytes = file.size;
    rom.image_sum = file.sum;
    return rom;
}

std::string interleave_halves(std::string_view even, std::string_view odd) {
    std::string image(even.size() + odd.size(), '\0');
    for (std::size_t k = 0; k < even.size() && k < odd.size(); ++k) {
        image[2 * k] = even[k];
        image[2 * k + 1] = odd[k];
    }
    return image;
}

base::Result<RomWindow> load_rom_pair(const std::string& even_path, const std::string& odd_path) {
    // Each half gives half of the window, so only its last 32 KiB are kept.
    auto even = read_image_tail(even_path, rom_segment_bytes / 2);
    if (!even) {
        return even.error();
    }
    auto odd = read_image_tail(odd_path, rom_segment_bytes / 2);
    if (!odd) {
        return odd.error();
    }
    const FileTail& even_half = *even;
    const FileTail& odd_half = *odd;
    if (even_half.size != odd_half.size) {
        return base::Error{"cannot interleave " + even_path + " (" +
                           std::to_string(even_half.size) + " bytes) with " + odd_path + " (" +
                           std::to_string(odd_half.size) +
                           " bytes): the two halves of a pair are of the same size"};
    }
    RomWindow rom = rom_from_bytes(interleave_halves(even_half.bytes, odd_half.bytes), even_path);
    rom.odd_source = odd_path;
    rom.image_bytes = even_half.size + odd_half.size;
    rom.image_sum.reset();
    if (even_half.sum && odd_half.sum) {
        rom.image_sum = static_cast<std::uint8_t>(*even_half.sum + *odd_half.sum);
    }
    return rom;
}

base::Result<RomWindow> read_machine_rom(const std::string& device) {
    UniqueFd fd(::open(device.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid()) {
        return base::Error{device + ": " + std::strerror(errno)};
    }
    RomWindow rom;
    rom.source = device;
    // Some kernels refuse read() of /dev/mem but allow mmap, and the other way round; a
    // read that fails is tried again through mmap. A short read means the device ends
    // below 1 MiB: mapping it would fault, so that is reported instead.
    ssize_t got = ::pread(fd.get(), rom.bytes.data(), rom_segment_bytes, rom_segment_address);
    if (got >= 0 && got != static_cast<ssize_t>(rom_segment_bytes)) {
        return base::Error{device + ": only " + std::to_string(got) +
                           " bytes at F0000h, not 65536"};
    }
    if (got < 0) {
        void* map = ::mmap(nullptr, rom_segment_bytes, PROT_READ, MAP_SHARED, fd.get(),
                           rom_segment_address);
        if (map == MAP_FAILED) {
            return base::Error{device + ": " + std::strerror(errno)};
        }
        std::memcpy(rom.bytes.data(), map, rom_segment_bytes);
        ::munmap(map, rom_segment_bytes);
    }
    return rom;
}

base::Result<RomWindow> open_rom_window(const RomFiles& files, const std::string& device) {
    if (!files.odd_image.empty()) {
        return load_rom_pair(files.image, files.odd_image);
    }
    if (!files.image.empty()) {
        return load_rom_image(files.image);
    }
    auto machine = read_machine_rom(device);
    if (!machine) {
        return base::Error{"cannot read this machine's ROM (" + machine.error().message +
                           "). Run as root to read it, or name a ROM image with --rom FILE or "
                           "the environment variable QUARVEL_ROM."};
    }
    return machine;
}

}  // namespace host
