// ROM_CAPT: writes the 64 KiB ROM segment F000h into ALL_64K.ROM in the current
// directory, for QUARVEL's submission files. It reads the same ROM window as QUARVEL: the
// image named by --rom FILE or QUARVEL_ROM, or the interleaved pair of --rom twice or
// QUARVEL_ROM and QUARVEL_ROM_ODD (QUARVEL hands its own on), else the machine's ROM. The
// file is written whole or not at all; the exit status is 0 only when it was.
#include <string>
#include <string_view>

#include "host/capture_file.h"
#include "host/files.h"
#include "host/options.h"
#include "host/rom_window.h"
#include "host/standard_streams.h"
#include "version/version.h"

namespace {

constexpr const char* usage_text =
    "Usage: rom_capt [--rom FILE [--rom ODD]]\n"
    "Writes the 64 KiB BIOS ROM at F0000h into ALL_64K.ROM in the current directory.\n"
    "\n"
    "  --rom FILE       take the ROM from an image instead of this machine (or QUARVEL_ROM);\n"
    "                   twice, the even and the odd half of an interleaved EPROM pair\n"
    "                   (or QUARVEL_ROM_ODD)\n"
    "  -h, --help       show this text\n"
    "  -V, --version    show the version\n"
    "\n"
    "Exit status: 0 when ALL_64K.ROM was written, 1 when it was not (an older file of\n"
    "that name is then left as it was), 2 for a wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
    host::CommandLineRules rules;
    rules.rom = true;
    host::CommandLine command_line = host::parse_command_line(argc, argv, rules);
    if (auto answered = host::answer_command_line(command_line, "rom_capt", version::system_version,
                                                  usage_text)) {
        return *answered;
    }

    // One line: QUARVEL shows the last line of a capture program that failed.
    const std::string not_written =
        std::string("rom_capt: ") + host::capture_image_file + " not written: ";
    auto rom = host::open_rom_window(
        {command_line.settings.rom_image, command_line.settings.rom_odd_image});
    if (!rom) {
        host::print_error(not_written + rom.error().message + "\n");
        return 1;
    }
    const host::RomWindow& window = rom.value();
    std::string_view bytes(reinterpret_cast<const char*>(window.bytes.data()), window.bytes.size());
    if (auto written = host::write_file_whole(host::capture_image_file, bytes); !written) {
        host::print_error(not_written + written.error().message + "\n");
        return 1;
    }
    std::string report = "rom_capt: " + host::dos_path(host::capture_image_file) +
                         " written, the " + std::to_string(window.bytes.size()) +
                         " bytes of the ROM at F0000h from " + window.source + "\n";
    // The file is on the disk, but a report of it that is lost still fails the run.
    return host::print_output("rom_capt", report) ? 0 : 1;
}
