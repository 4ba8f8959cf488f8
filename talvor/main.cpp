// TALVOR: converts the BIOS signature database QUARVEL.DBA of the current directory into
// the text report QUARVELS.TXT. It takes no arguments; -h/--help and -V/--version answer
// without converting, so asking for help never replaces a report, and anything else is
// refused before anything is converted.
#include <string>

#include "host/options.h"
#include "host/plain_console.h"
#include "host/standard_streams.h"
#include "talvor/talvor.h"
#include "version/version.h"

namespace {

constexpr const char* usage_text =
    "Usage: talvor\n"
    "Converts the BIOS signature database QUARVEL.DBA of the current directory into the\n"
    "text report QUARVELS.TXT in the same directory, replacing an older report once the\n"
    "new one is complete.\n"
    "\n"
    "  -h, --help       show this text\n"
    "  -V, --version    show the version\n"
    "\n"
    "Exit status: 0 after a complete run, 1 after a fatal stop (the message is also on\n"
    "standard error, with the database line), 2 for a wrong command line.\n";

}  // namespace

int main(int argc, char** argv) {
    host::CommandLine command_line = host::parse_command_line(argc, argv, host::CommandLineRules{});
    if (auto answered = host::answer_command_line(command_line, "talvor", version::system_version,
                                                  usage_text)) {
        return *answered;
    }
    host::PlainConsole console = host::PlainConsole::standard_output();
    host::PlainConsole errors = host::PlainConsole::standard_error();
    int status = talvor::run_translation(talvor::RunOptions{}, console, errors);
    console.flush();
    if (auto delivered = console.delivered(); !delivered) {
        // What the run said on standard output was lost: that fails even a complete run.
        host::print_error("talvor: " + delivered.error().message + "\n");
        return status == talvor::exit_complete ? talvor::exit_output_lost : status;
    }
    return status;
}
