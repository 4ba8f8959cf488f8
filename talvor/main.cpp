// TALVOR: converts the BIOS signature database QUARVEL.DBA of the current directory into
// the text report QUARVELS.TXT. It uses no arguments; --help and --version answer
// without converting, so asking for help never replaces a report.
#include <cstdio>
#include <string_view>

#include "host/plain_console.h"
#include "talvor/talvor.h"
#include "version/version.h"

namespace {

constexpr const char* usage_text =
    "Usage: talvor\n"
    "Converts the BIOS signature database QUARVEL.DBA of the current directory into the\n"
    "text report QUARVELS.TXT in the same directory, replacing an older report.\n"
    "\n"
    "  --help, --version\n";

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument == "--help") {
            std::fputs(usage_text, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("talvor %s\n", version::system_version);
            return 0;
        }
    }
    host::PlainConsole console = host::PlainConsole::standard_output();
    host::PlainConsole errors = host::PlainConsole::standard_error();
    return talvor::run_translation(talvor::RunOptions{}, console, errors);
}
