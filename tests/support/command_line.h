// A command line written as its words, read by the host layer as a program's argv: the
// program's name, then the words.
#pragma once

#include <string>
#include <vector>

#include "host/options.h"

namespace test_support {

// host::parse_command_line of "program" and `words`, under `rules` (none: QUARVEL's).
template <typename... Rules>
host::CommandLine parse_words(const std::vector<std::string>& words, const Rules&... rules) {
    std::vector<const char*> argv = {"program"};
    for (const std::string& word : words) {
        argv.push_back(word.c_str());
    }
    return host::parse_command_line(static_cast<int>(argv.size()), argv.data(), rules...);
}

}  // namespace test_support
