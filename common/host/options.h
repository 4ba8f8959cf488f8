// The command line: the options that belong to the host layer (--rom, --printer, and
// -h/--help, -V/--version for every program), the program's own long options, and the
// words that remain, with where each stood so that a wrong one can be named. The long
// options are removed before the program sees its own option letters.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct HostSettings {
    std::string rom_image;        // --rom FILE or QUARVEL_ROM; empty: the machine's own ROM
    std::string rom_odd_image;    // a second --rom FILE or QUARVEL_ROM_ODD: rom_image is then
                                  // the even half of an interleaved pair and this the odd one
    std::string printer = "|lp";  // --printer DEST or QUARVEL_PRINTER
};

// Where a word of the command line stood: its argument number (1 for the first), and
// the option whose value came right before it ("--rom a.bin"), if any.
struct ArgumentPlace {
    int argument = 0;
    std::string after_option;
};

// One of the program's own long options as given: its name, its value and its argument
// number (that of the option's own word).
struct ProgramOption {
    std::string name;
    std::string value;
    int argument = 0;
};

struct CommandLine {
    HostSettings settings;
    bool help = false;     // -h, --help
    bool version = false;  // -V, --version
    // The program's own long options that it declared, in order, with their values.
    std::vector<ProgramOption> program_options;
    std::vector<std::string> operands;          // arguments after the options that are not options
    std::vector<ArgumentPlace> operand_places;  // where each operand stood
    int rom_options = 0;                        // --rom options given
    // The first fault, saying what and where ("unknown option --bogus (argument 2)").
    std::string error;
};

struct LongOption {
    std::string name;  // without the leading "--"
    bool takes_value = false;
    bool repeatable = false;  // may be given more than once, each value kept
};

// What a program takes on its command line besides -h/--help and -V/--version.
struct CommandLineRules {
    std::vector<LongOption> long_options;  // the program's own
    bool rom = false;                      // --rom FILE
    bool printer = false;                  // --printer DEST
    // Words that are not options. When false, each such word is an error; so is any word
    // that begins with '-' and is no option the program takes.
    bool operands = false;
};

// Reads argv. Environment variables give the defaults that the options override.
// Anything that begins with "--" and is no option of `rules` is an error, and so is an
// option given a second time, unless it is repeatable, -h/--help or -V/--version, or the
// second --rom of a pair.
CommandLine parse_command_line(int argc, const char* const* argv, const CommandLineRules& rules);
// QUARVEL's rules: --rom, --printer, `program_options` and operands.
CommandLine parse_command_line(int argc, const char* const* argv,
                               const std::vector<LongOption>& program_options = {});

// "(argument 3)", or "after --rom a.bin (argument 3)".
std::string describe_place(const ArgumentPlace& place);
// "(argument 3)" for an option's own word.
std::string describe_place(const ProgramOption& option);

// The one line a program writes for a wrong command line, without its line end:
// "talvor: unexpected argument "foo" (argument 1); try 'talvor --help'".
std::string usage_error_line(std::string_view program, std::string_view error);

// What a program answers before it starts its work: a wrong command line (the
// usage_error_line on standard error, exit status 2), --help (`usage_text` on standard
// output, exit status 0) and --version ("<program> <version>", exit status 0); when the
// answer cannot be written, print_output's message and exit status 2. Empty when the
// program goes on.
std::optional<int> answer_command_line(const CommandLine& command_line, std::string_view program,
                                       std::string_view version, std::string_view usage_text);

}  // namespace host
