// TALVOR's translation run: QUARVEL.DBA into the paged text report QUARVELS.TXT with its
// totals block and field statistics.
#pragma once

#include <string>

#include "host/plain_console.h"

namespace talvor {

struct RunOptions {
    // Where QUARVEL.DBA is read and QUARVELS.TXT written; "." is the current directory.
    std::string directory = ".";
};

// Exit codes of a run.
inline constexpr int exit_complete = 0;
inline constexpr int exit_fatal_stop = 1;
// A complete run whose progress and closing lines could not be written to standard output.
inline constexpr int exit_output_lost = 1;

// Runs the whole translation, showing its progress on `console`. Returns exit_complete,
// or exit_fatal_stop after a fatal stop: the message is on the console, and also on
// `errors` as one line "talvor: QUARVEL.DBA line N: message" (without the line when the
// stop belongs to no database line); QUARVELS.TMP holds what was written before it and
// an older QUARVELS.TXT is untouched.
int run_translation(const RunOptions& options, host::PlainConsole& console,
                    host::PlainConsole& errors);
// The same, with the error line dropped.
int run_translation(const RunOptions& options, host::PlainConsole& console);

}  // namespace talvor
