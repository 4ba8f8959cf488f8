// QUARVEL: identifies this PC's BIOS by comparing its ROM with a database of signatures.
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "console/console.h"
#include "console/fatal.h"
#include "host/host.h"
#include "host/options.h"
#include "host/rom_window.h"
#include "host/terminal_backend.h"
#include "quarvel/main_menu.h"

namespace {

constexpr const char* usage_text =
    "Usage: quarvel [--rom FILE] [--printer DEST] [m] [s]\n"
    "Identifies this PC's BIOS by comparing its ROM with the signature database.\n"
    "\n"
    "  --rom FILE       use a ROM image instead of this machine's ROM (or QUARVEL_ROM)\n"
    "  --printer DEST   the printer: a file, or |command to pipe into (or QUARVEL_PRINTER;\n"
    "                   the default is |lp)\n"
    "  m                monochrome colours\n"
    "  s                snow suppression\n"
    "  --help, --version\n";

}  // namespace

int main(int argc, char** argv) {
    host::CommandLine command_line = host::parse_command_line(argc, argv);
    if (!command_line.error.empty()) {
        std::fprintf(stderr, "quarvel: %s\n%s", command_line.error.c_str(), usage_text);
        return 2;
    }
    if (command_line.help) {
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (command_line.version) {
        std::puts("quarvel 3.2");
        return 0;
    }

    // The ROM is opened before the screen comes up, so a missing image is reported plainly.
    auto rom = host::open_rom_window(command_line.settings.rom_image);
    if (auto* error = std::get_if<std::string>(&rom)) {
        std::fprintf(stderr, "quarvel: %s\n", error->c_str());
        return 2;
    }
    auto backend = host::open_terminal_backend();
    if (auto* error = std::get_if<std::string>(&backend)) {
        std::fprintf(stderr, "quarvel: %s\n", error->c_str());
        return 2;
    }

    std::optional<std::string> failure;
    {
        host::Host host(std::get<std::unique_ptr<host::Backend>>(std::move(backend)),
                        command_line.settings);
        host.set_rom(std::get<host::RomWindow>(std::move(rom)));
        console::Console console(host);
        console.set_command_tail(command_line.tail);
        try {
            quarvel::run_quarvel(console);
        } catch (const console::FatalError& error) {
            failure = console::fatal_report_text("quarvel", error);
        } catch (const std::exception& error) {
            failure = std::string("quarvel: internal error: ") + error.what();
        }
    }  // the terminal is restored here, before the report is written
    if (failure) {
        std::fprintf(stderr, "%s\n", failure->c_str());
        return 2;
    }
    return 0;
}
