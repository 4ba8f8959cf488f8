/*
 * Takes the database apart in two steps: from a buffered stream into lines, then from a record
 * line into quoted fields. A caller asks more_lines before each read_line, and sends a line to
 * split_record_line only when is_totals_line says no. Between calls only the reader's position is
 * kept. The fields are views, so the line must stay unchanged while they are in use.
 */
#include "talvor/database_lines.h"

#include <algorithm>

namespace talvor {

namespace {

constexpr char end_of_file_mark = '\x1a';

}  // namespace

bool more_lines(host::StreamReader& in) {
    std::string_view next = in.available();
    if (next.empty()) {
        return in.failed();
    }
    return next.front() != end_of_file_mark;
}

LineRead read_line(host::StreamReader& in, std::string& line) {
    line.clear();
    bool ended = false;
    std::size_t length = 0;          // the line's characters, also those not kept
    std::size_t trailing_marks = 0;  // the 1Ah characters it ends with so far
    for (;;) {
        std::string_view chunk = in.available();
        if (chunk.empty()) {
            if (in.failed()) {
                return LineRead::none;
            }
            break;  // the physical end of the file
        }
        std::size_t end = chunk.find_first_of("\r\n");
        std::size_t content = end == std::string_view::npos ? chunk.size() : end;
        if (line.size() < line_max) {
            line.append(chunk.substr(0, std::min(content, line_max - line.size())));
        }
        length += content;
        std::size_t last_other = chunk.substr(0, content).find_last_not_of(end_of_file_mark);
        // The run of marks may cross buffer loads: "ab" and one 1Ah give 3 - 1 - 1 = 1, and a next
        // load of two 1Ah adds 2, making 3.
        trailing_marks = last_other == std::string_view::npos ? trailing_marks + content
                                                              : content - last_other - 1;
        if (end == std::string_view::npos) {
            in.consume(chunk.size());
            continue;
        }
        bool cr = chunk[end] == '\r';
        in.consume(end + 1);
        ended = true;
        if (cr) {
            // An LF right after the CR belongs to the same line end, also when it comes
            // with the next buffer load.
            std::string_view next = in.available();
            if (!next.empty() && next.front() == '\n') {
                in.consume(1);
            }
        }
        break;
    }
    // Only an unended last line gets here with marks to drop, so 1024 characters and one 1Ah count
    // as 1025 - 1 = 1024 and still fit.
    if (!ended) {
        length -= trailing_marks;
        while (!line.empty() && line.back() == end_of_file_mark) {
            line.pop_back();
        }
        if (line.empty()) {
            return LineRead::none;
        }
    }
    // The cut leaves `length` alone, so a line over the limit is too long even with an early 00h.
    if (std::size_t nul = line.find('\0'); nul != std::string::npos) {
        line.resize(nul);
    }
    return length > line_max ? LineRead::too_long : LineRead::line;
}

bool is_totals_line(std::string_view line) {
    return line.starts_with("bios_count(");
}

std::array<std::string_view, fields_read> split_record_line(std::string_view line) {
    std::array<std::string_view, fields_read> fields{};
    std::size_t first_quote = line.find('"');
    std::string_view rest =
        first_quote == std::string_view::npos ? std::string_view{} : line.substr(first_quote + 1);
    for (std::string_view& field : fields) {
        std::size_t quote = rest.find('"');
        if (quote == std::string_view::npos) {
            field = rest;
            rest = {};
        } else {
            field = rest.substr(0, quote);
            // With A","B" left, the quote is at 1 and four characters go, leaving B". There 1 + 3
            // passes the end, and the minimum keeps remove_prefix within its bounds.
            rest.remove_prefix(std::min(quote + 3, rest.size()));
        }
        field = field.substr(0, std::min(field.size(), field_max));
    }
    return fields;
}

}  // namespace talvor
