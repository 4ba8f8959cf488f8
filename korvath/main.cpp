// KORVATH: draws the family tree of PC BIOSes and shows the database details of the BIOS
// under the cursor. After F10 on a node it writes "Choice= " and the node's key on
// standard output, so a shell script can read the choice; the tree itself is drawn on
// the terminal, wherever standard output goes.
#include <optional>
#include <string>

#include "console/console.h"
#include "console/full_screen_program.h"
#include "host/options.h"
#include "host/standard_streams.h"
#include "korvath/browser.h"
#include "version/version.h"

namespace {

constexpr const char* usage_text =
    "Usage: korvath\n"
    "Draws the family tree of PC BIOSes; Enter shows the database details of the BIOS\n"
    "under the cursor, F10 ends and writes \"Choice= \" and its key on standard output.\n"
    "The database quarvel.dba is read from the current directory, else from the data\n"
    "directory.\n"
    "\n"
    "  -h, --help       show this text\n"
    "  -V, --version    show the version\n"
    "\n"
    "Exit status: 0 after Esc or F10, 1 when the choice cannot be written, 2 when the\n"
    "database cannot be read, there is no terminal, or the command line is wrong.\n";

}  // namespace

int main(int argc, char** argv) {
    host::CommandLine command_line = host::parse_command_line(argc, argv, host::CommandLineRules{});
    if (auto answered = host::answer_command_line(command_line, "korvath", version::korvath_version,
                                                  usage_text)) {
        return *answered;
    }

    korvath::Outcome outcome;
    int status = console::run_full_screen_program(
        "korvath", command_line.settings, std::nullopt,
        [&](console::Console& console) { outcome = korvath::run_korvath(console); });
    if (status != 0) {
        return status;
    }
    if (outcome.choice && !host::print_output("korvath", "Choice= " + *outcome.choice + "\n")) {
        return 1;
    }
    return 0;
}
