// QUARVEL: identifies this PC's BIOS by comparing its ROM with a database of signatures.
#include <string>

#include "console/console.h"
#include "console/full_screen_program.h"
#include "host/options.h"
#include "host/rom_window.h"
#include "host/standard_streams.h"
#include "quarvel/cli.h"
#include "quarvel/main_menu.h"
#include "version/version.h"

namespace {

// The exit statuses at the end of this text are the ones main returns: 2 when the ROM cannot be
// opened or batch output cannot be written, otherwise the status of the mode that ran. A change to
// either must be made in both.
constexpr const char* usage_text =
    "Usage: quarvel [--rom FILE [--rom ODD] | FILE] [--printer DEST] [m] [s]\n"
    "       quarvel --identify [--json] [--top N] [--threads N] [IMAGE...]\n"
    "       quarvel --identify --interleave [--json] [--top N] EVEN ODD [EVEN ODD...]\n"
    "       quarvel --make-record [--interleave] IMAGE [ODD] [--key KEY] [--unlike OTHER]...\n"
    "Identifies this PC's BIOS by comparing its ROM with the signature database.\n"
    "\n"
    "  --rom FILE       use a ROM image instead of this machine's ROM (or QUARVEL_ROM);\n"
    "                   twice, the even and the odd half of an interleaved EPROM pair\n"
    "                   (or QUARVEL_ROM_ODD)\n"
    "  FILE             the same as --rom FILE, for a word that names an existing file\n"
    "  --printer DEST   the printer: a file, or |command to pipe into (or QUARVEL_PRINTER;\n"
    "                   the default is |lp)\n"
    "  m                monochrome colours (also M, /m, -m; ms for both)\n"
    "  s                snow suppression\n"
    "  --identify       print what each IMAGE says about itself and its exact and best\n"
    "                   matches (none: the ROM) without the text screen; the two halves of\n"
    "                   a pair among the images are found; exit 0 when all match exactly,\n"
    "                   else 1\n"
    "  --interleave     with --identify or --make-record: the images are pairs of EPROM\n"
    "                   halves, each even half (bytes 0, 2, 4, ...) before its odd half\n"
    "  --json           with --identify: one JSON document\n"
    "  --top N          with --identify: the N best matches (default 5)\n"
    "  --threads N      with --identify: score N images at once (default: one per core)\n"
    "  --make-record IMAGE  print a database line for the system BIOS image\n"
    "  --key KEY        with --make-record: its bios_sig_file (default: from the file name)\n"
    "  --unlike OTHER   with --make-record: an image the record must tell apart (repeatable)\n"
    "  -h, --help       show this text\n"
    "  -V, --version    show the version\n"
    "\n"
    "Exit status: 0 when the menu is left with Esc; with --identify 0 when every image\n"
    "matches exactly, 1 when one does not; 2 for an error or a wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
    // The shared parser is given this program's own long options, and cli_request then turns the
    // parsed result into a mode with its images and arguments.
    host::CommandLine command_line =
        host::parse_command_line(argc, argv, quarvel::cli_long_options());
    quarvel::CliRequest request = quarvel::cli_request(command_line);
    // An error from the parser takes precedence. The request's error is copied only when there is
    // none, so a single field carries whatever went wrong into answer_command_line.
    if (command_line.error.empty() && !request.error.empty()) {
        command_line.error = request.error;
    }
    // A returned value is the exit status and ends the run here, before a ROM is opened or either
    // batch mode starts.
    if (auto answered = host::answer_command_line(command_line, "quarvel", version::system_version,
                                                  usage_text)) {
        return *answered;
    }

    // Neither batch mode reaches the full-screen code below. For make_record, front() needs at
    // least one image in the list; only with interleave does back() supply the second half, so
    // images {E, O} give the pair E, O.
    if (request.mode != quarvel::CliMode::interactive) {
        quarvel::CliOutput output =
            request.mode == quarvel::CliMode::make_record
                ? quarvel::run_make_record(
                      {request.images.front(), request.interleave ? request.images.back() : ""},
                      request.key, request.unlike)
                : quarvel::run_identify(request, command_line.settings);
        // The error text is printed even when the output could not be written. A failed write
        // replaces the mode's own status with 2, so a result of 0 or 1 is not reported for output
        // that was lost.
        bool written = host::print_output("quarvel", output.out);
        host::print_error(output.err);
        return written ? output.status : 2;
    }

    // A word that names a file is the image, as --rom FILE would name it.
    if (request.rom_image) {
        command_line.settings.rom_image = *request.rom_image;
        // The settings may still hold an odd half from a second --rom or from QUARVEL_ROM_ODD.
        // Left in place, it would be paired with this unrelated single image.
        command_line.settings.rom_odd_image.clear();
    }
    // The ROM is opened before the screen comes up, so a missing image is reported plainly.
    auto rom = host::open_rom_window(
        {command_line.settings.rom_image, command_line.settings.rom_odd_image});
    // error() is read only inside this branch and value() only after it, so the move below needs
    // this test first.
    if (!rom) {
        host::print_error("quarvel: " + rom.error().message + "\n");
        return 2;
    }
    // Ownership of the ROM window passes to the call, and rom must not be used afterwards. The
    // lambda holds request by reference, which works because request lives until main returns.
    return console::run_full_screen_program("quarvel", command_line.settings,
                                            std::move(rom).value(), [&](console::Console& console) {
                                                // The tail has to be set before run_quarvel, because
                                                // start_up reads it back from the console to find
                                                // the m and s letters.
                                                console.set_command_tail(request.tail);
                                                quarvel::run_quarvel(console);
                                            });
}
