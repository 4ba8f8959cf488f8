#include "host/options.h"

#include <cstdlib>
#include <string_view>

namespace host {

namespace {

const LongOption* find_option(const std::vector<LongOption>& options, std::string_view name) {
    for (const LongOption& option : options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv,
                               const std::vector<LongOption>& program_options) {
    CommandLine result;
    if (const char* rom = std::getenv("QUARVEL_ROM"); rom != nullptr) {
        result.settings.rom_image = rom;
    }
    if (const char* odd = std::getenv("QUARVEL_ROM_ODD"); odd != nullptr) {
        result.settings.rom_odd_image = odd;
    }
    if (const char* printer = std::getenv("QUARVEL_PRINTER"); printer != nullptr && *printer) {
        result.settings.printer = printer;
    }
    const std::vector<LongOption> host_options = {
        {"rom", true}, {"printer", true}, {"help", false}, {"version", false}};
    // The first fault of the command line is the one reported.
    auto note_error = [&result](std::string text) {
        if (result.error.empty()) {
            result.error = std::move(text);
        }
    };

    std::vector<std::string> tail_words;
    int rom_options = 0;  // --rom once names an image, twice the halves of a pair
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i) {
                result.operands.emplace_back(argv[i]);
                tail_words.emplace_back(argv[i]);
            }
            break;
        }
        if (arg.size() < 3 || arg.substr(0, 2) != "--") {
            result.operands.emplace_back(arg);
            tail_words.emplace_back(arg);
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
        if (!is_host) {
            result.program_options.emplace_back(std::string(name), value);
        } else if (name == "rom") {
            // An empty name would quietly mean the machine's own ROM instead of an image.
            if (value.empty()) {
                note_error("option --rom needs the name of a ROM image file");
                continue;
            }
            ++rom_options;
            if (rom_options == 1) {
                // The command line names the ROM wholly: a pair from the environment goes.
                result.settings.rom_image = value;
                result.settings.rom_odd_image.clear();
            } else if (rom_options == 2) {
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
    if (result.settings.rom_image.empty() && !result.settings.rom_odd_image.empty()) {
        note_error(
            "QUARVEL_ROM_ODD names the odd half of a pair, but QUARVEL_ROM names no "
            "even half");
    }
    for (const std::string& word : tail_words) {
        if (!result.tail.empty()) {
            result.tail += ' ';
        }
        result.tail += word;
    }
    return result;
}

}  // namespace host
