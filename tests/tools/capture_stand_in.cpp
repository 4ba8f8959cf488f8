// A stand-in for the capture program, for tests of QUARVEL's ROM capture. It does what
// QUARVEL_TEST_CAPTURE says and notes each run, with the ROM image QUARVEL handed on, as
// one line of capture_runs.log in the current directory:
//   write (or unset)  ALL_64K.ROM from the ROM window, exit 0, as the real program does
//   fail=N            write nothing, exit N
//   partial=N         leave the first half of an image in ALL_64K.ROM, exit N
//   lie               write nothing, exit 0 (a broken capture program)
// Like the real one it says what it did: a line on standard output, and a line on
// standard error when it fails.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "host/capture_file.h"
#include "host/files.h"
#include "host/rom_window.h"

int main() {
    const char* rom_env = std::getenv("QUARVEL_ROM");
    const char* odd_env = std::getenv("QUARVEL_ROM_ODD");
    const char* mode_env = std::getenv("QUARVEL_TEST_CAPTURE");
    std::string rom = rom_env != nullptr ? rom_env : "";
    std::string odd_rom = odd_env != nullptr ? odd_env : "";
    std::string mode = mode_env != nullptr ? mode_env : "write";
    std::ofstream("capture_runs.log", std::ios::app) << mode << " " << rom << "\n";

    auto status_after = [&mode](std::string_view prefix) {
        return std::atoi(mode.c_str() + prefix.size());
    };
    std::printf("capture stand-in: doing %s\n", mode.c_str());
    if (mode.rfind("fail=", 0) == 0) {
        std::fflush(stdout);
        std::fprintf(stderr, "capture stand-in: told to fail with %d\n", status_after("fail="));
        return status_after("fail=");
    }
    if (mode == "lie") {
        return 0;
    }
    auto window = host::open_rom_window({rom, odd_rom}, "/nonexistent-memory-device");
    if (!window) {
        std::fprintf(stderr, "capture stand-in: %s\n", window.error().message.c_str());
        return 1;
    }
    const auto& bytes = window.value().bytes;
    std::string_view image(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (mode.rfind("partial=", 0) == 0) {
        std::ofstream(host::capture_image_file, std::ios::binary)
            << image.substr(0, image.size() / 2);
        return status_after("partial=");
    }
    if (auto written = host::write_file_whole(host::capture_image_file, image); !written) {
        std::fprintf(stderr, "capture stand-in: %s\n", written.error().message.c_str());
        return 1;
    }
    return 0;
}
