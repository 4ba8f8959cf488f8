/*
 * Shortens a text to the report's line limit, writes it with its line end, and turns a failed
 * write into a fatal stop.
 */
#include "talvor/report.h"

#include <algorithm>

#include "talvor/fatal_stop.h"

namespace talvor {

namespace {

constexpr const char* write_failed = "Error writing to QUARVELS.TXT!";

bool put_line(host::StreamWriter& out, std::string_view text) {
    // The limit counts the text alone; with CR LF a full line takes 257 bytes.
    text = text.substr(0, std::min(text.size(), report_line_max));
    return out.write(text) && out.write("\r\n");
}

}  // namespace

void write_report_line(host::StreamWriter& out, std::string_view text) {
    if (!put_line(out, text)) {
        fatal_stop(write_failed);
    }
}

void write_report_line_now(host::StreamWriter& out, std::string_view text,
                           const char* failure_message) {
    if (!put_line(out, text) || !out.flush()) {
        fatal_stop(failure_message);
    }
}

}  // namespace talvor
