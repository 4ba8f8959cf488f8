/*
 * Runs quarvel::customize or the main menu over queued keystrokes on a headless console, then
 * checks the screens captured at the key reads and the state left in the app and console. Started
 * puts the data files, environment and command tail in place before start_up runs. Keys must be
 * queued before the call under test, since that call reads them itself and ends on the Esc queued
 * last. The captured screens are indexed by read, so a test counts its keys to find the screen it
 * wants.
 */
#include "quarvel/customize.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "console/popup_menu.h"
#include "quarvel/main_menu.h"
#include "support/headless_rig.h"

namespace {

using host::BiosKey;
using test_support::HeadlessRig;
using test_support::TempDir;

constexpr BiosKey key_up{0, host::scan::up};
constexpr BiosKey key_down{0, host::scan::down};
constexpr BiosKey key_left{0, host::scan::left};
constexpr BiosKey key_right{0, host::scan::right};

// QUARVEL started up on the shipped data, its main window current.
struct Started {
    // The app takes rig.console here, so rig must stay declared before app: members are built in
    // the order of their declaration, whatever the initializer list says.
    explicit Started(const std::string& tail = "") : app(rig.console) {
        // Names a directory that does not exist, so that an installed copy of the data cannot
        // stand in for the files written below.
        setenv("QUARVEL_DATA_DIR", "/nonexistent-quarvel-data", 1);
        for (const char* name : {"quarvel1.scr", "quarvel2.scr", "quarvel.dba"}) {
            dir.write(name, test_support::shipped_data_file(name));
        }
        // The tail goes in ahead of start_up, which acts on it: "s" has the snow switch on when
        // the test begins, "m" has the window at 07h.
        rig.console.set_command_tail(tail);
        quarvel::start_up(app);
    }
    // The environment belongs to the whole process, so the setting is taken back before another
    // test runs.
    ~Started() { unsetenv("QUARVEL_DATA_DIR"); }

    void keys(std::initializer_list<BiosKey> keys) { rig.keys.push_keys(keys); }
    void text(std::string_view text) { rig.keys.push_text(text); }
    const std::vector<host::VideoMemory>& reads() const { return rig.keys.screens_at_reads; }

    TempDir dir;
    HeadlessRig rig;
    quarvel::Quarvel app;
};

std::string text_at(const host::VideoMemory& screen, int row, int col, int length) {
    std::string text;
    for (int c = col; c < col + length; ++c) {
        text += static_cast<char>(screen.at(row, c).ch);
    }
    return text;
}

// The customization menu as it waits for a key: framed, at row 1 column 3, 7 x 57, item 1
// highlighted, in the main window's colours.
void expect_menu(const host::VideoMemory& screen, std::uint8_t attr) {
    // DAh, BFh, C0h and D9h are the corners of a single-line box in code page 437. Width 57 from
    // column 3 ends in column 59; height 7 from row 1 ends in row 7.
    EXPECT_EQ(screen.at(1, 3).ch, 0xDA);
    EXPECT_EQ(screen.at(1, 3 + 56).ch, 0xBF);
    EXPECT_EQ(screen.at(1 + 6, 3).ch, 0xC0);
    EXPECT_EQ(screen.at(1 + 6, 3 + 56).ch, 0xD9);
    // The title is centred by whole-number division: (57 - 18) / 2 = 19, so it starts in column
    // 22.
    EXPECT_EQ(text_at(screen, 1, 3 + (57 - 18) / 2, 18), " Select an Option ");
    EXPECT_EQ(text_at(screen, 2, 4, 55), "Color Scheme Selection (Return to accept, Esc to abort)");
    EXPECT_EQ(text_at(screen, 6, 4, 28), "No Snow Suppression Required");
    EXPECT_EQ(screen.at(1, 3).attr, attr);
    // Row 2 against row 3 shows that the highlight lies on item 1 and not on the item below it.
    EXPECT_EQ(screen.at(2, 4).attr, console::highlight_attr(attr));
    EXPECT_EQ(screen.at(3, 4).attr, attr);
}

TEST(Customize, EscAtOnceChangesNothing) {
    Started q;
    q.keys({host::key_escape});
    // A copy from before the menu opens; the loop at the end compares it cell by cell, so closing
    // the menu must put back what it covered.
    host::VideoMemory before = q.rig.video();
    quarvel::customize(q.app);
    ASSERT_EQ(q.reads().size(), 1u);
    expect_menu(q.reads()[0], 0x17);
    EXPECT_EQ(q.app.count_max, 7);
    EXPECT_FALSE(q.rig.console.snow_suppression());
    EXPECT_EQ(q.rig.console.current_window_number(), quarvel::main_window_number);
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) {
            ASSERT_EQ(q.rig.video().at(r, c), before.at(r, c)) << r << "," << c;
        }
    }
}

struct ChoiceCase {
    const char* what;
    const char* tail;     // the command line: sets the starting snow switch
    int start_count_max;  // set before the menu opens
    const char* typed;    // keys typed in the menu, then Esc
    int count_max;        // afterwards
    bool snow;            // afterwards
};

// GoogleTest finds this by argument-dependent look-up and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.what;
}

class CustomizeChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(CustomizeChoice, ActsAndReopensTheMenuOnItemOne) {
    const ChoiceCase& c = GetParam();
    Started q(c.tail);
    q.app.count_max = c.start_count_max;
    q.text(c.typed);
    q.keys({host::key_escape});
    quarvel::customize(q.app);
    EXPECT_EQ(q.app.count_max, c.count_max);
    EXPECT_EQ(q.rig.console.snow_suppression(), c.snow);
    // Every key acted at once and the menu came back each time, bar on item 1.
    ASSERT_EQ(q.reads().size(), std::string(c.typed).size() + 1);
    for (const host::VideoMemory& shown : q.reads()) {
        expect_menu(shown, 0x17);
    }
}

// "Eight" starts from 5 and "SnowOff" from a switched-on "s", since from the defaults they would
// pass without the key doing anything. "SixTwice" shows that 6 sets the value and does not take 2
// off it again.
INSTANTIATE_TEST_SUITE_P(Keys, CustomizeChoice,
                         testing::Values(ChoiceCase{"Six", "", 7, "6", 5, false},
                                         ChoiceCase{"Eight", "", 5, "8", 7, false},
                                         ChoiceCase{"LowerL", "", 7, "l", 5, false},
                                         ChoiceCase{"UpperL", "", 7, "L", 5, false},
                                         ChoiceCase{"SixTwice", "", 7, "66", 5, false},
                                         ChoiceCase{"SixThenEight", "", 7, "68", 7, false},
                                         ChoiceCase{"SnowOn", "", 7, "s", 7, true},
                                         ChoiceCase{"SnowOff", "s", 7, "n", 7, false},
                                         ChoiceCase{"SnowOnThenOff", "", 7, "Sn", 7, false},
                                         ChoiceCase{"NoMatchStays", "", 7, "x", 7, false}),
                         [](const testing::TestParamInfo<ChoiceCase>& case_info) {
                             return std::string(case_info.param.what);
                         });

TEST(Customize, ReturnInThePickerKeepsTheColourOnContentsFrameAndMenus) {
    Started q;
    q.text("c");
    // Right raises the foreground by one, 17h to 18h. Return accepts it, and Esc closes the menu
    // that has come back.
    q.keys({key_right, host::key_enter, host::key_escape});
    quarvel::customize(q.app);
    // reads: menu, picker at 17h, picker after Right, menu again.
    ASSERT_EQ(q.reads().size(), 4u);
    const host::VideoMemory& preview = q.reads()[2];
    EXPECT_EQ(preview.at(12, 2).attr, 0x18);  // the contents show the move at once
    EXPECT_EQ(preview.at(0, 0).attr, 0x17);   // the frame follows only at the end
    const host::VideoMemory& after = q.reads()[3];
    EXPECT_EQ(after.at(0, 0).ch, 0xC9);
    EXPECT_EQ(after.at(0, 0).attr, 0x18);
    EXPECT_EQ(after.at(23, 79).attr, 0x18);
    EXPECT_EQ(after.at(12, 2).attr, 0x18);
    expect_menu(after, 0x18);
    console::WindowParams main = q.rig.console.current_window();
    EXPECT_EQ(main.screen_attr, 0x18);
    EXPECT_EQ(main.frame_attr, 0x18);
    EXPECT_EQ(q.app.color, 0x17);  // the start-up colour entry is not touched
}

TEST(Customize, EscInThePickerRestoresTheColour) {
    Started q("m");
    q.text("c");
    // From 07h, Right gives 08h and Down raises the background by one to 18h. The first Esc leaves
    // the picker, the second the menu.
    q.keys({key_right, key_down, host::key_escape, host::key_escape});
    quarvel::customize(q.app);
    ASSERT_EQ(q.reads().size(), 5u);
    EXPECT_EQ(q.reads()[3].at(12, 2).attr, 0x18);  // previewed: dark grey on blue
    const host::VideoMemory& after = q.reads()[4];
    EXPECT_EQ(after.at(12, 2).attr, 0x07);
    EXPECT_EQ(after.at(0, 0).attr, 0x07);
    expect_menu(after, 0x07);
    console::WindowParams main = q.rig.console.current_window();
    EXPECT_EQ(main.screen_attr, 0x07);
    EXPECT_EQ(main.frame_attr, 0x07);
}

TEST(Customize, ColourZeroRemovesTheFramesAndAColourBringsThemBack) {
    Started q;
    // From 17h: Up to background 0, Left seven times to foreground 0.
    q.text("c");
    q.keys({key_up});
    for (int i = 0; i < 7; ++i) {
        q.keys({key_left});
    }
    q.keys({host::key_enter});
    q.text("c");  // the menu reopened without a frame
    // Down turns 00h into 10h, and seven Rights lead back to 17h.
    q.keys({key_down});
    for (int i = 0; i < 7; ++i) {
        q.keys({key_right});
    }
    q.keys({host::key_enter, host::key_escape});
    quarvel::customize(q.app);

    const std::vector<host::VideoMemory>& reads = q.reads();
    // The menu takes "c" and the picker takes an arrow, seven more and Return, 9 reads. The
    // reopened menu is therefore at index 10 and, after "c" and 9 more reads, at index 20.
    ASSERT_EQ(reads.size(), 1u + 9u + 1u + 9u + 1u);
    const host::VideoMemory& frameless = reads[10];
    EXPECT_EQ(frameless.at(0, 0).ch, ' ');  // the main window's border is gone
    EXPECT_EQ(frameless.at(0, 0).attr, 0x00);
    EXPECT_EQ(text_at(frameless, 0, 43, 14), std::string(14, ' '));
    // The menu: 5 rows of 55 columns at row 1 column 3, no border, no title.
    EXPECT_EQ(text_at(frameless, 1, 3, 55),
              "Color Scheme Selection (Return to accept, Esc to abort)");
    EXPECT_EQ(text_at(frameless, 5, 3, 28), "No Snow Suppression Required");
    EXPECT_EQ(frameless.at(1, 3).attr, 0x00);
    // Five rows from row 1 end in row 5, so row 6 holds nothing of the menu.
    EXPECT_EQ(frameless.at(6, 3).ch, ' ');

    const host::VideoMemory& framed = reads[20];
    EXPECT_EQ(framed.at(0, 0).ch, 0xC9);
    EXPECT_EQ(framed.at(0, 0).attr, 0x17);
    EXPECT_EQ(text_at(framed, 0, 43, 14), " Quarvel 3.2  ");
    expect_menu(framed, 0x17);
}

TEST(Customize, TheMainMenuComesBackInTheNewColourWithoutAFrameAfterColourZero) {
    Started q;
    q.text("o");
    q.text("c");
    q.keys({key_up});
    for (int i = 0; i < 7; ++i) {
        q.keys({key_left});
    }
    // Return accepts the colour, the first Esc closes the customization menu and the second leaves
    // the main menu, so the last captured screen is the main menu redrawn.
    q.keys({host::key_enter, host::key_escape, host::key_escape});
    quarvel::run_main_menu(q.app);
    const host::VideoMemory& menu = q.reads().back();
    EXPECT_EQ(text_at(menu, 1, 3, 10), "Quick Scan");
    EXPECT_EQ(menu.at(1, 3).attr, 0x00);
    EXPECT_EQ(menu.at(0, 0).ch, ' ');
}

}  // namespace
