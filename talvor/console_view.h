// What a translation run shows on the console: the banner, the progress line, the last
// lines of a complete run and the message of a fatal stop. On a terminal these stand at
// fixed rows of a cleared screen; elsewhere they are plain lines.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "host/plain_console.h"

namespace talvor {

inline constexpr std::string_view banner_row_2 =
    "Converts the BIOS signature database into a text report.";
inline constexpr std::string_view progress_label = "Processing BIOS Signature Number:  ";
inline constexpr int progress_row = 4;
inline constexpr int progress_number_col = 36;
// The progress number changes on a terminal at most this often.
inline constexpr std::int64_t progress_interval_ms = 100;
// Fatal-stop messages are cut to this many characters.
inline constexpr std::size_t message_max = 80;

// The progress number as requested and as shown.
struct ProgressLine {
    bool label_shown = false;
    std::string latest;  // the number the run has reached
    std::string shown;   // the number on the console
    std::int64_t shown_at_ms = std::numeric_limits<std::int64_t>::min();
};

// Row 1 "QUARVEL.DBA ==> QUARVELS.TXT Translation utility." (four writes), row 2 our
// description, row 3 empty, and the cursor at the start of row 4; on a terminal on a
// cleared screen.
void show_banner(host::PlainConsole& console);

// Row 4: the progress label, with no line end.
void show_progress_label(host::PlainConsole& console, ProgressLine& progress);

// True when a number reached at `now_ms` may replace the one shown: the first one always,
// later ones once progress_interval_ms have passed since the last.
bool progress_due(const ProgressLine& progress, std::int64_t now_ms);

// The run has reached `number`. A terminal shows it in place of the previous number when
// it is due; the plain form shows only the last one, in finish_progress.
void show_progress(host::PlainConsole& console, ProgressLine& progress, std::string_view number,
                   std::int64_t now_ms);

// Makes sure the number shown is the last one reached.
void finish_progress(host::PlainConsole& console, ProgressLine& progress);

// A line break, the message cut to message_max characters, and two line breaks. In the
// plain form the first line break only ends a line that has something on it.
void show_fatal_message(host::PlainConsole& console, std::string_view message);

// The end of a complete run: the banner again, "Translation complete!", the count and,
// when there were any, the possible bad addresses (with the bell). The progress is
// finished already.
void show_run_complete(host::PlainConsole& console, std::string_view count_text,
                       std::uint64_t bad_address_count);

}  // namespace talvor
