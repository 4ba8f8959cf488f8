// What a program writes on standard output and standard error without a screen: a report,
// a database line, the help text, KORVATH's choice, a message. Each text is written whole
// at once, with no buffer kept in between. A write to standard output that fails (a full
// disk, a closed descriptor, a reader gone away) is said on standard error, so that no
// output is lost unseen.
#pragma once

#include <string_view>

namespace host {

// Writes all of `text` to standard output. When that fails, writes the line
// "PROGRAM: standard output: REASON" on standard error and returns false; the program
// should then end with a failure status.
[[nodiscard]] bool print_output(std::string_view program, std::string_view text);

// Writes all of `text` to standard error. A failure there has nowhere to be told.
void print_error(std::string_view text);

}  // namespace host
