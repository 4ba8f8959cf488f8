// The lines of the database file: a line ends at CR LF, at CR or at LF alike, so a file
// saved by a DOS editor, an old Macintosh one or a Unix one reads the same. The file
// ends at its physical end or where a line would begin with 1Ah.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "host/stream_file.h"

namespace talvor {

// The longest line, without its line end: the database's line form, which QUARVEL and
// KORVATH read too (records::line_max_chars). A longer line stops the run.
inline constexpr std::size_t line_max = 1024;
// Characters a field keeps.
inline constexpr std::size_t field_max = 255;
// Fields of a record line that are read; the rest of the line is ignored.
inline constexpr std::size_t fields_read = 17;

// True while there is a line to read: the file is not at its end and the next character
// is not 1Ah. A failed read is not an end; the next read_line reports it.
bool more_lines(host::StreamReader& in);

enum class LineRead {
    line,      // a line of at most line_max characters
    too_long,  // a longer line: `line` holds its first line_max characters
    none,      // reading failed, or nothing is left of a last line
};

// Reads the next line into `line` without its line end, kept to line_max characters and
// ended at a 00h byte inside it; the rest of a longer line, up to its line end, is
// skipped. A last line without a line end loses its trailing 1Ah characters, which do not
// count to its length.
LineRead read_line(host::StreamReader& in, std::string& line);

// True for the totals line: its first 11 characters are exactly "bios_count(".
bool is_totals_line(std::string_view line);

// Splits a record line by position: everything up to the first double quote is dropped,
// then each field runs to the next double quote, and that quote and the two characters
// after it (the separator quote, comma, quote) are skipped. There are no escapes. A field
// that finds no further quote takes the rest of the line, and the fields after it are
// empty. Fields are cut to field_max characters. The views point into `line`.
std::array<std::string_view, fields_read> split_record_line(std::string_view line);

}  // namespace talvor
