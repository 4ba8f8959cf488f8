// The general record reader: one entry per line, name(arg,arg,...), where an argument is
// a quoted text (with backslash escapes), a decimal integer or a bare word. It reads the
// database and the screen-layout files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace records {

struct Word {
    std::string text;  // a bare name such as cur_model or int
    bool operator==(const Word&) const = default;
};

using Argument = std::variant<std::string, long long, Word>;  // text, integer, bare word

struct Entry {
    std::string name;
    std::vector<Argument> args;
    int line = 0;  // 1-based line number in the file
};

// The longest line of a record file, without its line end: the database's line form,
// which TALVOR reads too (talvor::line_max). A longer line is refused.
constexpr std::size_t line_max_chars = 1024;

// What a line over line_max_chars is refused with: "expected a line of at most 1024
// characters, found one of 1100".
std::string line_too_long(std::size_t chars);

// The error of a file line that is not what its reader expected, with `expected` saying
// what it expected and what it found: "quarvel.dba, line 3: expected ...".
base::Error read_error(std::string_view file_name, int line, std::string_view expected);

// Reads every entry of `text`. Lines end in LF or CR LF; empty lines, blanks and tabs
// between the items of an entry, and a trailing 1Ah are allowed. The first line that is
// not an entry, or is longer than line_max_chars, gives the error.
base::Result<std::vector<Entry>> read_entries(std::string_view text, std::string_view file_name);

// Reads one line, its line end taken off, as an entry (leaving entry.line as it is). When
// the line is not one, the error's message says what was expected and found there
// ("expected ..."), without the file and the line.
[[nodiscard]] base::Result<void> read_entry_line(std::string_view line, Entry& entry);

// Helpers for checking an entry's argument list against what its kind needs.
bool is_text(const Argument& a);
bool is_integer(const Argument& a);
bool is_word(const Argument& a);
const char* argument_kind(const Argument& a);  // "text", "integer", "name"

}  // namespace records
