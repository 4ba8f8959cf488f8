#include "host/options.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "host/standard_streams.h"

namespace host {

namespace {

// The pointer returned points into `options`, so the vector must not grow while it is in use; the
// caller fills its list before the first lookup. With duplicate names the first entry wins.
const LongOption* find_option(const std::vector<LongOption>& options, std::string_view name) {
    for (const LongOption& option : options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv, const CommandLineRules& rules) {
    CommandLine result;
    // A program reads the environment variables only of the options it takes.
    if (const char* rom = std::getenv("QUARVEL_ROM"); rules.rom && rom != nullptr) {
        result.settings.rom_image = rom;
    }
    if (const char* odd = std::getenv("QUARVEL_ROM_ODD"); rules.rom && odd != nullptr) {
        result.settings.rom_odd_image = odd;
    }
    if (const char* printer = std::getenv("QUARVEL_PRINTER");
        rules.printer && printer != nullptr && *printer) {
        result.settings.printer = printer;
    }
    std::vector<LongOption> host_options = {{"help", false}, {"version", false}};
    if (rules.rom) {
        host_options.push_back({"rom", true});
    }
    if (rules.printer) {
        host_options.push_back({"printer", true});
    }
    const std::vector<LongOption>& program_options = rules.long_options;
    // The options given so far that may be given only once.
    std::vector<std::string_view> given_once;
    // The first fault of the command line is the one reported, with where it stood.
    int at = 0;
    auto note_error = [&result, &at](std::string text) {
        if (result.error.empty()) {
            result.error = std::move(text) + " " + describe_place(ArgumentPlace{at, ""});
        }
    };
    // The option and value right before the current word, for naming a stray word.
    std::string after_option;
    auto add_operand = [&](std::string_view word, std::string after) {
        ArgumentPlace place{at, std::move(after)};
        if (!rules.operands) {
            if (result.error.empty()) {
                result.error =
                    "unexpected argument \"" + std::string(word) + "\" " + describe_place(place);
            }
            return;
        }
        result.operands.emplace_back(word);
        result.operand_places.push_back(std::move(place));
    };

    for (int i = 1; i < argc; ++i) {
        at = i;
        std::string_view arg = argv[i];
        std::string previous_option = std::exchange(after_option, std::string());
        if (arg == "--") {
            for (++i; i < argc; ++i) {
                at = i;
                add_operand(argv[i], "");
            }
            break;
        }
        if (arg == "-h" || arg == "-V") {
            (arg == "-h" ? result.help : result.version) = true;
            continue;
        }
        if (arg.size() < 3 || arg.substr(0, 2) != "--") {
            // A word of its own; one that looks like an option is one only for a program
            // that reads such words itself (QUARVEL's -m and /s).
            if (!rules.operands && arg.size() > 1 && arg.front() == '-') {
                note_error("unknown option " + std::string(arg));
                continue;
            }
            add_operand(arg, std::move(previous_option));
            continue;
        }
        std::string_view body = arg.substr(2);
        std::string_view name = body.substr(0, body.find('='));
        bool has_inline_value = body.find('=') != std::string_view::npos;
        std::string value = has_inline_value ? std::string(body.substr(name.size() + 1)) : "";

        const LongOption* option = find_option(host_options, name);
        bool is_host = option != nullptr;
        if (!is_host) {
            option = find_option(program_options, name);
        }
        if (option == nullptr) {
            note_error("unknown option --" + std::string(name));
            continue;
        }
        if (option->takes_value && !has_inline_value) {
            if (i + 1 >= argc) {
                note_error("option --" + std::string(name) + " needs a value");
                continue;
            }
            value = argv[++i];
        } else if (!option->takes_value && has_inline_value) {
            note_error("option --" + std::string(name) + " takes no value");
            continue;
        }
        if (option->takes_value) {
            after_option = "--" + std::string(name) + " " + value;
        }
        // The last of two would win without a word; the user meant one of them.
        const bool once = !option->repeatable && name != "help" && name != "version" &&
                          (!is_host || name != "rom");
        if (once) {
            if (std::find(given_once.begin(), given_once.end(), name) != given_once.end()) {
                note_error("option --" + std::string(name) + " is given twice");
                continue;
            }
            given_once.push_back(name);
        }
        if (!is_host) {
            result.program_options.push_back(ProgramOption{std::string(name), value, at});
        } else if (name == "rom") {
            // An empty name would quietly mean the machine's own ROM instead of an image.
            if (value.empty()) {
                note_error("option --rom needs the name of a ROM image file");
                continue;
            }
            ++result.rom_options;  // once an image, twice the halves of a pair
            if (result.rom_options == 1) {
                // The command line names the ROM wholly: a pair from the environment goes.
                result.settings.rom_image = value;
                result.settings.rom_odd_image.clear();
            } else if (result.rom_options == 2) {
                result.settings.rom_odd_image = value;
            } else {
                note_error(
                    "option --rom names one image, or twice the even and the odd half "
                    "of a pair, not a third file " +
                    value);
            }
        } else if (name == "printer") {
            // An empty destination would only fail at the end of a listing, with a message
            // that names nothing; say so now.
            std::string_view command = std::string_view(value).substr(value.empty() ? 0 : 1);
            bool no_command = !value.empty() && value.front() == '|' &&
                              command.find_first_not_of(" \t") == std::string_view::npos;
            if (value.empty() || no_command) {
                note_error("option --printer needs a file or |command, not \"" + value + "\"");
                continue;
            }
            result.settings.printer = value;
        } else if (name == "help") {
            result.help = true;
        } else if (name == "version") {
            result.version = true;
        }
    }
    if (result.settings.rom_image.empty() && !result.settings.rom_odd_image.empty() &&
        result.error.empty()) {
        result.error =
            "QUARVEL_ROM_ODD names the odd half of a pair, but QUARVEL_ROM names no even half";
    }
    return result;
}

CommandLine parse_command_line(int argc, const char* const* argv,
                               const std::vector<LongOption>& program_options) {
    return parse_command_line(argc, argv, CommandLineRules{program_options, true, true, true});
}

std::string describe_place(const ArgumentPlace& place) {
    std::string text = "(argument " + std::to_string(place.argument) + ")";
    return place.after_option.empty() ? text : "after " + place.after_option + " " + text;
}

std::string describe_place(const ProgramOption& option) {
    return describe_place(ArgumentPlace{option.argument, ""});
}

std::string usage_error_line(std::string_view program, std::string_view error) {
    return std::string(program) + ": " + std::string(error) + "; try '" + std::string(program) +
           " --help'";
}

std::optional<int> answer_command_line(const CommandLine& command_line, std::string_view program,
                                       std::string_view version, std::string_view usage_text) {
    if (!command_line.error.empty()) {
        print_error(usage_error_line(program, command_line.error) + "\n");
        return 2;
    }
    if (command_line.help) {
        return print_output(program, usage_text) ? 0 : 2;
    }
    if (command_line.version) {
        return print_output(program, std::string(program) + " " + std::string(version) + "\n") ? 0
                                                                                               : 2;
    }
    return std::nullopt;
}

}  // namespace host
