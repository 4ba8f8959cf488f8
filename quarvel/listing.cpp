#include "quarvel/listing.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "console/format.h"
#include "console/popup_menu.h"
#include "records/signature_db.h"

namespace quarvel {

namespace {

// The tabs are sent as they are: the printer's tab stops place the date, time and page.
constexpr const char* header_format =
    "          Quarvel Project - Database Listing - \t%d %s, %4d%s\t%1d%1d:%1d%1d\t\t\tPage "
    "%2d\n\n";
constexpr int separator_indent = 10;
constexpr int separator_length = 101;
constexpr char separator_char = '\xC4';  // CP437 horizontal line
constexpr char form_feed = '\x0C';
constexpr int first_record_row = 1;
constexpr int last_record_row = 11;

struct RowItem {
    std::string_view text;
    int col = 0;
};

}  // namespace

MonthName month_name(int month) {
    static constexpr std::array<MonthName, 12> months{{
        {"January", "  "},
        {"February", " "},
        {"March", "    "},
        {"April", "    "},
        {"May", "      "},
        {"June", "     "},
        {"July", "     "},
        {"August", "   "},
        {"September", ""},
        {"October", "  "},
        {"November", " "},
        {"December", " "},
    }};
    if (month < 1 || month > 12) {
        return {"", "         "};
    }
    return months[static_cast<std::size_t>(month - 1)];
}

std::string page_header_text(const host::LocalTime& now, int page) {
    MonthName month = month_name(now.month);
    std::string text = console::format_text(
        header_format, {now.day, month.name, now.year, month.filler, now.hour / 10, now.hour % 10,
                        now.minute / 10, now.minute % 10, page});
    text.append(separator_indent, ' ');
    text.append(separator_length, separator_char);
    text += '\n';
    return text;
}

std::string layout_row_text(const CurrentLayout& layout, const ScreenValues& values, int row) {
    std::vector<RowItem> items;
    for (const LayoutField& field : layout.fields) {
        if (field.row != row) {
            continue;
        }
        // A field without a value prints nothing; its length does not cut the value.
        if (const std::string* value = values.find(field.name)) {
            items.push_back(RowItem{*value, field.col});
        }
    }
    for (const TextField& text : layout.texts) {
        if (text.row == row) {
            items.push_back(RowItem{text.text, text.col});
        }
    }
    // Stable, so items at one column keep their order (fields before texts) and the later
    // one wins.
    std::stable_sort(items.begin(), items.end(),
                     [](const RowItem& a, const RowItem& b) { return a.col < b.col; });

    std::string line;
    for (const RowItem& item : items) {
        // A negative column cannot come from a sound layout; it prints from the left edge.
        std::size_t col = static_cast<std::size_t>(std::max(item.col, 0));
        if (line.size() > col) {
            line.resize(col);
        } else if (!item.text.empty()) {
            // Blanks only lead up to something printed: an empty value leaves no trailing
            // blanks, and a later item pads from wherever the line ends.
            line.append(col - line.size(), ' ');
        }
        line.append(item.text);
    }
    return line;
}

std::string layout_row_text(const Quarvel& app, int row) {
    return layout_row_text(app.layout, app.values, row);
}

void print_page_header(Quarvel& app) {
    app.console.write(page_header_text(app.console.date_time(), app.listing.page));
}

void start_listing(Quarvel& app) {
    app.listing = ListingState{};
    app.listing.page = 1;
    print_page_header(app);
    app.listing.count = 0;
    app.listing.page = 2;
}

void print_record(Quarvel& app) {
    for (int row = first_record_row; row <= last_record_row; ++row) {
        app.console.write(layout_row_text(app, row));
        app.console.write("\n");
    }
}

void count_record(Quarvel& app) {
    const int count = app.listing.count + 1;
    app.listing.count = count;
    if (count < app.count_max) {
        return;
    }
    // The page is full: the next page's header goes out now, before it is known whether
    // another record follows.
    app.console.write(std::string_view(&form_feed, 1));
    print_page_header(app);
    app.listing.count = 0;
    app.listing.page += 1;
}

void print_listing(Quarvel& app) {
    console::Console& con = app.console;
    app.values.clear();
    con.select_printer();
    load_layout(app.layouts, "screen2", app.layout);
    start_listing(app);
    console::show_status(con, "Printing...");
    con.host().flush(true);  // the status shows while a slow printer command takes the output

    for (const records::RecordView record : app.database.records) {
        for (const records::SignatureField& field : records::signature_fields) {
            app.values.set(field.name, std::string(record.*field.view));
        }
        print_record(app);
        count_record(app);
    }

    con.write(std::string_view(&form_feed, 1));
    con.flush_channel();
    con.select_screen();
}

}  // namespace quarvel
