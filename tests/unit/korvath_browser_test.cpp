// KORVATH's run on a scripted keyboard: the help screen, the tree window, every key of
// the browser, scrolling, the detail pop-ups and the end.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include "console/fatal.h"
#include "console/popup_menu.h"
#include "korvath/browser.h"
#include "korvath/tree.h"
#include "records/signature_db.h"
#include "support/eden_record.h"
#include "support/headless_rig.h"
#include "support/korvath_rig.h"

namespace {

using host::BiosKey;
using host::extended_key;
using korvath::ViewOrigin;
using test_support::interior_attr;
using test_support::interior_cells;
using test_support::interior_text;
using test_support::KorvathRig;
using test_support::screen_text;
using test_support::TempDir;
namespace scan = host::scan;

// Sent where the key itself doesn't matter, which is leaving the help window. It is not one of the
// letters that close a detail pop-up.
constexpr BiosKey any_key = host::char_key('x');
constexpr BiosKey enter = host::key_enter;
constexpr BiosKey esc = host::key_escape;
constexpr BiosKey f10 = extended_key(scan::f10);
constexpr BiosKey up = extended_key(scan::up);
constexpr BiosKey down = extended_key(scan::down);
constexpr BiosKey left = extended_key(scan::left);
constexpr BiosKey right = extended_key(scan::right);

// The first argument is the key that tree labels are matched against, the second the text of the
// "PC:" line. The remaining fields are whatever eden_record fills in, and the nine-line pop-up
// test below relies on those values.
records::SignatureRecord record(std::string sig_file, std::string pc) {
    return test_support::eden_record(std::move(sig_file), std::move(pc));
}

// Builds the file the way the program reads it: one line per record, each ended by CR LF, then the
// count line. An empty vector gives just "bios_count(0)" and its line end, which is still a
// database the run accepts.
std::string database_text(const std::vector<records::SignatureRecord>& records) {
    std::string text;
    for (const records::SignatureRecord& r : records) {
        text += records::format_signature_line(r) + "\r\n";
    }
    return text + "bios_count(" + std::to_string(records.size()) + ")\r\n";
}

// A directory with a database of the given records, and no other place to find one.
struct DatabaseDir {
    explicit DatabaseDir(const std::vector<records::SignatureRecord>& records) {
        ::setenv("QUARVEL_DATA_DIR", "/nonexistent", 1);
        // The member dir is constructed before this body runs, so the directory exists by the time
        // the file is written. The tests declare a DatabaseDir ahead of the run and pass it
        // nowhere; the program has to find the file by its own search.
        dir.write("quarvel.dba", database_text(records));
    }
    TempDir dir;
};

// What a fresh tree window shows after one pass with this origin and cursor.
std::vector<host::Cell> fresh_picture(ViewOrigin origin, int cursor_row, int cursor_col) {
    // Serves as the reference for the scrolling tests: a separate rig with nothing drawn before,
    // so no leftovers from a shift can be in it. The choice that the pass collects is thrown away.
    KorvathRig fresh;
    korvath::open_tree_window(fresh.console);
    // The cursor has to be placed before the pass, because the label under it is drawn in
    // cursor_attr. The same origin with another cursor position can therefore give different
    // cells.
    fresh.console.set_cursor(cursor_row, cursor_col);
    korvath::TreeChoice choice;
    korvath::draw_tree(fresh.console, korvath::Orientation::up, korvath::family_tree(), origin,
                       choice);
    return interior_cells(fresh.host.video());
}

// --- Start-up ----------------------------------------------------------------------------

TEST(KorvathStartUp, HelpWindowShowsTheTitleAndTheTexts) {
    // An empty database is enough here: the number of BIOSs in the help text is part of the
    // expected wording and doesn't follow the file.
    DatabaseDir db({});
    KorvathRig rig;
    rig.keys.type(any_key);
    rig.keys.type(esc);
    korvath::run_korvath(rig.console);
    ASSERT_GE(rig.keys.screens_at_reads.size(), 1u);
    // The rig keeps a copy of the screen for each key read, taken before that key acts. Index 0 is
    // thus the help window as it stood while waiting for its key.
    const host::VideoMemory& help = rig.keys.screens_at_reads[0];
    const std::string title = "  KORVATH 1.28      15 January 1991  ";
    // The title is centred on the 80 columns with the odd column going to the right. Its 37
    // characters start at (80 - 37) / 2 = 21.
    EXPECT_EQ(screen_text(help, 0, (80 - static_cast<int>(title.size())) / 2,
                          static_cast<int>(title.size())),
              title);
    const std::vector<std::string> rows = {
        "",
        " This program attempts to draw a Family Tree for the PC.",
        "",
        " You  may  select a BIOS by pressing RETURN while the cursor is in one of the",
        " highlighted  boxes.  Detailed  information  pertaining  to the selected BIOS",
        " will  appear in a pop-up window.  Press any key to resume browsing the tree.",
        " Press  Esc or F10 while the cursor is outside of a pop-up  window  to  exit.",
        "",
        " Move around the tree  by using the cursor keys.  Control left / right arrows",
        " and PgUp / PgDn move 10 characters at a time.",
        "",
        " The BIOS Database contains 420 BIOSs,  Thanks  to  all  of our contributors.",
        "",
        " .. You may press any key to begin by reading in the BIOS Database...........",
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Pads to the 78 columns between the side borders, so stray characters after the text
        // would fail too. A text in the table must not be longer than 78, since the unsigned
        // subtraction would wrap round to a huge length.
        std::string expected = rows[i] + std::string(78 - rows[i].size(), ' ');
        EXPECT_EQ(interior_text(help, static_cast<int>(i)), expected) << "interior row " << i;
    }
    // The help window takes rows 0 to 23 with its frame. Row 24 is left out of the check because
    // it lies below the window.
    for (int r = 0; r < 24; ++r) {
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(help.at(r, c).attr, 0x17) << r << "," << c;
        }
    }
    // DAh and D9h are the top left and bottom right corners of a single-line box in code page 437,
    // so these two cells pin down the extent of the window.
    EXPECT_EQ(help.at(0, 0).ch, 0xDA);
    EXPECT_EQ(help.at(23, 79).ch, 0xD9);
}

TEST(KorvathStartUp, TreeWindowStatusLineAndFirstPicture) {
    // The tree comes from family_tree() and not from the database, so it is drawn in full with no
    // records loaded. The 421 in the title is likewise independent of this file.
    DatabaseDir db({});
    KorvathRig rig;
    rig.keys.type(any_key);
    rig.keys.type(esc);
    korvath::run_korvath(rig.console);
    // One read for the help window and one for the browser. An exact count shows that the database
    // was loaded without asking for a further key.
    ASSERT_EQ(rig.keys.screens_at_reads.size(), 2u);
    const host::VideoMemory& tree = rig.keys.screens_at_reads[1];
    const std::string title = "  The PC's Family Tree with 421 Family Members  ";
    // These 48 characters start at (80 - 48) / 2 = 16.
    EXPECT_EQ(screen_text(tree, 0, (80 - static_cast<int>(title.size())) / 2,
                          static_cast<int>(title.size())),
              title);
    EXPECT_EQ(screen_text(tree, 24, 0, 80),
              "F10:Select  Retrn:Select  Arrows:move around  Ctrl arrows & PgUp/Dn: move fast  ");
    for (int c = 0; c < 80; ++c) {
        EXPECT_EQ(tree.at(24, c).attr, 0x70);
    }
    // The browser starts at start_origin with the cursor in the top left interior cell, so its
    // first picture must match a single pass with those values.
    EXPECT_EQ(interior_cells(tree), fresh_picture(korvath::start_origin, 0, 0));
    // Screen positions count the frame and interior positions don't, so interior (0, 0) is screen
    // (1, 1). The same offset of one applies wherever the two are compared below.
    EXPECT_EQ(tree.cursor_row, 1);
    EXPECT_EQ(tree.cursor_col, 1);
}

// A display without colours: the windows in 07h; the labels (70h, reverse) and the label
// under the cursor (01h, underlined) keep attributes a monochrome display shows apart.
TEST(KorvathStartUp, DisplayWithoutColoursGivesWindowsIn07) {
    DatabaseDir db({});
    KorvathRig rig;
    // Set before the run, as the windows' attributes are settled when they are opened.
    rig.keys.monochrome_display = true;
    rig.keys.type(any_key);
    rig.keys.type(esc);
    korvath::run_korvath(rig.console);
    ASSERT_EQ(rig.keys.screens_at_reads.size(), 2u);
    const host::VideoMemory& help = rig.keys.screens_at_reads[0];
    EXPECT_EQ(help.at(0, 0).attr, 0x07);
    EXPECT_EQ(help.at(5, 40).attr, 0x07);
    const host::VideoMemory& tree = rig.keys.screens_at_reads[1];
    EXPECT_EQ(tree.at(0, 0).attr, 0x07);
    EXPECT_EQ(tree.at(24, 0).attr, 0x70);
    // Counts cells in reverse video, not labels. Without it the loop would also pass on a tree
    // window in which nothing had been drawn.
    int labels = 0;
    // Covers the interior without the frame: screen rows 1 to 22 and columns 1 to 78.
    for (int r = 1; r < 23; ++r) {
        for (int c = 1; c < 79; ++c) {
            std::uint8_t attr = tree.at(r, c).attr;
            // 01h is permitted but not demanded, since the cursor starts on a cell that no label
            // covers.
            EXPECT_TRUE(attr == 0x07 || attr == 0x70 || attr == 0x01) << r << "," << c;
            labels += attr == 0x70;
        }
    }
    EXPECT_GT(labels, 0);
}

TEST(KorvathStartUp, BrowsingCursorShowsOnItsCellAndInThePopUp) {
    DatabaseDir db({record("EDEN3-16", "Eden AT")});
    KorvathRig rig;
    rig.keys.type(any_key);
    rig.keys.type(down, 14);
    rig.keys.type(right, 3);  // interior (14, 3), on "3.16"
    rig.keys.type(enter);
    rig.keys.type(esc);
    rig.keys.type(esc);
    korvath::run_korvath(rig.console);
    // One read for the help window, 14 and 3 for the arrows, one for Enter, one for the Esc that
    // closes the pop-up and one for the Esc that ends the run: 21 in all.
    ASSERT_EQ(rig.keys.screens_at_reads.size(), 1u + 14 + 3 + 1 + 2);
    // Index 18 is the read that fetches Enter, so its screen shows the effect of all 17 arrows.
    // The next index is the first read inside the pop-up.
    const host::VideoMemory& browsing = rig.keys.screens_at_reads[1 + 14 + 3];
    EXPECT_TRUE(browsing.cursor_visible);
    EXPECT_EQ(browsing.cursor_row, 15);
    EXPECT_EQ(browsing.cursor_col, 4);
    // In the pop-up the cursor stands at the start of the bar, the cell it came from.
    const host::VideoMemory& popup = rig.keys.screens_at_reads[1 + 14 + 3 + 1];
    EXPECT_TRUE(popup.cursor_visible);
    // The pop-up puts its corner at the cursor's interior position taken as a screen position,
    // here (14, 3). Its first text cell is one further in each way, (15, 4), which is the very
    // cell the browsing cursor stood on.
    EXPECT_EQ(popup.cursor_row, 15);
    EXPECT_EQ(popup.cursor_col, 4);
    EXPECT_EQ(screen_text(popup, 15, 4, 18), "       PC: Eden AT");
}

TEST(KorvathStartUp, MissingDatabaseIsFatalAndNamesTheFile) {
    ::setenv("QUARVEL_DATA_DIR", "/nonexistent", 1);
    // Left empty on purpose, so that neither the data directory nor this one holds a database.
    TempDir dir;
    KorvathRig rig;
    // The help window has to be left first, because the database is read after its key.
    rig.keys.type(any_key);
    try {
        korvath::run_korvath(rig.console);
        FAIL() << "no fatal error";
    } catch (const console::FatalError& error) {
        EXPECT_EQ(error.place, "loading the database");
        EXPECT_NE(std::string(error.what()).find("quarvel.dba"), std::string::npos) << error.what();
    }
}

TEST(KorvathStartUp, DatabaseLineOutOfFormIsFatalAndNamesTheLine) {
    ::setenv("QUARVEL_DATA_DIR", "/nonexistent", 1);
    TempDir dir;
    // database_text gives two lines here, the record and the count, so the appended line is the
    // third. It lacks its closing bracket, which is what puts it out of form.
    dir.write("quarvel.dba", database_text({record("EDEN3-16", "one")}) + "known_bios(\"x\"\r\n");
    KorvathRig rig;
    rig.keys.type(any_key);
    try {
        korvath::run_korvath(rig.console);
        FAIL() << "no fatal error";
    } catch (const console::FatalError& error) {
        EXPECT_NE(std::string(error.what()).find("line 3"), std::string::npos) << error.what();
    }
}

TEST(KorvathStartUp, DatabaseWithoutCountLineIsFoundWhateverTheCase) {
    ::setenv("QUARVEL_DATA_DIR", "/nonexistent", 1);
    TempDir dir;
    // Two departures at once: the file name is in capitals, and the bios_count line that
    // database_text would add is absent. Neither may stop the record from being found.
    dir.write("QUARVEL.DBA", records::format_signature_line(record("IBM-001", "PC")) + "\r\n");
    KorvathRig rig;
    rig.keys.type(any_key);
    rig.keys.type(down, 20);
    // With the view at column 830, interior column 22 is canvas column 852, the first letter of
    // "Original IBM PC".
    rig.keys.type(right, 22);
    rig.keys.type(enter);
    // The first Esc closes the pop-up and the second ends the run.
    rig.keys.type(esc, 2);
    korvath::run_korvath(rig.console);
    ASSERT_EQ(rig.keys.screens_at_reads.size(), 1u + 20 + 22 + 1 + 2);
    // The cursor at interior (20, 22); the pop-up of 11 rows moves up to row 14.
    const host::VideoMemory& popup = rig.keys.screens_at_reads[1 + 20 + 22 + 1];
    // Eleven rows starting on row 20 would run off a 25-row screen, so the top row becomes 25 - 11
    // = 14. The column needs no such change and stays 22.
    EXPECT_EQ(popup.at(14, 22).ch, 0xDA);
    EXPECT_EQ(screen_text(popup, 15, 23, 14), "       PC: PC ");
}

// --- Keys ----------------------------------------------------------------------------------

struct KeyCase {
    // Doubles as the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char* name;
    int cursor_row;
    int cursor_col;
    ViewOrigin origin;
    BiosKey key;
    int expected_row;
    int expected_col;
    ViewOrigin expected_origin;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the name in failure
// messages instead of the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) {
    *os << c.name;
}

class KorvathKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(KorvathKeys, MoveTheCursorAndScrollTheView) {
    const KeyCase& c = GetParam();
    KorvathRig rig;
    korvath::open_tree_window(rig.console);
    // The choice stays empty because no pass is drawn in this test. That is why Enter in the table
    // has nothing to show and leaves everything in place.
    korvath::Browser browser;
    browser.tree = &korvath::family_tree();
    browser.origin = c.origin;
    rig.console.set_cursor(c.cursor_row, c.cursor_col);
    // The cursor lives in the console and the origin in the browser, so a move can change either
    // or both. Each key in the table must also let the loop go on.
    EXPECT_EQ(korvath::handle_key(rig.console, browser, console::decode_key(c.key)),
              korvath::KeyEffect::go_on);
    EXPECT_EQ(rig.console.cursor(), std::make_pair(c.expected_row, c.expected_col));
    EXPECT_EQ(browser.origin.row, c.expected_origin.row);
    EXPECT_EQ(browser.origin.col, c.expected_origin.col);
}

// A move first uses up the room left for the cursor and passes the rest on to the view. Ctrl+Right
// from column 75 takes 2 columns to the edge at 77 and scrolls the other 8, 830 to 838; PgDn from
// row 15 takes 6 rows and scrolls 4. The view doesn't stop at the canvas edge: PgUp from row 3
// leaves the origin at row -7.
const KeyCase key_cases[] = {
    {"right", 5, 5, {0, 830}, right, 5, 6, {0, 830}},
    {"right_at_edge_scrolls", 5, 77, {0, 830}, right, 5, 77, {0, 831}},
    {"ctrl_right", 5, 5, {0, 830}, extended_key(scan::ctrl_right), 5, 15, {0, 830}},
    {"ctrl_right_from_75", 5, 75, {0, 830}, extended_key(scan::ctrl_right), 5, 77, {0, 838}},
    {"left", 5, 5, {0, 830}, left, 5, 4, {0, 830}},
    {"left_at_edge_scrolls", 5, 0, {0, 830}, left, 5, 0, {0, 829}},
    {"ctrl_left", 5, 15, {0, 830}, extended_key(scan::ctrl_left), 5, 5, {0, 830}},
    {"ctrl_left_from_3", 5, 3, {0, 830}, extended_key(scan::ctrl_left), 5, 0, {0, 823}},
    {"up", 5, 5, {0, 830}, up, 4, 5, {0, 830}},
    {"up_on_row_0_scrolls", 0, 0, {0, 830}, up, 0, 0, {-1, 830}},
    {"page_up", 15, 5, {0, 830}, extended_key(scan::page_up), 5, 5, {0, 830}},
    {"page_up_from_row_3", 3, 5, {0, 830}, extended_key(scan::page_up), 0, 5, {-7, 830}},
    {"down", 5, 5, {0, 830}, down, 6, 5, {0, 830}},
    {"down_on_last_row_scrolls", 21, 5, {0, 830}, down, 21, 5, {1, 830}},
    {"page_down", 5, 5, {0, 830}, extended_key(scan::page_down), 15, 5, {0, 830}},
    {"page_down_from_row_15", 15, 5, {0, 830}, extended_key(scan::page_down), 21, 5, {4, 830}},
    {"home", 7, 40, {3, 830}, extended_key(scan::home), 7, 0, {3, 830}},
    {"end", 7, 40, {3, 830}, extended_key(scan::end), 7, 77, {3, 830}},
    {"ctrl_home", 7, 40, {-1, 830}, extended_key(scan::ctrl_home), 7, 40, {0, 0}},
    {"ctrl_home_from_far", 2, 2, {-5000, 9000}, extended_key(scan::ctrl_home), 2, 2, {0, 0}},
    {"enter_with_no_choice", 7, 40, {3, 830}, enter, 7, 40, {3, 830}},
    {"tab_does_nothing", 7, 40, {3, 830}, host::key_tab, 7, 40, {3, 830}},
    {"letter_does_nothing", 7, 40, {3, 830}, host::char_key('q'), 7, 40, {3, 830}},
    {"f1_does_nothing", 7, 40, {3, 830}, extended_key(scan::f1), 7, 40, {3, 830}},
    {"ctrl_end_does_nothing", 7, 40, {3, 830}, extended_key(scan::ctrl_end), 7, 40, {3, 830}},
};

INSTANTIATE_TEST_SUITE_P(Table, KorvathKeys, testing::ValuesIn(key_cases),
                         [](const testing::TestParamInfo<KeyCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

// The table's tests are registered under the prefix "Table/", so this plain test can share the
// suite's name. The browser gets no tree, as neither key needs one.
TEST(KorvathKeys, EscAndF10EndTheLoop) {
    KorvathRig rig;
    korvath::open_tree_window(rig.console);
    korvath::Browser browser;
    EXPECT_EQ(korvath::handle_key(rig.console, browser, console::decode_key(esc)),
              korvath::KeyEffect::end);
    // F10 gives this result even with an empty choice. Whether a label was under the cursor shows
    // in the outcome of the whole run, not in the key's effect.
    EXPECT_EQ(korvath::handle_key(rig.console, browser, console::decode_key(f10)),
              korvath::KeyEffect::end_with_choice);
}

// Drives one window through a long random walk, where each pass paints over contents shifted by
// the key before. A cell that a shift leaves stale, or a cursor highlight that is not taken back,
// shows up as a difference from the fresh picture.
TEST(KorvathScrolling, ShiftedContentsAndRepaintEqualAFreshPicture) {
    KorvathRig rig;
    korvath::open_tree_window(rig.console);
    korvath::Browser browser;
    browser.tree = &korvath::family_tree();
    browser.origin = ViewOrigin{-20, 1190};
    // Ctrl+Home is left out, since one press would throw the walk back to the canvas corner; it
    // has a suite of its own below.
    const BiosKey keys[] = {up,
                            down,
                            left,
                            right,
                            extended_key(scan::page_up),
                            extended_key(scan::page_down),
                            extended_key(scan::ctrl_left),
                            extended_key(scan::ctrl_right),
                            extended_key(scan::home),
                            extended_key(scan::end)};
    // The fixed seed gives the same sequence of keys on each run, so a failing step can be reached
    // again.
    std::mt19937 random(7);
    for (int step = 0; step < 300; ++step) {
        const BiosKey key = keys[random() % std::size(keys)];
        korvath::handle_key(rig.console, browser, console::decode_key(key));
        // Emptied before each pass, so that it holds what this pass finds under the cursor and
        // nothing from the last one.
        browser.choice.clear();
        korvath::draw_tree(rig.console, korvath::Orientation::up, *browser.tree, browser.origin,
                           browser.choice);
        auto [row, col] = rig.console.cursor();
        // The cursor is read back from the console and handed to the fresh window, because the
        // highlighted label depends on it.
        ASSERT_EQ(interior_cells(rig.host.video()), fresh_picture(browser.origin, row, col))
            << "step " << step << ", origin " << browser.origin.row << "," << browser.origin.col;
    }
}

TEST(KorvathScrolling, ScrollShiftsWhatIsOnTheScreenBeforeThePassRepaints) {
    KorvathRig rig;
    korvath::open_tree_window(rig.console);
    korvath::ViewOrigin origin = korvath::start_origin;
    korvath::TreeChoice choice;
    korvath::draw_tree(rig.console, korvath::Orientation::up, korvath::family_tree(), origin,
                       choice);
    // Moves the view one row down and two columns right, so the contents go the opposite way. The
    // root label at interior (20, 22) lands on (19, 20), and the origin goes from (0, 830) to (1,
    // 832).
    korvath::scroll_view(rig.console, origin, 1, 2);
    EXPECT_EQ(origin.row, 1);
    EXPECT_EQ(origin.col, 832);
    EXPECT_EQ(interior_text(rig.host.video(), 19, 20, 15), "Original IBM PC");
    // The bottom row and the two rightmost columns have come into view and stay blank until the
    // next pass. No draw_tree call may be put in front of these checks.
    EXPECT_EQ(interior_text(rig.host.video(), 21, 0, 78), std::string(78, ' '));
    EXPECT_EQ(interior_text(rig.host.video(), 0, 76, 2), "  ");
}

// The parameter is the origin from which Ctrl+Home is pressed.
class KorvathCtrlHome : public testing::TestWithParam<ViewOrigin> {};

// Ctrl+Home scrolls the whole way back in one step: a partial shift of the contents when
// the canvas corner is near, a cleared interior when it is a window or more away. Either
// way the repainted picture is the one a fresh window shows at (0, 0).
TEST_P(KorvathCtrlHome, ScrollsToTheCanvasCornerWithTheRightPicture) {
    KorvathRig rig;
    korvath::open_tree_window(rig.console);
    korvath::Browser browser;
    browser.tree = &korvath::family_tree();
    browser.origin = GetParam();
    // An arbitrary place away from the edges, to show that the jump moves the view and leaves the
    // cursor alone.
    rig.console.set_cursor(9, 33);
    // This first pass gives the shift something to move. On an empty window a wrong shift would go
    // unseen.
    korvath::draw_tree(rig.console, korvath::Orientation::up, *browser.tree, browser.origin,
                       browser.choice);
    korvath::handle_key(rig.console, browser, console::decode_key(extended_key(scan::ctrl_home)));
    EXPECT_EQ(browser.origin.row, 0);
    EXPECT_EQ(browser.origin.col, 0);
    EXPECT_EQ(rig.console.cursor(), std::make_pair(9, 33));
    // The first pass may have found a label under the cursor at the old origin, and that must not
    // carry over.
    browser.choice.clear();
    korvath::draw_tree(rig.console, korvath::Orientation::up, *browser.tree, browser.origin,
                       browser.choice);
    EXPECT_EQ(interior_cells(rig.host.video()), fresh_picture(ViewOrigin{0, 0}, 9, 33));
}

// The origins sit on both sides of the limit. (-21, 77) is the longest shift that still keeps a
// cell of the 22 by 78 interior, while -22 rows or 78 columns alone are enough to push everything
// out. (0, 0) covers a jump that has nowhere to go.
INSTANTIATE_TEST_SUITE_P(
    Origins, KorvathCtrlHome,
    testing::Values(ViewOrigin{-5, 30}, ViewOrigin{7, 12}, ViewOrigin{-21, 77}, ViewOrigin{-22, 10},
                    ViewOrigin{-3, 78}, ViewOrigin{0, 830}, ViewOrigin{-140, 400},
                    ViewOrigin{0, 0}),
    [](const testing::TestParamInfo<ViewOrigin>& case_info) {
        // A minus sign is not allowed in a test name, so -5 becomes "minus5" and the first case is
        // called "from_row_minus5_col_30".
        auto name = [](int v) { return (v < 0 ? "minus" : "") + std::to_string(v < 0 ? -v : v); };
        return "from_row_" + name(case_info.param.row) + "_col_" + name(case_info.param.col);
    });

// --- Detail pop-ups ------------------------------------------------------------------------

TEST(KorvathDetails, EnterOnANodeWithARecordShowsItsNineLines) {
    DatabaseDir db({record("EDEN3-16", "Eden AT")});
    KorvathRig rig;
    rig.keys.type(any_key);
    rig.keys.type(down, 14);  // onto "3.16", interior (14, 0)
    rig.keys.type(enter);
    rig.keys.type(esc);  // closes the pop-up
    rig.keys.type(esc);
    korvath::Outcome outcome = korvath::run_korvath(rig.console);
    EXPECT_FALSE(outcome.choice);
    // The help key, 14 arrows, Enter and two Escs. Index 15 is the tree as Enter is read, 16 the
    // pop-up and 17 the tree after it has closed.
    ASSERT_EQ(rig.keys.screens_at_reads.size(), 18u);
    const host::VideoMemory& popup = rig.keys.screens_at_reads[16];
    const std::vector<std::string> lines = {
        "       PC: Eden AT",        "     BIOS: Eden BIOS 3.16",
        "   Source: a contributor",  " Model Id: FC",
        "     Date: 06/12/88",       "   Part #: EDN-316",
        "   Compat: IBM COMPATIBLE", "Copyright: (C) 1988 Eden Systems",
        "      Rev: Rev 3.16",
    };
    // 11 rows from screen row 14 (the row above the cursor's), column 0; 32 + 2 wide.
    const int width = 32 + 2;
    EXPECT_EQ(popup.at(14, 0).ch, 0xDA);
    EXPECT_EQ(popup.at(14, width - 1).ch, 0xBF);
    EXPECT_EQ(popup.at(24, 0).ch, 0xC0);
    EXPECT_EQ(popup.at(24, width - 1).ch, 0xD9);
    // The record's key is the title, centred in the top border: (32 - 8) / 2 = 12.
    EXPECT_EQ(screen_text(popup, 14, 1, width - 2).find("EDEN3-16"), 12u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int row = 15 + static_cast<int>(i);
        // Shorter lines must be filled with blanks up to the border, so that nothing of the tree
        // shows through.
        EXPECT_EQ(
            screen_text(popup, row, 1, width - 2),
            lines[i] + std::string(static_cast<std::size_t>(width - 2) - lines[i].size(), ' '));
        // The menu bar rests on the first line when the pop-up opens. Both ends of each row are
        // checked because the bar spans the full inner width.
        std::uint8_t expected_attr = i == 0 ? 0x71 : 0x17;
        EXPECT_EQ(popup.at(row, 1).attr, expected_attr) << "line " << i + 1;
        EXPECT_EQ(popup.at(row, width - 2).attr, expected_attr) << "line " << i + 1;
    }
    EXPECT_EQ(popup.at(14, 0).attr, 0x17);
    // Closed, the pop-up leaves the tree as it was.
    EXPECT_EQ(interior_cells(rig.keys.screens_at_reads[17]),
              interior_cells(rig.keys.screens_at_reads[15]));
}

// The records with the same key are kept apart in the file by another one, so the search has to go
// on past a record that doesn't match.
TEST(KorvathDetails, TwoRecordsWithTheKeyShowOnePopUpEachInFileOrder) {
    DatabaseDir db(
        {record("EDEN3-16", "first"), record("IBM-001", "other"), record("EDEN3-16", "second")});
    KorvathRig rig;
    rig.keys.type(any_key);
    rig.keys.type(down, 14);
    rig.keys.type(enter);
    rig.keys.type(enter);                // closes the first
    rig.keys.type(host::char_key('b'));  // closes the second by its letter
    rig.keys.type(esc);
    korvath::run_korvath(rig.console);
    // The second pop-up opens after the first has closed, without going back to the browser in
    // between. Indexes 16 and 17 are therefore the two pop-ups, and 18 is the tree again.
    ASSERT_EQ(rig.keys.screens_at_reads.size(), 19u);
    EXPECT_EQ(screen_text(rig.keys.screens_at_reads[16], 15, 1, 16), "       PC: first");
    EXPECT_EQ(screen_text(rig.keys.screens_at_reads[17], 15, 1, 17), "       PC: second");
    EXPECT_EQ(rig.keys.keys_left(), 0u);
}

TEST(KorvathDetails, EnterOnAGroupNodeWithoutARecordShowsNothing) {
    DatabaseDir db({record("EDEN3-16", "Eden AT")});
    KorvathRig rig;
    rig.keys.type(any_key);
    rig.keys.type(down, 17);
    // Column 46 from the start origin is canvas column 876.
    rig.keys.type(right, 46);  // onto " ATs "
    rig.keys.type(enter);
    rig.keys.type(esc);
    korvath::run_korvath(rig.console);
    ASSERT_EQ(rig.keys.screens_at_reads.size(), 1u + 17 + 46 + 1 + 1);
    const host::VideoMemory& at_enter = rig.keys.screens_at_reads[64];
    // Proves that the cursor really is on a label. Without this check, a missing pop-up could just
    // as well mean that Enter was pressed on an empty cell.
    EXPECT_EQ(interior_attr(at_enter, 17, 46), korvath::cursor_attr);
    EXPECT_EQ(rig.keys.screens_at_reads[65].cells, at_enter.cells);
}

TEST(KorvathDetails, SameLabelDifferentKeysShowTheirOwnRecords) {
    // Both " XTs " group nodes; only the second has a record.
    DatabaseDir db({record("XTS1", "second XTs")});
    KorvathRig rig;
    korvath::open_tree_window(rig.console);
    records::SignatureTable table = korvath::load_database();
    // Typed before the first call on purpose. Had "XTS" opened a pop-up, it would have taken this
    // key and left a screen behind; instead the key waits for the second call.
    rig.keys.type(esc);
    korvath::show_details(rig.console, table, "XTS");
    EXPECT_TRUE(rig.keys.screens_at_reads.empty());
    // Keys are compared whole: "XTS" must not pick up the record of "XTS1", although it is the
    // beginning of that key.
    korvath::show_details(rig.console, table, "XTS1");
    ASSERT_EQ(rig.keys.screens_at_reads.size(), 1u);
    EXPECT_EQ(screen_text(rig.keys.screens_at_reads[0], 1, 1, 21), "       PC: second XTs");
}

TEST(KorvathDetails, LongValuesAreCutTo67AndThePopUpMovesLeftToFit) {
    records::SignatureRecord r = record("AT&T-01", "AT&T PC");
    r.copyright = std::string(100, 'C');
    std::vector<std::string> lines = korvath::detail_lines(r);
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[7], "Copyright: " + std::string(67, 'C'));

    DatabaseDir db({r});
    KorvathRig rig;
    korvath::open_tree_window(rig.console);
    records::SignatureTable table = korvath::load_database();
    rig.console.set_cursor(5, 40);
    rig.keys.type(esc);
    korvath::show_details(rig.console, table, "AT&T-01");
    ASSERT_EQ(rig.keys.screens_at_reads.size(), 1u);
    const host::VideoMemory& popup = rig.keys.screens_at_reads[0];
    // Eighty columns fit at column 0 alone, so the pop-up moves there from the cursor's column 40.
    // Row 5 is kept because 5 + 11 rows still end above the bottom.
    EXPECT_EQ(popup.at(5, 0).ch, 0xDA);
    EXPECT_EQ(popup.at(5, 79).ch, 0xBF);
    EXPECT_EQ(screen_text(popup, 13, 1, 78), "Copyright: " + std::string(67, 'C'));
}

TEST(KorvathDetails, NearTheBottomRightThePopUpStartsOnRow14AtMost) {
    DatabaseDir db({record("EDEN3-16", "Eden AT")});
    KorvathRig rig;
    korvath::open_tree_window(rig.console);
    // Opened here by hand because the test calls show_details directly; the row it occupies is the
    // one the pop-up is about to cover.
    console::open_status_line(rig.console, korvath::status_attr, korvath::status_text);
    records::SignatureTable table = korvath::load_database();
    // The last interior cell, where the pop-up has to give way in both directions: to row 25 - 11
    // = 14 and to column 80 - 34 = 46.
    rig.console.set_cursor(21, 77);
    rig.keys.type(esc);
    korvath::show_details(rig.console, table, "EDEN3-16");
    const host::VideoMemory& popup = rig.keys.screens_at_reads.at(0);
    const int width = 34;
    EXPECT_EQ(popup.at(14, 80 - width).ch, 0xDA);
    EXPECT_EQ(popup.at(24, 79).ch, 0xD9) << "it may cover the status line";
    // Looks at the live screen after show_details has returned, not at a stored one, to see the
    // status line restored.
    EXPECT_EQ(screen_text(rig.host.video(), 24, 0, 10), "F10:Select") << "and gives it back";
}

TEST(KorvathDetails, EnterDuringAPassActsOnWhatThePassHasMarkedSoFar) {
    // Rows 1 to 239 ("Eden 3.16") are checked and drawn before a key that arrives after
    // 239 checks is noticed; one that arrives after 238 cuts the pass before Eden.
    for (int checks : {238, 239}) {
        DatabaseDir db({record("EDEN3-16", "Eden AT")});
        KorvathRig rig;
        rig.keys.type(any_key);
        rig.keys.type(down, 14);
        // The last argument is how many keyboard checks pass before the key arrives, which places
        // it at an exact point inside the drawing of the tree.
        rig.keys.type_ahead(enter, 1, checks);
        rig.keys.type(esc);
        rig.keys.type(esc);
        korvath::run_korvath(rig.console);
        // With 239 checks the pop-up uses up the first Esc, which makes 18 reads. With 238 Enter
        // finds no choice, the first Esc ends the run after 17 reads and the second is never
        // fetched.
        bool popped_up = rig.keys.screens_at_reads.size() == 18 &&
                         rig.keys.screens_at_reads[16].at(14, 0).ch == 0xDA;
        EXPECT_EQ(popped_up, checks == 239) << checks;
    }
}

// A key pressed in an open pop-up, and whether the pop-up should close on it.
struct CloseCase {
    const char* name;
    BiosKey key;
    bool closes;
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.name;
}

class KorvathPopUpKeys : public testing::TestWithParam<CloseCase> {};

// The pop-up closes with Enter, F10, Esc or the letter of one of its lines in either case
// (P, B, S, M, D, C, R); the bar keys and every other key leave it open, and Esc then
// closes it.
TEST_P(KorvathPopUpKeys, CloseThePopUpOrLeaveItOpen) {
    const CloseCase& c = GetParam();
    DatabaseDir db({record("EDEN3-16", "Eden AT")});
    KorvathRig rig;
    korvath::open_tree_window(rig.console);
    records::SignatureTable table = korvath::load_database();
    rig.console.set_cursor(14, 0);
    rig.keys.type(c.key);
    rig.keys.type(esc);
    korvath::show_details(rig.console, table, "EDEN3-16");
    // The number of keys left tells the two outcomes apart. If the key under test closed the
    // pop-up, the Esc behind it is still waiting; if not, that Esc was needed and the queue is
    // empty.
    EXPECT_EQ(rig.keys.keys_left(), c.closes ? 1u : 0u);
    EXPECT_EQ(rig.console.current_window_number(), korvath::tree_window_number);
    EXPECT_EQ(screen_text(rig.host.video(), 15, 1, 4), std::string(4, ' ')) << "the pop-up is gone";
}

const CloseCase close_cases[] = {
    {"enter", enter, true},
    {"f10", f10, true},
    {"esc", esc, true},
    {"p", host::char_key('p'), true},
    {"P", host::char_key('P'), true},
    {"b", host::char_key('b'), true},
    {"S", host::char_key('S'), true},
    {"m", host::char_key('m'), true},
    {"D", host::char_key('D'), true},
    {"c", host::char_key('c'), true},
    {"R", host::char_key('R'), true},
    {"r", host::char_key('r'), true},
    {"up", up, false},
    {"down", down, false},
    {"home", extended_key(scan::home), false},
    {"end", extended_key(scan::end), false},
    {"page_up", extended_key(scan::page_up), false},
    {"page_down", extended_key(scan::page_down), false},
    {"left", left, false},
    {"right", right, false},
    {"tab", host::key_tab, false},
    {"backspace", host::key_backspace, false},
    {"f1", extended_key(scan::f1), false},
    {"x", host::char_key('x'), false},
    {"e", host::char_key('e'), false},
    {"digit_3", host::char_key('3'), false},
};

INSTANTIATE_TEST_SUITE_P(Table, KorvathPopUpKeys, testing::ValuesIn(close_cases),
                         [](const testing::TestParamInfo<CloseCase>& case_info) {
                             std::string name = case_info.param.name;
                             // Upper and lower case letters need names of their own.
                             if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
                                 return "capital_" + name;
                             }
                             return name;
                         });

TEST(KorvathDetails, F10ClosesThePopUpWithoutEndingTheProgram) {
    DatabaseDir db({record("EDEN3-16", "Eden AT")});
    KorvathRig rig;
    rig.keys.type(any_key);
    rig.keys.type(down, 14);
    rig.keys.type(enter);
    rig.keys.type(f10);  // closes the pop-up
    rig.keys.type(esc);
    // Had F10 reached the browser as well, the run would have ended with the key of the label
    // under the cursor and left Esc unread.
    korvath::Outcome outcome = korvath::run_korvath(rig.console);
    EXPECT_FALSE(outcome.choice) << "Esc ended the program, not F10";
    EXPECT_EQ(rig.keys.keys_left(), 0u);
}

// The keys that bring the cursor from the start onto canvas (8, 253), where "Phoenix
// 3.05TA" (from 252) overwrites the end of "Phoenix 01.02.00" (239-254).
void go_to_the_phoenix_overlap(KorvathRig& rig) {
    rig.keys.type(any_key);
    rig.keys.type(extended_key(scan::ctrl_home));  // origin (0, 0)
    rig.keys.type(down, 8);
    // 250 columns in all: the first 77 bring the cursor to the right edge and the other 173 scroll
    // the view. Starting from origin (0, 0) keeps the sum independent of start_origin.
    rig.keys.type(extended_key(scan::ctrl_right), 25);  // column 77, origin column 173
    rig.keys.type(right, 3);                            // origin column 176: canvas 253
}

// Both labels cover the cell under the cursor. The later one replaces the characters on the
// screen, but the choice stays with the label that the pass reached first.
TEST(KorvathOverlap, F10ChoosesTheFirstDrawnLabel) {
    DatabaseDir db({});
    KorvathRig rig;
    go_to_the_phoenix_overlap(rig);
    rig.keys.type(f10);
    korvath::Outcome outcome = korvath::run_korvath(rig.console);
    ASSERT_TRUE(outcome.choice);
    EXPECT_EQ(*outcome.choice, "PSA1-020");
}

TEST(KorvathOverlap, EnterShowsTheFirstDrawnLabelsRecordOnly) {
    // The record of the label drawn later stands first in the file, so a result that followed file
    // order instead of drawing order would be noticed.
    DatabaseDir db({record("PTL3-05T", "drawn over"), record("PSA1-020", "drawn first")});
    KorvathRig rig;
    go_to_the_phoenix_overlap(rig);
    rig.keys.type(enter);
    rig.keys.type(esc);  // closes the one pop-up
    rig.keys.type(esc);
    korvath::run_korvath(rig.console);
    EXPECT_EQ(rig.keys.keys_left(), 0u);
    const std::size_t reads = rig.keys.screens_at_reads.size();
    ASSERT_EQ(reads, 1u + 1 + 8 + 25 + 3 + 1 + 2);
    // The last two reads are the two Escs, so the one before the last shows the pop-up still open.
    const host::VideoMemory& popup = rig.keys.screens_at_reads[reads - 2];
    // The cursor is on interior (8, 77): the pop-up starts on screen row 8, pushed left.
    EXPECT_NE(screen_text(popup, 8, 0, 80).find("PSA1-020"), std::string::npos);
    EXPECT_NE(screen_text(popup, 9, 0, 80).find("       PC: drawn first"), std::string::npos);
    // With the pop-up gone, the cell under the cursor is again painted as a chosen label.
    EXPECT_EQ(interior_attr(rig.keys.screens_at_reads.back(), 8, 77), korvath::cursor_attr);
}

// --- The end ---------------------------------------------------------------------------------

TEST(KorvathEnd, F10OnTheRootChoosesItsKeyAndTheScreenIsAsBefore) {
    DatabaseDir db({});
    KorvathRig rig;
    // A window that belongs to a caller, filling the whole screen, so that the run has something
    // to give back.
    rig.console.create_window(1, 0x07, 0, "", 0, 0, 25, 80);
    rig.console.write("the screen before");
    // A copy by value, taken before the run; a reference could follow the changes made to the live
    // screen.
    const host::VideoMemory before = rig.host.video();
    rig.keys.type(any_key);
    rig.keys.type(down, 20);
    // Interior (20, 30) is canvas column 860, inside "Original IBM PC", which covers columns 852
    // to 866.
    rig.keys.type(right, 30);
    rig.keys.type(f10);
    korvath::Outcome outcome = korvath::run_korvath(rig.console);
    ASSERT_TRUE(outcome.choice);
    EXPECT_EQ(*outcome.choice, "IBM-001");
    EXPECT_EQ(rig.host.video().cells, before.cells);
    // The run has to close its own windows and make the caller's window the current one again.
    EXPECT_EQ(rig.console.current_window_number(), 1);
}

// The cursor is on the same label that F10 chooses in the test above, so the missing choice is due
// to Esc and not to the position.
TEST(KorvathEnd, EscEndsWithoutAChoice) {
    DatabaseDir db({});
    KorvathRig rig;
    rig.keys.type(any_key);
    rig.keys.type(down, 20);
    rig.keys.type(right, 30);
    rig.keys.type(esc);
    EXPECT_FALSE(korvath::run_korvath(rig.console).choice);
    EXPECT_FALSE(rig.console.has_window());
}

TEST(KorvathEnd, F10OffTheLabelsEndsWithoutAChoice) {
    DatabaseDir db({});
    KorvathRig rig;
    rig.keys.type(any_key);
    // Pressed at the starting position, interior (0, 0), where no label is drawn.
    rig.keys.type(f10);
    EXPECT_FALSE(korvath::run_korvath(rig.console).choice);
}

// Keys that arrive in the middle of a pass are read and dropped if they are Esc or F10. Enter
// differs: it acts on what the pass has marked up to then, as shown further up.
TEST(KorvathEnd, EscOrF10CuttingAPassShortHasNoEffect) {
    DatabaseDir db({});
    KorvathRig rig;
    rig.keys.type(any_key);
    rig.keys.type(down, 20);
    rig.keys.type(right, 30);
    rig.keys.type_ahead(esc);
    // Arrives after 100 checks of the keyboard, partway through the pass that follows the one Esc
    // cut short.
    rig.keys.type_ahead(f10, 1, 100);
    // Typed in the ordinary way, so it is read once a pass has run to its end and the root has
    // been marked. This is the key that must make the choice.
    rig.keys.type(f10);
    korvath::Outcome outcome = korvath::run_korvath(rig.console);
    EXPECT_EQ(rig.keys.keys_left(), 0u);
    ASSERT_TRUE(outcome.choice);
    EXPECT_EQ(*outcome.choice, "IBM-001");
}

// Arrows that are already waiting cut the drawing short, yet each must still move the cursor or
// the view by one step.
TEST(KorvathHeldKeys, HundredArrowsTypedAheadAreAllActedOn) {
    DatabaseDir db({});
    KorvathRig rig;
    rig.keys.type(any_key);
    rig.keys.type_ahead(down, 20);
    rig.keys.type_ahead(right, 100);
    // Not typed ahead, so the last pass is complete before this key is read and the stored screen
    // can be compared with a fresh picture.
    rig.keys.type(esc);
    korvath::run_korvath(rig.console);
    EXPECT_EQ(rig.keys.keys_left(), 0u);
    // 20 down: row 20; 100 right: column 77 and the view 23 columns on.
    ASSERT_EQ(rig.keys.screens_at_reads.size(), 1u + 120 + 1);
    const host::VideoMemory& last = rig.keys.screens_at_reads.back();
    EXPECT_EQ(interior_cells(last), fresh_picture(ViewOrigin{0, 853}, 20, 77));
    // The view starts at canvas column 853, one past the label's first letter, so the "O" has just
    // gone off the left edge.
    EXPECT_EQ(interior_text(last, 20, 0, 14), "riginal IBM PC");
    EXPECT_EQ(last.cursor_row, 21);
    EXPECT_EQ(last.cursor_col, 78);
}

}  // namespace
