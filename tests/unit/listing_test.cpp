/*
 * Checks the printed database listing from its smallest parts up to whole runs. The first half
 * feeds tables of cases to the text builders for the padded month name, the page header and one
 * layout row. The second half starts the program in a temporary directory with a headless console,
 * prints to a file or a command, and parses the stream back into pages and record keys. Failing
 * printers are answered by keys queued beforehand, so a test must push them before it starts the
 * listing. The Listing fixture ties directory, console and program state together for these runs.
 */
#include "quarvel/listing.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/fatal.h"
#include "console/popup_menu.h"
#include "quarvel/main_menu.h"
#include "support/case_name.h"
#include "support/headless_rig.h"
#include "support/numbered_records.h"

namespace {

using test_support::HeadlessRig;
using test_support::TempDir;

// 10 blanks, 101 line characters and a line feed, 112 characters in all. In the printer file the
// line ends in CR LF instead, so a search there has to leave out the last character.
const std::string separator = std::string(10, ' ') + std::string(101, '\xC4') + "\n";

// --- Month names ------------------------------------------------------------------------

struct MonthCase {
    int month;
    const char* name;
    const char* filler;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing case would be dumped as raw bytes.
void PrintTo(const MonthCase& c, std::ostream* out) {
    *out << c.name;
}

class MonthName : public testing::TestWithParam<MonthCase> {};

// The filler makes up the width of the longest name, September with 9 letters, so May gets 6
// blanks. The size check also catches a miscounted filler in the table itself.
TEST_P(MonthName, NameAndFillerMakeNineCharacters) {
    quarvel::MonthName month = quarvel::month_name(GetParam().month);
    EXPECT_EQ(month.name, GetParam().name);
    EXPECT_EQ(month.filler, GetParam().filler);
    EXPECT_EQ(month.name.size() + month.filler.size(), 9u);
}

INSTANTIATE_TEST_SUITE_P(
    Months, MonthName,
    testing::Values(MonthCase{1, "January", "  "}, MonthCase{2, "February", " "},
                    MonthCase{3, "March", "    "}, MonthCase{4, "April", "    "},
                    MonthCase{5, "May", "      "}, MonthCase{6, "June", "     "},
                    MonthCase{7, "July", "     "}, MonthCase{8, "August", "   "},
                    MonthCase{9, "September", ""}, MonthCase{10, "October", "  "},
                    MonthCase{11, "November", " "}, MonthCase{12, "December", " "}),
    test_support::CaseName());

// --- Page header ------------------------------------------------------------------------

struct HeaderCase {
    const char* what;
    host::LocalTime now;
    int page;
    const char* line;  // the first header line, without its line end
};

void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.what;
}

class PageHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(PageHeader, DatedTitleLineEmptyLineAndSeparator) {
    const HeaderCase& c = GetParam();
    EXPECT_EQ(quarvel::page_header_text(c.now, c.page), std::string(c.line) + "\n\n" + separator);
}

host::LocalTime at(int year, int month, int day, int hour, int minute) {
    host::LocalTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    // No expected line contains 42, so a header that printed the seconds would fail.
    t.second = 42;
    return t;
}

// This has to be a macro and not a constant, because the cases rely on the compiler joining
// adjacent string literals.
#define TITLE "          Quarvel Project - Database Listing - \t"

// The filler stands after the year, so "May, 1991" with 6 blanks is as wide as "September, 1999".
// The day is not padded, while hours and minutes keep their leading zeros. The page number is
// padded to two places and may grow past them, as 9, 10 and 100 show.
INSTANTIATE_TEST_SUITE_P(Cases, PageHeader,
                         testing::Values(HeaderCase{"May1991At0905", at(1991, 5, 3, 9, 5), 1,
                                                    TITLE "3 May, 1991      \t09:05\t\t\tPage  1"},
                                         HeaderCase{"Page9", at(1991, 5, 3, 9, 5), 9,
                                                    TITLE "3 May, 1991      \t09:05\t\t\tPage  9"},
                                         HeaderCase{"Page10", at(1991, 5, 3, 9, 5), 10,
                                                    TITLE "3 May, 1991      \t09:05\t\t\tPage 10"},
                                         HeaderCase{"Page100", at(1991, 5, 3, 9, 5), 100,
                                                    TITLE "3 May, 1991      \t09:05\t\t\tPage 100"},
                                         HeaderCase{"SeptemberNoFiller", at(1999, 9, 30, 14, 7), 2,
                                                    TITLE "30 September, 1999\t14:07\t\t\tPage  2"},
                                         HeaderCase{"Midnight", at(2000, 1, 1, 0, 0), 1,
                                                    TITLE "1 January, 2000  \t00:00\t\t\tPage  1"},
                                         HeaderCase{"LastMinute", at(2026, 12, 31, 23, 59), 3,
                                                    TITLE
                                                    "31 December, 2026 \t23:59\t\t\tPage  3"}),
                         test_support::CaseName());

#undef TITLE

// --- Layout rows --------------------------------------------------------------------------

struct Item {
    bool is_field;
    int row;
    int col;
    const char* text;  // field: its name; text: its text
};

struct RowCase {
    const char* what;
    // Fields and texts go into two separate tables of the layout, so this order survives among the
    // fields and among the texts, but not between the two kinds.
    std::vector<Item> items;  // in table order
    std::vector<std::pair<const char*, const char*>> values;
    // Items on other rows must not show up in this one, and a row without items gives an empty
    // string.
    int row;
    const char* expected;
};

void PrintTo(const RowCase& c, std::ostream* out) {
    *out << c.what;
}

class LayoutRowText : public testing::TestWithParam<RowCase> {};

TEST_P(LayoutRowText, BuildsTheRowFromItsItems) {
    const RowCase& c = GetParam();
    quarvel::CurrentLayout layout;
    for (const Item& item : c.items) {
        if (item.is_field) {
            // The declared length is 3 for fields and texts alike, shorter than many of the
            // strings used. The cases thus show that a longer string is limited by the column of
            // the next item and not by its length.
            layout.fields.push_back(quarvel::LayoutField{item.text, "str", item.row, item.col, 3});
        } else {
            layout.texts.push_back(quarvel::TextField{item.row, item.col, 3, item.text});
        }
    }
    quarvel::ScreenValues values;
    for (const auto& [name, text] : c.values) {
        values.set(name, text);
    }
    EXPECT_EQ(quarvel::layout_row_text(layout, values, c.row), c.expected);
}

// These fill is_field, so an item in the table below reads as kind, row, column and text.
constexpr bool F = true;   // a field
constexpr bool T = false;  // a fixed text

// Items are placed by column, and each cuts what stands before it at its own column. "Signature:"
// from column 0 is cut to "Signat" by K1 at column 6, and "ure:" does not reappear behind it. An
// empty value also cuts, "Label:" to "Lab" at column 3, but adds no blanks. At equal columns a
// text goes after a field and a later field after an earlier one. The last item has no limit: 36
// characters from column 120 reach column 155.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutRowText,
    testing::Values(
        RowCase{"NothingOnTheRow", {{T, 2, 0, "elsewhere"}}, {}, 1, ""},
        RowCase{"TextAtItsColumn", {{T, 1, 10, "Signature:"}}, {}, 1, "          Signature:"},
        RowCase{"FieldLengthDoesNotCutTheValue",
                {{F, 1, 2, "pc"}},
                {{"pc", "a value far longer than three"}},
                1,
                "  a value far longer than three"},
        RowCase{"ValueCutAtTheNextItemsColumn",
                {{F, 1, 0, "pc"}, {T, 1, 5, "|next"}},
                {{"pc", "ABCDEFGHIJ"}},
                1,
                "ABCDE|next"},
        RowCase{"LaterItemOverwritesTheTail",
                {{T, 1, 0, "Signature:"}, {F, 1, 6, "bios_sig_file"}},
                {{"bios_sig_file", "K1"}},
                1,
                "SignatK1"},
        RowCase{
            "ItemEndingExactlyAtTheNextColumn", {{T, 1, 0, "ABC"}, {T, 1, 3, "D"}}, {}, 1, "ABCD"},
        RowCase{"SortedByColumnNotTableOrder",
                {{T, 1, 20, "third"}, {T, 1, 0, "first"}, {F, 1, 10, "model"}},
                {{"model", "second"}},
                1,
                "first     second    third"},
        RowCase{"SameColumnTextAfterField",
                {{T, 1, 4, "TXT"}, {F, 1, 4, "model"}},
                {{"model", "VALUE"}},
                1,
                "    TXT"},
        RowCase{"SameColumnLaterFieldWins",
                {{F, 1, 4, "model"}, {F, 1, 4, "date"}},
                {{"model", "FIRST"}, {"date", "2nd"}},
                1,
                "    2nd"},
        RowCase{"FieldWithoutValuePrintsNothing",
                {{F, 1, 0, "data_source"}, {T, 1, 8, "text"}},
                {},
                1,
                "        text"},
        RowCase{"EmptyValueLeavesNoTrailingBlanks",
                {{T, 1, 10, "Compatibility"},
                 {F, 1, 26, "addr_compatibility"},
                 {F, 1, 35, "compatibility"}},
                {{"addr_compatibility", ""}, {"compatibility", ""}},
                1,
                "          Compatibility"},
        RowCase{"EmptyValueThenALaterItem",
                {{F, 1, 2, "model"}, {T, 1, 6, "x"}},
                {{"model", ""}},
                1,
                "      x"},
        RowCase{"EmptyValueStillCutsAnEarlierItem",
                {{T, 1, 0, "Label:"}, {F, 1, 3, "model"}},
                {{"model", ""}},
                1,
                "Lab"},
        RowCase{"LastItemPrintedWholeBeyondColumn131",
                {{T, 1, 0, "A"}, {F, 1, 120, "source"}},
                {{"source", "0123456789abcdefghijklmnopqrstuvwxyz"}},
                1,
                "A                                                                         "
                "                                              "
                "0123456789abcdefghijklmnopqrstuvwxyz"}),
    test_support::CaseName());

// --- The listing in-process, on a printer that is a file or a failing command -----------

// QUARVEL started up in a directory of its own, with the printer named in the settings.
struct Listing {
    // The second layout can be replaced, so that a test can print rows of its own design.
    explicit Listing(const std::string& printer, int records = 3,
                     const std::string& screen2 = test_support::shipped_data_file("quarvel2.scr"))
        : rig(settings(printer)), app(rig.console) {
        // The fallback directory does not exist, so a file absent from dir cannot be picked up
        // from an installed copy.
        setenv("QUARVEL_DATA_DIR", "/nonexistent-quarvel-data", 1);
        dir.write("quarvel1.scr", test_support::shipped_data_file("quarvel1.scr"));
        dir.write("quarvel2.scr", screen2);
        dir.write("quarvel.dba", test_support::numbered_database(records));
        // This comes last, since the layouts and the database have to be in the directory before
        // the start-up reads them.
        quarvel::start_up(app);
    }
    ~Listing() { unsetenv("QUARVEL_DATA_DIR"); }

    // Static because it is called in the initializer list, before rig exists.
    static host::HostSettings settings(const std::string& printer) {
        host::HostSettings s;
        s.printer = printer;
        return s;
    }
    // Row 24 is the status line, just below the main window in rows 0 to 23.
    std::string status_text() const { return rig.row_text(24); }

    // The order of these members matters. They are built from top to bottom, and app takes the
    // console of rig. They are destroyed in reverse, so the directory outlives the program state
    // that works in it.
    TempDir dir;
    HeadlessRig rig;
    quarvel::Quarvel app;
};

// The page numbers of the headers in a printed stream, and the records' first rows.
struct Pages {
    // This and keys grow together, one entry for each header, so keys[i] belongs to the page
    // numbered numbers[i].
    std::vector<int> numbers;
    std::vector<std::vector<std::string>> keys;  // per page, the K... of each record
    int form_feeds = 0;
};

// Splits the stream at line feeds and sorts each line by a phrase found in it. A header opens a
// page and a signature row adds its key to the page opened last. A header must therefore come
// before the first record, as back() on an empty vector is undefined.
Pages read_pages(const std::string& stream) {
    Pages pages;
    std::istringstream lines(stream);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // A form feed ends a page without a line end of its own, so it stands in front of the next
        // header or alone at the end of the stream. It is taken off before the line is sorted.
        while (!line.empty() && line.front() == '\f') {
            ++pages.form_feeds;
            line.erase(0, 1);
        }
        if (line.find("Quarvel Project - Database Listing") != std::string::npos) {
            // The 5 skips "Page ", and stoi passes over the padding blank, so "Page  2" gives 2.
            pages.numbers.push_back(std::stoi(line.substr(line.rfind("Page ") + 5)));
            pages.keys.emplace_back();
        } else if (line.find("Signature: ") != std::string::npos) {
            // The 11 skips the label. The key runs to the next blank or, if there is none, to the
            // end of the line.
            std::string key = line.substr(line.find("Signature: ") + 11);
            pages.keys.back().push_back(key.substr(0, key.find(' ')));
        }
    }
    return pages;
}

TEST(ListingRun, RecordsPerPageAreReadAtEveryListingAndPagesStartAtOneEachTime) {
    Listing listing("printer.out", 6);
    quarvel::print_listing(listing.app);
    // The first run put all 6 records on one page. With 5 to a page the same records need two, and
    // K6 stands alone on the second.
    listing.app.count_max = 5;
    quarvel::print_listing(listing.app);
    std::string stream = listing.dir.read("printer.out");  // the printer file is appended to
    Pages pages = read_pages(stream);
    // One page comes from the first run and two from the second. If the page counter carried over,
    // those two would be 2 and 3.
    EXPECT_EQ(pages.numbers, (std::vector<int>{1, 1, 2}));
    ASSERT_EQ(pages.keys.size(), 3u);
    EXPECT_EQ(pages.keys[0], (std::vector<std::string>{"K1", "K2", "K3", "K4", "K5", "K6"}));
    EXPECT_EQ(pages.keys[1], (std::vector<std::string>{"K1", "K2", "K3", "K4", "K5"}));
    EXPECT_EQ(pages.keys[2], (std::vector<std::string>{"K6"}));
    EXPECT_EQ(pages.form_feeds, 1 + 2);
    EXPECT_EQ(stream.back(), '\f');
    // page is already one past the last page printed, and count stands at the single record on
    // that page.
    EXPECT_EQ(listing.app.listing.page, 3);  // the state keeps its last values
    EXPECT_EQ(listing.app.listing.count, 1);
}

TEST(ListingRun, ShowsPrintingLeavesTheMainWindowAndReturnsToTheScreen) {
    Listing listing("printer.out");
    console::show_status(listing.rig.console, "before");
    host::VideoMemory before = listing.rig.video();
    quarvel::print_listing(listing.app);
    // 11 characters and 69 blanks fill all 80 columns, so nothing of the earlier status text may
    // remain.
    EXPECT_EQ(listing.status_text(), "Printing..." + std::string(69, ' '));
    // Row 24 is left out of the comparison, because the status text is meant to change.
    for (int r = 0; r < 24; ++r) {
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(listing.rig.video().at(r, c), before.at(r, c)) << r << "," << c;
        }
    }
    EXPECT_EQ(listing.rig.console.channel(), console::Channel::screen);
    EXPECT_EQ(listing.rig.keys.keys_read, 0);  // no key is looked at
}

TEST(ListingRun, EmptiesTheValueTableFirst) {
    // A field that is none of the record fields prints nothing, even when the menu had set it.
    Listing listing("printer.out", 1,
                    "field(data_source,str,1,0,20)\r\ntxtfield(1,30,3,\"end\")\r\n");
    listing.app.values.set("data_source", "your BIOS ROM");
    quarvel::print_listing(listing.app);
    std::string stream = listing.dir.read("printer.out");
    // Skipping the 111 characters of the separator and its CR LF leads to row 1 of the layout. 30
    // blanks, "end" and CR LF make up the 35 characters compared.
    std::string record = stream.substr(stream.find(separator.substr(0, 111)) + 113);
    EXPECT_EQ(record.substr(0, 35), std::string(30, ' ') + "end\r\n");
    // The value set by hand must be gone from the table, not merely left out of the print.
    EXPECT_EQ(listing.app.values.find("data_source"), nullptr);
    EXPECT_NE(listing.app.values.find("crc"), nullptr);  // the last record's values stay
}

// --- Printer failures -----------------------------------------------------------------------

struct FailureCase {
    const char* what;
    const char* printer;
    const char* device_text;  // part of what the prompt shows
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.what;
}

class PrinterFailure : public testing::TestWithParam<FailureCase> {
  protected:
    // Looks at one screen row at a time, so a text that wraps onto the next row is not found.
    static bool shows(const host::VideoMemory& screen, const std::string& text) {
        for (int r = 0; r < host::screen_rows; ++r) {
            std::string row;
            for (int c = 0; c < host::screen_cols; ++c) {
                row += static_cast<char>(screen.at(r, c).ch);
            }
            if (row.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
};

TEST_P(PrinterFailure, PromptsAndIgnoreReturnsWithTheScreenAsItWas) {
    Listing listing(GetParam().printer);
    // x is refused, r makes the printer fail again and brings the prompt back, and i gives up.
    // Each of the three reads therefore has to find the prompt and the reason on the screen.
    listing.rig.keys.push_text("xri");
    // Taken before the prompt opens, so the comparison at the end shows that what lay under it was
    // restored.
    host::VideoMemory before = listing.rig.video();
    quarvel::print_listing(listing.app);
    ASSERT_EQ(listing.rig.keys.screens_at_reads.size(), 3u);  // x beeps, r tries again
    EXPECT_EQ(listing.rig.keys.beeps, 1);
    for (const host::VideoMemory& shown : listing.rig.keys.screens_at_reads) {
        EXPECT_TRUE(shows(shown, "Retry, Cancel or Ignore (r/c/i): "));
        EXPECT_TRUE(shows(shown, GetParam().device_text));
    }
    for (int r = 0; r < 24; ++r) {
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(listing.rig.video().at(r, c), before.at(r, c)) << r << "," << c;
        }
    }
    EXPECT_EQ(listing.rig.console.current_window_number(), quarvel::main_window_number);
    EXPECT_EQ(listing.rig.console.channel(), console::Channel::screen);
}

TEST_P(PrinterFailure, CancelEndsThroughTheFatalReport) {
    Listing listing(GetParam().printer);
    // The prompt shows its letters in lower case, but the capital is accepted too.
    listing.rig.keys.push_text("C");
    try {
        quarvel::print_listing(listing.app);
        // FAIL records the failure and returns from the test. Cancel has to leave print_listing
        // through the exception, so this line must not be reached.
        FAIL() << "the listing returned after Cancel";
    } catch (const console::FatalError& error) {
        std::string report = console::fatal_report_text("quarvel", error);
        EXPECT_NE(report.find(GetParam().device_text), std::string::npos) << report;
        EXPECT_NE(report.find("(while printing)"), std::string::npos) << report;
    }
}

// A printer name that starts with | is run as a shell command, and other names are opened as
// files. The missing directory and "." fail when opened, while /dev/full accepts the open and
// refuses the data. "|true" exits with status 0 and still counts as a failure, because it did not
// read the listing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterFailure,
    testing::Values(
        FailureCase{"CommandEndsWithAnError", "|exit 3", "the command ended with status 3"},
        FailureCase{"CommandEndsAtOnceTakingNothing", "|true",
                    "the command ended without reading all its input"},
        FailureCase{"CommandNotFound", "|nolp", "nolp: not found"},
        FailureCase{"FileInAMissingDirectory", "no-such-dir/printer.out", "No such file"},
        FailureCase{"Directory", ".", "Is a directory"},
        FailureCase{"DeviceFull", "/dev/full", "No space left on device"}),
    test_support::CaseName());

TEST(ListingRun, AnIgnoredListingLeavesNothingBehindAndTheNextOneIsWhole) {
    Listing listing("spool/printer.out", 2);
    listing.rig.keys.push_text("ri");  // the retry fails the same way; ignore drops the output
    quarvel::print_listing(listing.app);
    std::filesystem::path spool = listing.dir.path() / "spool";
    // Neither the attempts nor Ignore may create the missing directory.
    ASSERT_FALSE(std::filesystem::exists(spool));
    ASSERT_TRUE(std::filesystem::create_directory(spool));
    // Both queued keys are used up, so this run has to succeed without a prompt. If output had
    // been kept from the ignored run, the file would hold page 1 twice.
    quarvel::print_listing(listing.app);
    Pages pages = read_pages(listing.dir.read("spool/printer.out"));
    EXPECT_EQ(pages.numbers, (std::vector<int>{1}));
    ASSERT_EQ(pages.keys.size(), 1u);
    EXPECT_EQ(pages.keys[0], (std::vector<std::string>{"K1", "K2"}));
    EXPECT_EQ(pages.form_feeds, 1);
}

}  // namespace
