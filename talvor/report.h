// The report line writer of QUARVELS.TXT.
#pragma once

#include <cstddef>
#include <string_view>

#include "host/stream_file.h"

namespace talvor {

// Every report line is composed in a 255-character string: longer texts are cut.
inline constexpr std::size_t report_line_max = 255;

inline constexpr char form_feed = '\x0c';

// Writes `text`, cut to report_line_max characters, and CR LF. A failed write is the
// fatal stop with "Error writing to QUARVELS.TXT!".
void write_report_line(host::StreamWriter& out, std::string_view text);

// The same, and the line and everything before it are sent to the file at once, so a
// failure to write them is the fatal stop with `failure_message`.
void write_report_line_now(host::StreamWriter& out, std::string_view text,
                           const char* failure_message);

}  // namespace talvor
