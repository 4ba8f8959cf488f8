/*
 * Checks how screen layout text becomes a CurrentLayout, how layouts move in and out of a
 * LayoutStore, and that the shipped layout files fit the places they are drawn in. Text goes
 * through read_layout, which either fills the layout or gives an error with file name and line;
 * store_layout then files the entries under a screen name and load_layout brings them back.
 * Passing a window size to read_layout adds stricter limits to the screen's own. The last test
 * runs the same path through start_up, where a bad layout arrives as a console::FatalError.
 */
#include "quarvel/layout.h"

#include <gtest/gtest.h>

#include <string>

#include "console/fatal.h"
#include "quarvel/app.h"
#include "quarvel/main_menu.h"
#include "quarvel/screen_values.h"
#include "support/headless_rig.h"
#include "support/scoped_environment.h"
#include "support/work_dir.h"

namespace {

using quarvel::CurrentLayout;
using quarvel::LayoutStore;

// Shortcut for text that should be valid. ADD_FAILURE is used because ASSERT_ macros need a
// function returning void, so after a failed read the test is marked failed but still carries on
// with whatever the layout holds.
CurrentLayout read_ok(std::string_view text) {
    CurrentLayout layout;
    auto result = quarvel::read_layout(text, "test.scr", layout);
    if (!result) {
        ADD_FAILURE() << result.error().message;
    }
    return layout;
}

TEST(ScreenValues, SettingTwiceKeepsOneEntryWithTheSecondText) {
    quarvel::ScreenValues values;
    values.set("date", "one");
    values.set("crc", "x");
    values.set("date", "two");
    // Three calls to set with two distinct names leave two entries, in the order crc, date.
    ASSERT_EQ(values.entries.size(), 2u);
    EXPECT_EQ(*values.find("date"), "two");
    EXPECT_EQ(values.entries.back().first, "date");  // re-added at the end
    // A name that was never set gives a null pointer, not an empty text, so callers must test the
    // result before they dereference it.
    EXPECT_EQ(values.find("pc"), nullptr);
    values.clear();
    EXPECT_EQ(values.find("crc"), nullptr);
}

// The input mixes the kinds on purpose: text, field, size, field, text. The store groups them by
// kind, while entries of the same kind keep their order from the file.
TEST(Layouts, StoreMovesFieldsThenTextsThenSizesAndLoadBringsThemBack) {
    CurrentLayout layout = read_ok(
        "txtfield(0,1,3,\"abc\")\r\n"
        "field(date,str,1,2,8)\r\n"
        "windowsize(22,78)\r\n"
        "field(cur_date,str,2,2,8)\r\n"
        "txtfield(3,1,3,\"def\")\r\n");
    LayoutStore store;
    quarvel::store_layout(store, layout, "screen1");
    // Storing empties the source layout, so a caller who still needs it has to load it again.
    EXPECT_TRUE(layout.empty());
    CurrentLayout other = read_ok("field(pc,str,1,0,10)\r\n");
    quarvel::store_layout(store, other, "screen2");
    // Five entries from screen1 and one from screen2. Indexes 0 and 1 are the fields, 2 and 3 the
    // texts, 4 the window size, and 5 the field of screen2.
    ASSERT_EQ(store.entries.size(), 6u);
    EXPECT_TRUE(std::holds_alternative<quarvel::LayoutField>(store.entries[0].entry));
    EXPECT_TRUE(std::holds_alternative<quarvel::LayoutField>(store.entries[1].entry));
    EXPECT_TRUE(std::holds_alternative<quarvel::TextField>(store.entries[2].entry));
    EXPECT_TRUE(std::holds_alternative<quarvel::WindowSize>(store.entries[4].entry));

    quarvel::load_layout(store, "screen1", layout);
    ASSERT_EQ(layout.fields.size(), 2u);
    EXPECT_EQ(layout.fields[0].name, "date");
    EXPECT_EQ(layout.fields[1].name, "cur_date");
    ASSERT_EQ(layout.texts.size(), 2u);
    EXPECT_EQ(layout.texts[1].text, "def");
    ASSERT_EQ(layout.sizes.size(), 1u);
    EXPECT_EQ(layout.sizes[0].cols, 78);

    // Loading replaces the layout's contents instead of adding to them, and leaves the store's
    // entries in place. With one of two fields erased, appending would give 1 + 2 = 3 fields; the
    // expected count is 2.
    layout.fields.erase(layout.fields.begin());  // a hidden field
    quarvel::load_layout(store, "screen1", layout);
    EXPECT_EQ(layout.fields.size(), 2u);  // back again
    quarvel::load_layout(store, "screen2", layout);
    EXPECT_EQ(layout.fields.size(), 1u);
    // The texts of screen1 must not linger after a switch to screen2, which has none.
    EXPECT_TRUE(layout.texts.empty());
}

TEST(Layouts, WrongEntriesAreErrorsWithTheirLine) {
    struct Case {
        std::string text;
        int line;
        std::string expected;
    };
    // The large numbers would look valid if they were cut to fewer bits: 4294967298 is 2^32 + 2
    // and would become 2, and 65614 is 65536 + 78 and would become 78. -32769 is one below the
    // 16-bit minimum. 32767 does fit in 16 bits, so it gets past that check and is refused as a
    // row instead. Arguments in the messages are counted from 1.
    const Case cases[] = {
        {"field(date,str,1,2)\r\n", 1,
         "expected field(name, type, row, column, length), found 4 arguments"},
        {"windowsize(22,78)\r\nfield(\"date\",str,1,2,3)\r\n", 2,
         "expected field(name, type, row, column, length), found a text as argument 1"},
        {"field(date,text,1,2,3)\r\n", 1, "expected the field type int, str or real, found text"},
        {"txtfield(1,2,3,label)\r\n", 1,
         "expected txtfield(row, column, length, \"text\"), found a name as argument 4"},
        {"field(date,str,4294967298,2,3)\r\n", 1,
         "expected field(name, type, row, column, length), found 4294967298 as argument 3, "
         "which is not a 16-bit integer"},
        {"txtfield(1,-32769,3,\"abc\")\r\n", 1,
         "expected txtfield(row, column, length, \"text\"), found -32769 as argument 2, which "
         "is not a 16-bit integer"},
        {"windowsize(22,65614)\r\n", 1,
         "expected windowsize(rows, columns), found 65614 as argument 2, which is not a 16-bit "
         "integer"},
        {"known_bios(\"x\")\r\n", 1,
         "expected a field(...), txtfield(...) or windowsize(...) entry, found known_bios(...)"},
        // Off the 80 by 25 screen: the file and the line, not a failure when it is drawn.
        {"txtfield(1,2,3,\"a\")\r\nfield(date,str,32767,2,3)\r\n", 2,
         "expected a row of 0 to 24 on the 80 by 25 screen, found 32767"},
        {"field(date,str,25,0,3)\r\n", 1,
         "expected a row of 0 to 24 on the 80 by 25 screen, found 25"},
        {"txtfield(-1,0,3,\"a\")\r\n", 1,
         "expected a row of 0 to 24 on the 80 by 25 screen, found -1"},
        {"txtfield(0,80,3,\"a\")\r\n", 1,
         "expected a column of 0 to 79 on the 80 by 25 screen, found 80"},
        {"field(date,str,3,-5,3)\r\n", 1,
         "expected a column of 0 to 79 on the 80 by 25 screen, found -5"},
        {"field(date,str,3,5,-1)\r\n", 1, "expected a length of 0 or more, found -1"},
    };
    for (const Case& c : cases) {
        CurrentLayout layout;
        auto result = quarvel::read_layout(c.text, "quarvel1.scr", layout);
        // This must be an ASSERT, since result.error() is only meaningful when the read failed.
        // The text is printed to show which case was accepted.
        ASSERT_FALSE(result) << c.text;
        EXPECT_EQ(result.error().message,
                  "quarvel1.scr, line " + std::to_string(c.line) + ": " + c.expected);
    }
}

// The corners of the screen are places; a length may run past its edge (the printed
// listing's lines are 132 columns), and windowsize is not a place.
TEST(Layouts, EntriesAnywhereOnTheScreenAreRead) {
    // Only the starting place is checked here because no window size is passed. Field b starts at
    // column 79 and runs to 79 + 52 = 131, and the text runs to 79 + 96 = 175, yet both are read.
    CurrentLayout layout;
    auto result = quarvel::read_layout(
        "field(a,str,0,0,0)\r\nfield(b,str,24,79,52)\r\ntxtfield(24,79,96,\"x\")\r\n"
        "windowsize(30,132)\r\n",
        "quarvel2.scr", layout);
    ASSERT_TRUE(result) << result.error().message;
    EXPECT_EQ(layout.fields.size(), 2u);
    EXPECT_EQ(layout.texts.size(), 1u);
}

// A layout drawn into a window: each field and text inside the window's interior (here the
// main window's, 22 by 78), or an error with the file and the line when it is read, not
// a failure when it is drawn.
struct InsideCase {
    // Becomes the last part of the test's name, so it has to be unique in the suite and made of
    // characters GoogleTest accepts there.
    const char* name;
    std::string text;
    std::string error;  // after "quarvel1.scr, line N: "; empty when it is read
    int line = 1;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const InsideCase& c, std::ostream* out) {
    *out << c.name;
}

class LayoutDrawnInAWindow : public testing::TestWithParam<InsideCase> {};

TEST_P(LayoutDrawnInAWindow, FitsItsInteriorOrNamesTheLine) {
    const InsideCase& c = GetParam();
    CurrentLayout layout;
    // The fourth argument turns on the window check: rows 0 to 21, and column + length no more
    // than 78.
    auto result = quarvel::read_layout(c.text, "quarvel1.scr", layout, quarvel::WindowSize{22, 78});
    if (c.error.empty()) {
        EXPECT_TRUE(result) << result.error().message;
        return;
    }
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message,
              "quarvel1.scr, line " + std::to_string(c.line) + ": " + c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutDrawnInAWindow,
    testing::Values(
        InsideCase{"TheInteriorCorners",
                   "field(a,str,0,0,78)\r\ntxtfield(21,77,1,\"x\")\r\nfield(b,str,21,78,0)\r\n",
                   ""},
        InsideCase{"AFieldOnRow22", "txtfield(0,1,2,\"PC\")\r\nfield(pc,str,22,16,8)\r\n",
                   "expected a row of 0 to 21 inside the window's 22 by 78 interior, found 22", 2},
        InsideCase{"ATextOnRow23", "txtfield(23,73,1,\"%\")\r\n",
                   "expected a row of 0 to 21 inside the window's 22 by 78 interior, found 23"},
        InsideCase{"AFieldTooLong", "field(pc,str,1,16,90)\r\n",
                   "expected column + length of at most 78 inside the window's 22 by 78 "
                   "interior, found 16 + 90"},
        InsideCase{"ATextPastTheRightEdge", "txtfield(5,78,1,\"x\")\r\n",
                   "expected column + length of at most 78 inside the window's 22 by 78 "
                   "interior, found 78 + 1"},
        // Off the screen, the screen's message as for a printed layout.
        InsideCase{"OffTheScreen", "field(pc,str,25,0,1)\r\n",
                   "expected a row of 0 to 24 on the 80 by 25 screen, found 25"},
        // windowsize is no place.
        InsideCase{"AWindowSize", "windowsize(30,132)\r\n", ""}),
    [](const testing::TestParamInfo<InsideCase>& case_info) {
        return std::string(case_info.param.name);
    });

// The shipped record display: a field for every value the program sets, each record field
// on the row below its machine field, all inside the window, the verdict area left free.
TEST(ShippedLayouts, RecordDisplayHoldsEveryValueInPlace) {
    CurrentLayout layout = read_ok(test_support::shipped_data_file("quarvel1.scr"));
    // Returns a pointer into layout.fields, or null when the name is missing. The pointers hold
    // only while that vector is left unchanged, as it is in this test.
    auto field = [&](std::string_view name) -> const quarvel::LayoutField* {
        for (const auto& f : layout.fields) {
            if (f.name == name) {
                return &f;
            }
        }
        return nullptr;
    };
    // Names the display must have a field for. A value added to the display belongs in this list
    // too; note that crc has addr_ and cur_ names but no pct_ one.
    const char* names[] = {"pc",
                           "bios_id",
                           "source",
                           "bios_id_date",
                           "bios_sig_file",
                           "addr_date",
                           "date",
                           "addr_model",
                           "model",
                           "addr_part_number",
                           "part_number",
                           "addr_compatibility",
                           "compatibility",
                           "addr_copyright",
                           "copyright",
                           "addr_oem_revision",
                           "oem_revision",
                           "addr_crc",
                           "crc",
                           "cur_model",
                           "cur_date",
                           "cur_part_number",
                           "cur_compatibility",
                           "cur_copyright",
                           "cur_oem_revision",
                           "cur_crc",
                           "pct_model",
                           "pct_date",
                           "pct_part_number",
                           "pct_compatibility",
                           "pct_copyright",
                           "pct_oem_revision",
                           "match",
                           "data_source"};
    for (const char* name : names) {
        EXPECT_NE(field(name), nullptr) << name;
    }
    for (const char* pair :
         {"model", "date", "part_number", "compatibility", "copyright", "oem_revision", "crc"}) {
        const auto* machine = field(std::string("cur_") + pair);
        const auto* record = field(pair);
        // Stops the test before the null pointers of a missing field would be dereferenced below.
        ASSERT_TRUE(machine && record) << pair;
        EXPECT_EQ(record->row, machine->row + 1) << pair;
        EXPECT_EQ(record->col, machine->col) << pair;
    }
    auto check = [](int row, int col, int length, const std::string& what) {
        EXPECT_GE(row, 0) << what;
        EXPECT_LT(row, 22) << what;
        EXPECT_LE(col + length, 78) << what;
        // The verdict area is rows 2 to 5, columns 38 to 68. An entry on those rows must end
        // before column 38 or start at 69 or later: column 30 with length 8 passes, and length 9
        // would cover column 38 and fail.
        if (row >= 2 && row <= 5) {
            EXPECT_TRUE(col + length <= 38 || col >= 69) << "verdict area: " << what;
        }
    };
    for (const auto& f : layout.fields) {
        check(f.row, f.col, f.length, f.name);
    }
    for (const auto& t : layout.texts) {
        check(t.row, t.col, t.length, t.text);
        // A shipped text declares exactly its own length, so the bounds checked above are those of
        // the text itself.
        EXPECT_EQ(static_cast<int>(t.text.size()), t.length) << t.text;
    }
}

TEST(ShippedLayouts, ListingFormUsesRowsOneToEleven) {
    CurrentLayout layout = read_ok(test_support::shipped_data_file("quarvel2.scr"));
    // Without this, a layout with no fields would pass the loop below without checking anything.
    EXPECT_FALSE(layout.fields.empty());
    for (const auto& f : layout.fields) {
        EXPECT_GE(f.row, 1) << f.name;
        EXPECT_LE(f.row, 11) << f.name;
    }
}

// At start-up the record display is read for the main window, whose interior is 22 by 78:
// a field past it stops the program with the file and the line. The printed listing's
// layout keeps its long lines.
TEST(ShippedLayouts, StartUpRefusesARecordFieldPastTheMainWindow) {
    test_support::TempDir dir;
    // Points the data directory at a path that should not exist, so that the files written into
    // the temporary directory are the ones start-up reads.
    test_support::ScopedEnvironment data_dir("QUARVEL_DATA_DIR", "/nonexistent-quarvel-data");
    dir.write("quarvel1.scr", "txtfield(0,1,2,\"PC\")\r\nfield(pc,str,1,16,90)\r\n");
    // The same field that is refused in quarvel1.scr, where 16 + 90 = 106 is more than 78. Here it
    // has to be accepted, as the second half of the test shows.
    dir.write("quarvel2.scr", "field(pc,str,1,16,90)\r\n");
    dir.write("quarvel.dba", "bios_count(0)\r\n");
    test_support::HeadlessRig rig;
    quarvel::Quarvel app(rig.console);
    try {
        quarvel::start_up(app);
        // Reached only if start_up returns normally; FAIL then leaves the test at once.
        FAIL() << "no fatal report";
    } catch (const console::FatalError& error) {
        EXPECT_EQ(error.place, "loading the screen layouts");
        EXPECT_EQ(std::string(error.what()),
                  "quarvel1.scr, line 2: expected column + length of at most 78 inside the "
                  "window's 22 by 78 interior, found 16 + 90");
    }

    // Only the record display is replaced. quarvel2.scr keeps its long field, so a successful
    // start shows that the window limit is not applied to it.
    dir.write("quarvel1.scr", test_support::shipped_data_file("quarvel1.scr"));
    // A new rig and a new app, so nothing left from the failed start can affect this one.
    test_support::HeadlessRig again;
    quarvel::Quarvel started(again.console);
    quarvel::start_up(started);
    // start_up leaves the layouts in the store under their screen names; the single field of
    // length 90 shows that screen2 came from the quarvel2.scr written above.
    quarvel::load_layout(started.layouts, "screen2", started.layout);
    ASSERT_EQ(started.layout.fields.size(), 1u);
    EXPECT_EQ(started.layout.fields[0].length, 90);
}

}  // namespace
