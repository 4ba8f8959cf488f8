/*
 * Writes a run's console output in two forms, and is_terminal picks between them. ProgressLine
 * carries the state from call to call: show_progress_label opens the line, show_progress records
 * each number and shows some of them, and finish_progress brings the console up to the last one.
 * The label has to come first, because finish_progress writes nothing until label_shown is set.
 */
#include "talvor/console_view.h"

#include <algorithm>

namespace talvor {

void show_banner(host::PlainConsole& console) {
    console.clear();
    console.write_at(1, 1, "QUARVEL.DBA");
    console.write(" ==> ");
    console.write("QUARVELS.TXT");
    console.write(" Translation utility.");
    if (console.is_terminal()) {
        console.write_at(2, 1, banner_row_2);
        console.write_at(4, 1, "");  // row 3 is empty; what follows starts below it
    } else {
        console.new_line();
        console.write_line(banner_row_2);
        console.new_line();  // row 3 is empty
    }
}

void show_progress_label(host::PlainConsole& console, ProgressLine& progress) {
    console.write_at(progress_row, 1, progress_label);
    progress.label_shown = true;
}

bool progress_due(const ProgressLine& progress, std::int64_t now_ms) {
    // The minimum value means that no number has been shown yet. It is tested before the
    // subtraction, which would overflow with it for a clock value of zero or more.
    if (progress.shown_at_ms == std::numeric_limits<std::int64_t>::min()) {
        return true;
    }
    return now_ms - progress.shown_at_ms >= progress_interval_ms;
}

void show_progress(host::PlainConsole& console, ProgressLine& progress, std::string_view number,
                   std::int64_t now_ms) {
    // Recorded before the early return, so that finish_progress can still write a number that was
    // skipped here.
    progress.latest.assign(number);
    if (!console.is_terminal() || !progress_due(progress, now_ms)) {
        return;
    }
    // The label is 35 characters long, so the number starts right after it, in column 36.
    console.write_at(progress_row, progress_number_col, progress.latest);
    console.flush();
    progress.shown = progress.latest;
    // The time moves on only when a number is written: after one at 1000 ms, a number at 1099 ms
    // is skipped and one at 1100 ms is shown.
    progress.shown_at_ms = now_ms;
}

void finish_progress(host::PlainConsole& console, ProgressLine& progress) {
    // A second call finds both numbers equal and writes nothing.
    if (!progress.label_shown || progress.latest == progress.shown) {
        return;
    }
    if (console.is_terminal()) {
        console.write_at(progress_row, progress_number_col, progress.latest);
    } else if (progress.shown.empty()) {
        // The line stays open here; the line break that starts show_run_complete or
        // show_fatal_message ends it.
        console.write(progress.latest);  // the plain form shows one number, the last
    }
    progress.shown = progress.latest;
}

void show_fatal_message(host::PlainConsole& console, std::string_view message) {
    if (console.is_terminal() || !console.at_line_start()) {
        console.new_line();
    }
    console.write(message.substr(0, std::min(message.size(), message_max)));
    console.new_line();
    console.new_line();
}

void show_run_complete(host::PlainConsole& console, std::string_view count_text,
                       std::uint64_t bad_address_count) {
    std::string count(count_text);
    if (console.is_terminal()) {
        // The banner clears the screen, which removes the progress line and frees row 4 for the
        // closing lines.
        show_banner(console);
        console.write_at(4, 1, "Translation complete!");
        console.write_at(5, 1, count + " BIOS signatures processed.");
        if (bad_address_count != 0) {
            console.write_at(
                6, 1, "*!* " + std::to_string(bad_address_count) + " possible bad addresses!");
        }
        console.new_line();  // the shell's prompt goes below the last line
    } else {
        // The banner stands above already; the plain form does not repeat it.
        console.new_line();
        console.write_line("Translation complete!");
        console.write_line(count + " BIOS signatures processed.");
        if (bad_address_count != 0) {
            console.write_line("*!* " + std::to_string(bad_address_count) +
                               " possible bad addresses!");
        }
    }
    if (bad_address_count != 0) {
        console.beep();
    }
}

}  // namespace talvor
