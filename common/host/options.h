// The long options that belong to the host layer. They are removed from the command
// line before the program sees its own option letters.
#pragma once

#include <string>
#include <vector>

namespace host {

struct HostSettings {
    std::string rom_image;        // --rom FILE or QUARVEL_ROM; empty: the machine's own ROM
    std::string rom_odd_image;    // a second --rom FILE or QUARVEL_ROM_ODD: rom_image is then
                                  // the even half of an interleaved pair and this the odd one
    std::string printer = "|lp";  // --printer DEST or QUARVEL_PRINTER
};

struct CommandLine {
    HostSettings settings;
    bool help = false;     // --help
    bool version = false;  // --version
    // The program's own long options that it declared, in order, with their values.
    std::vector<std::pair<std::string, std::string>> program_options;
    std::vector<std::string> operands;  // arguments after the options that are not options
    std::string tail;   // what remains of the command line, joined by blanks, as DOS passes it
    std::string error;  // set when an option is unknown or lacks its value
};

struct LongOption {
    std::string name;  // without the leading "--"
    bool takes_value = false;
};

// Reads argv. Environment variables give the defaults that the options override.
// `program_options` are the long options the program itself accepts; anything else that
// begins with "--" is an error.
CommandLine parse_command_line(int argc, const char* const* argv,
                               const std::vector<LongOption>& program_options = {});

}  // namespace host
