/*
 * Drives one conversion from the database to the paged report. run_translation sets up a Run,
 * which carries the open files, counters, statistics and text buffers through the helpers, and
 * translate reads line by line, handing each to the totals or the record routine. The statistics
 * gathered from the records are written after the last line, and only then is the report finished.
 * A FatalStop thrown at any depth unwinds to run_translation, which reports it and closes what was
 * opened.
 */
#include "talvor/talvor.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "host/stream_file.h"
#include "talvor/address.h"
#include "talvor/console_view.h"
#include "talvor/database_lines.h"
#include "talvor/fatal_stop.h"
#include "talvor/report.h"
#include "talvor/statistics.h"

namespace talvor {

namespace {

constexpr std::uint8_t records_per_page = 6;

// The labels of the six address-and-value pairs, in the order of the record.
constexpr std::array<std::string_view, address_type_count> pair_labels = {
    "  BIOS Date:      ", "  Model ID:       ", "  Part Number:    ",
    "  Compatibility:  ", "  Copyright:      ", "  OEM Revision:   ",
};

// The counters of a run. The page number is 8 bits wide, so the 256th page footer shows
// 0. The two counts are wider than a 16-bit word, so that a database of more than 65535
// lines is still counted right.
struct RunState {
    // Goes up for each line begun, the totals line included, until process_totals_line takes that
    // one back.
    std::uint64_t signature_number = 0;
    std::uint8_t records_on_page = 0;
    std::uint8_t page_number = 1;
    std::uint64_t bad_address_count = 0;
    std::string count_text = "0";
};

// Lives outside the try block of run_translation, so the handler can still reach the progress, the
// line number and the files after a stop.
struct Run {
    const RunOptions& options;
    host::PlainConsole& console;
    Statistics stats{};
    ProgressLine progress{};
    RunState state{};
    // Both files are optional because a stop can come before either is open; the handler closes
    // only those that hold a value.
    std::optional<host::StreamReader> database{};
    std::optional<host::StreamWriter> report{};
    std::uint64_t line_number = 0;  // the database line being processed; 0 for none
    std::string line{};             // its text
    std::string text{};             // the report line being composed
};

// Taken from the steady clock, so setting the system time during a run cannot upset the progress
// interval.
std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void write_line(Run& run, std::string_view text) {
    write_report_line(*run.report, text);
}

// Reports the counts reached so far, so bad addresses in records after this line would not be in
// its figure.
void process_totals_line(Run& run) {
    write_report_line_now(*run.report, " ", "Error writing the last line to QUARVELS.TXT!");
    RunState& state = run.state;
    // The loop has already counted this line as a signature. After three records the number is 4
    // here and goes back to 3, the count shown at the end of the run.
    --state.signature_number;
    state.count_text = std::to_string(state.signature_number);
    write_line(run, "*** Total BIOS Signatures:  " + state.count_text);
    write_line(run, " ");
    if (state.bad_address_count != 0) {
        write_line(run,
                   "*!* " + std::to_string(state.bad_address_count) + " possible bad addresses!");
        write_line(run, " ");
    }
    write_line(run, std::string("Statistics follow on next page....") + form_feed);
}

void process_record_line(Run& run) {
    // Fields 0 and 1 are the machine and the BIOS, 2 to 4 are not used, and pair n has its address
    // at 5 + 2n and its value at 6 + 2n. The last pair, n = 5, takes 15 and 16, the end of the 17
    // fields read.
    std::array<std::string_view, fields_read> fields = split_record_line(run.line);

    // Every address is converted and noted before anything of the record is written, so
    // a bad address text leaves no part of its record in the report.
    std::array<std::string, address_type_count> display{};
    std::array<bool, address_type_count> flagged{};
    for (std::size_t n = 0; n < address_type_count; ++n) {
        std::string_view address_text = fields[5 + 2 * n];
        // A record with too few fields yields an empty address text, which is no valid number and
        // so ends the run here.
        std::uint32_t value = address_value_or_stop(address_text);
        display[n] = display_form(value);
        flagged[n] = is_possible_bad_address(value);
        note_address(run.stats, address_type(n), address_text, value);
    }

    std::string& text = run.text;
    text.assign("Machine:  ").append(fields[0]);
    note_value(run.stats, FieldType::machine, fields[0]);
    write_line(run, text);
    text.assign("BIOS:  ").append(fields[1]);
    note_value(run.stats, FieldType::bios, fields[1]);
    write_line(run, text);
    for (std::size_t n = 0; n < address_type_count; ++n) {
        std::string_view value_text = fields[6 + 2 * n];
        text.assign(pair_labels[n]);
        if (flagged[n]) {
            text += '*';
            ++run.state.bad_address_count;
            run.console.beep();
        }
        text.append(display[n]).append(" --> ").append(value_text);
        // The statistics get the whole field, not the composed line. Label, address and arrow take
        // 18 + 9 + 5 = 32 characters, so the report shows at most 223 of a value, or 222 after an
        // asterisk, while the longer value is still counted.
        note_value(run.stats, address_type(n), value_text);
        write_line(run, text);
    }
    write_line(run, " ");
}

void translate(Run& run) {
    clear_statistics(run.stats);
    create_location_sets(run.stats);

    show_banner(run.console);
    run.console.flush();

    // Opened before the report is created, so a run without a database stops before it touches any
    // report file.
    auto database = host::StreamReader::open(run.options.directory, database_name);
    if (!database) {
        fatal_stop("Unable to open QUARVEL.DBA for input!");
    }
    run.database = std::move(database).value();
    auto report = host::StreamWriter::create_replacing(run.options.directory, report_name,
                                                       partial_report_name);
    if (!report) {
        fatal_stop("Unable to open QUARVELS.TXT for output!");
    }
    run.report = std::move(report).value();
    run.state = RunState{};
    show_progress_label(run.console, run.progress);
    run.console.flush();

    RunState& state = run.state;
    run.line.reserve(line_max);
    while (more_lines(*run.database)) {
        // The blank lines that head a page wait until another line is known to exist, so a
        // database that ends on a full page starts no empty one.
        if (state.records_on_page == 0) {
            for (int i = 0; i < 3; ++i) {
                write_line(run, " ");
            }
        }
        // The counters move before the read, so a failed read is reported under the number of the
        // line that was attempted.
        ++state.records_on_page;
        ++state.signature_number;
        state.count_text = std::to_string(state.signature_number);
        show_progress(run.console, run.progress, state.count_text, now_ms());
        ++run.line_number;
        LineRead read = read_line(*run.database, run.line);
        // more_lines has just promised a line that does not begin with 1Ah, so nothing read here
        // means that reading failed.
        if (read == LineRead::none) {
            fatal_stop("Error reading line number " + state.count_text + " from " + database_name +
                       "!");
        }
        if (read == LineRead::too_long) {
            fatal_stop("Line number " + std::to_string(run.line_number) + " of " + database_name +
                       " is longer than " + std::to_string(line_max) + " characters!");
        }
        if (is_totals_line(run.line)) {
            process_totals_line(run);
        } else {
            process_record_line(run);
        }
        // The totals line fills a place on the page like a record. With seven lines the footer
        // follows the sixth, and the seventh stands on a page without one.
        if (state.records_on_page == records_per_page) {
            write_line(run, "Page " + std::to_string(state.page_number) + form_feed);
            ++state.page_number;
            state.records_on_page = 0;
        }
    }
    // A stop from here on, as when the statistics cannot be written, must not be blamed on the
    // last database line.
    run.line_number = 0;
    finish_progress(run.console, run.progress);

    write_line(run, " ");
    write_statistics(run.stats, *run.report);

    run.database->close();
    // Has to succeed before the run is announced as complete, since output still held back can
    // fail here.
    if (!run.report->finish()) {
        fatal_stop("Error writing to QUARVELS.TXT!");  // the last part could not be written
    }
    show_run_complete(run.console, state.count_text, state.bad_address_count);
    run.console.flush();
}

}  // namespace

int run_translation(const RunOptions& options, host::PlainConsole& console,
                    host::PlainConsole& errors) {
    Run run{options, console};
    try {
        translate(run);
        return exit_complete;
    } catch (const FatalStop& stop) {
        // Brings the console up to the number really reached, which the progress interval may have
        // held back, before the message appears below it.
        finish_progress(console, run.progress);
        show_fatal_message(console, stop.message);
        console.beep();
        console.flush();
        // The whole message, and the line it belongs to, where a script or a log sees it.
        std::string where = "talvor: ";
        if (run.line_number != 0) {
            where += std::string(database_name) + " line " + std::to_string(run.line_number) + ": ";
        }
        errors.write_line(where + stop.message);
        errors.flush();
        // What was written stays in the partial report; failures to close are of no
        // concern now.
        if (run.database) {
            run.database->close();
        }
        if (run.report) {
            // Closed, not finished, so the incomplete report does not take the place of an older
            // one.
            static_cast<void>(run.report->close());
        }
        return exit_fatal_stop;
    }
}

int run_translation(const RunOptions& options, host::PlainConsole& console) {
    host::PlainConsole dropped = host::PlainConsole::in_memory(false);
    return run_translation(options, console, dropped);
}

}  // namespace talvor
