// Menu item 4: the database listing on the printer. Every record is printed as the rows of
// layout screen2 filled with its values, seven (or five) records to a dated page.
#pragma once

#include <string>
#include <string_view>

#include "host/clock.h"
#include "quarvel/app.h"

namespace quarvel {

struct MonthName {
    std::string_view name;    // "January" .. "December"
    std::string_view filler;  // blanks that bring the name to 9 characters
};

// The name and filler of month 1-12. Any other month gives an empty name and nine blanks,
// so the header keeps its width.
MonthName month_name(int month);

// The page header as sent to the printer before line-end conversion: the dated title line
// with its tabs and the empty line after it, then the separator line.
std::string page_header_text(const host::LocalTime& now, int page);

// The printed text of one layout row: the values of the row's fields and the row's fixed
// texts, each from its column, later items overwriting the tails of earlier ones. The
// line never ends in padding blanks.
std::string layout_row_text(const CurrentLayout& layout, const ScreenValues& values, int row);
std::string layout_row_text(const Quarvel& app, int row);

// Resets the page state and prints the header of page 1.
void start_listing(Quarvel& app);
// Prints the header and separator of the page the page state names, dated now.
void print_page_header(Quarvel& app);
// Prints rows 1 to 11 of the current layout with the current screen values.
void print_record(Quarvel& app);
// Counts one printed record; when the page is full, breaks the page and prints the next
// page's header at once.
void count_record(Quarvel& app);

// Prints every record of the database in database order, then returns to the screen.
void print_listing(Quarvel& app);

}  // namespace quarvel
