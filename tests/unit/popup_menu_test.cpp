/*
 * Checks the pop-up menu and the status line, from the plain rules up to what lands in video
 * memory. The attribute, letter, matching and geometry tests call functions on fixed inputs and
 * need no display. The others build a HeadlessRig, open window 77 as the background and queue
 * their keys before calling pop_up_menu, which takes them from that queue. They then compare the
 * returned item, the current window and the cells shown. Item numbers are 0-based in match_item
 * but 1-based in pop_up_menu, where 0 means nothing was chosen.
 */
#include "console/popup_menu.h"

#include <gtest/gtest.h>

#include "support/headless_rig.h"

#include "support/case_name.h"

namespace {

using console::highlight_attr;
using console::key_letter;
using console::match_item;
using host::BiosKey;
using test_support::HeadlessRig;

const std::vector<std::string> main_menu = {
    "Quick Scan for an Exact Match between Your BIOS ROM and 12 BIOS Database",
    "Best Match between Your BIOS ROM and Same Model Id ROMs in the Database",
    "Absolute Best Match between Your BIOS ROM and all entries in the Database",
    "Print the contents of the Database ( LPT1: 132 columns, 8 lines/inch )",
    "Capture the contents of Your BIOS ROM for inclusion in the database",
    "Optional Customization ( Colors, Lines/inch, Snowcheck )",
};
// Items 1 and 2 (0-based) share the first capital L and differ only in their first character, so
// they tell the two matching rules apart. The first item, 55 characters long, sets the inner width
// of the menu.
const std::vector<std::string> options_menu = {
    "Color Scheme Selection (Return to accept, Esc to abort)",
    "6 Lines/Inch Printer Output",
    "8 Lines/Inch Printer Output",
    "Snow Suppression Required",
    "No Snow Suppression Required",
};

// Without the cast, a char with its top bit set could be negative where char is signed.
constexpr BiosKey ch(char c) {
    return host::char_key(static_cast<std::uint8_t>(c));
}
constexpr BiosKey ext(std::uint8_t scan) {
    return host::extended_key(scan);
}

TEST(PopUpMenuRules, HighlightSwapsColoursKeepsIntensityDropsBlink) {
    EXPECT_EQ(highlight_attr(0x17), 0x71);
    EXPECT_EQ(highlight_attr(0x07), 0x70);
    // 1Eh is colour 6 with the intensity bit on colour 1. The 3-bit colours change places while
    // the intensity bit stays in the low half: 6 above, 1 + 8 below, so 69h.
    EXPECT_EQ(highlight_attr(0x1E), 0x69);
    // The blink bit 80h is dropped first, and the remaining 1Fh swaps to 79h.
    EXPECT_EQ(highlight_attr(0x9F), 0x79);
    EXPECT_EQ(highlight_attr(0x00), 0x00);
}

TEST(PopUpMenuRules, KeyLetterIsTheFirstCapital) {
    EXPECT_EQ(key_letter("Color Scheme Selection (Return to accept, Esc to abort)"), 'C');
    EXPECT_EQ(key_letter("6 Lines/Inch Printer Output"), 'L');
    EXPECT_EQ(key_letter("No Snow Suppression Required"), 'N');
    EXPECT_EQ(key_letter("  lower then Upper"), 'U');
    // A text without a capital gives 0, which no typed letter equals.
    EXPECT_EQ(key_letter("none at all"), 0);
}

struct MatchCase {
    // Points at one of the namespace-level menus, which live as long as the program, so a case
    // copies no items.
    const std::vector<std::string>* items;
    char typed;
    int expected;  // 0-based, -1 for none
};

class PopUpMenuMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(PopUpMenuMatch, ChoosesByFirstCapitalThenFirstCharacter) {
    EXPECT_EQ(match_item(*GetParam().items, static_cast<std::uint8_t>(GetParam().typed)),
              GetParam().expected)
        << GetParam().typed;
}

// For options_menu, 'l' gives 1 because the first of two items with the same capital wins. '6' and
// '8' are nobody's capital, so the first character decides and item 2 can be reached. '7' fits
// neither rule and gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, PopUpMenuMatch,
    testing::Values(MatchCase{&main_menu, 'q', 0}, MatchCase{&main_menu, 'Q', 0},
                    MatchCase{&main_menu, 'b', 1}, MatchCase{&main_menu, 'B', 1},
                    MatchCase{&main_menu, 'a', 2}, MatchCase{&main_menu, 'A', 2},
                    MatchCase{&main_menu, 'p', 3}, MatchCase{&main_menu, 'P', 3},
                    MatchCase{&main_menu, 'c', 4}, MatchCase{&main_menu, 'C', 4},
                    MatchCase{&main_menu, 'o', 5}, MatchCase{&main_menu, 'O', 5},
                    MatchCase{&main_menu, 'z', -1}, MatchCase{&options_menu, 'l', 1},
                    MatchCase{&options_menu, 'L', 1}, MatchCase{&options_menu, '6', 1},
                    MatchCase{&options_menu, '8', 2}, MatchCase{&options_menu, 'c', 0},
                    MatchCase{&options_menu, 's', 3}, MatchCase{&options_menu, 'n', 4},
                    MatchCase{&options_menu, 'x', -1}, MatchCase{&options_menu, '7', -1}),
    test_support::NumberedCaseName());

// The inner width is the larger of the longest item and the title length plus 4. A nonzero frame
// adds 2 to both height and width, and a window that would leave the 25 by 80 screen is moved back
// until it fits.
TEST(PopUpMenuGeometry, SizesAndPlacesTheWindow) {
    struct Case {
        int row, col;
        std::uint8_t frame;
        std::vector<std::string> items;
        std::string title;
        console::MenuGeometry expected;
    };
    // In the second case the 11-character title gives 11 + 4 = 15, more than the longest item's 8.
    // In the third, 7 items and a frame need 9 rows, so row 20 becomes 25 - 9 = 16. In the fourth,
    // 15 columns move column 70 to 80 - 15 = 65. The last has no frame, so its height is just the
    // 2 items.
    const Case cases[] = {
        {1, 3, 0x17, options_menu, " Select an Option ", {1, 3, 7, 57, 55}},
        {1, 3, 0x17, {"ab", "cdefghij"}, " Main Menu ", {1, 3, 4, 17, 15}},
        {20, 3, 0x17, {"1", "2", "3", "4", "5", "6", "7"}, "", {16, 3, 9, 6, 4}},
        {0, 70, 0x17, {"0123456789012"}, "", {0, 65, 3, 15, 13}},
        {1, 3, 0, {"abc", "de"}, " T ", {1, 3, 2, 7, 7}},
    };
    for (const Case& c : cases) {
        console::MenuGeometry g = console::menu_geometry(c.row, c.col, c.frame, c.items, c.title);
        EXPECT_EQ(g.row, c.expected.row);
        EXPECT_EQ(g.col, c.expected.col);
        EXPECT_EQ(g.height, c.expected.height);
        EXPECT_EQ(g.width, c.expected.width);
        EXPECT_EQ(g.inner_width, c.expected.inner_width);
    }
}

struct KeysCase {
    const char* what;
    // 1-based like the result; the cases show 0 taken as item 1 and 9 as the last item, 5.
    int start_item;
    std::vector<BiosKey> keys;
    int result;
};

class PopUpMenuKeys : public testing::TestWithParam<KeysCase> {};

TEST_P(PopUpMenuKeys, EveryKeyOfTheTable) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x17, 0x17, "", 0, 0, 24, 80);
    for (BiosKey key : GetParam().keys) {
        rig.keys.push_key(key);
    }
    EXPECT_EQ(console::pop_up_menu(rig.console, 1, 3, 0x17, 0x17, options_menu,
                                   " Select an Option ", GetParam().start_item),
              GetParam().result)
        << GetParam().what;
    EXPECT_EQ(rig.console.current_window_number(), 77);
    // An empty queue proves that the menu read each key it was given and did not return early. In
    // the "letter" case 's' alone ends the menu, with no Enter: match_item's index 3 comes back as
    // 4.
    EXPECT_EQ(rig.keys.keys_left(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopUpMenuKeys,
    testing::Values(KeysCase{"enter", 1, {host::key_enter}, 1},
                    KeysCase{"esc", 3, {host::key_escape}, 0}, KeysCase{"f10", 2, {ext(68)}, 2},
                    KeysCase{"down", 1, {ext(80), host::key_enter}, 2},
                    KeysCase{"up on first stays", 1, {ext(72), host::key_enter}, 1},
                    KeysCase{"down on last stays", 5, {ext(80), host::key_enter}, 5},
                    KeysCase{"end", 1, {ext(79), host::key_enter}, 5},
                    KeysCase{"page down", 1, {ext(81), host::key_enter}, 5},
                    KeysCase{"home", 4, {ext(71), host::key_enter}, 1},
                    KeysCase{"page up", 4, {ext(73), host::key_enter}, 1},
                    KeysCase{"start 0 is item 1", 0, {host::key_enter}, 1},
                    KeysCase{"start past the end is the last", 9, {host::key_enter}, 5},
                    KeysCase{"letter", 1, {ch('s')}, 4},
                    KeysCase{"unmatched letter stays", 1, {ch('x'), ext(80), host::key_enter}, 2},
                    KeysCase{"other keys stay",
                             2,
                             {ext(75), ext(77), host::key_tab, host::key_backspace,
                              host::key_ctrl_c, host::key_ctrl_backspace, ext(83), ext(82), ext(59),
                              ext(67), ext(133), host::key_enter},
                             2}),
    test_support::NumberedCaseName());

TEST(PopUpMenuDrawing, BarInTheHighlightAttributeMovesAndTheWindowGoes) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x17, 0x17, "", 0, 0, 24, 80);
    // A copy of the cells, since the menu draws over the same video memory; the last check needs
    // the state from before the menu.
    auto before = rig.video().cells;
    rig.keys.push_keys({ext(80), host::key_enter});
    console::pop_up_menu(rig.console, 1, 3, 0x17, 0x17, options_menu, " Select an Option ", 1);
    // The display at the moment of the second read: bar on item 2, item 1 back in 17h.
    const host::VideoMemory& shown = rig.keys.shown;
    EXPECT_EQ(shown.at(1, 3).ch, 0xDA);
    // With its corner at row 1, column 3 and a frame one cell thick, the first item starts at row
    // 2, column 4.
    EXPECT_EQ(shown.at(2, 4).attr, 0x17);
    EXPECT_EQ(shown.at(2, 4).ch, 'C');
    EXPECT_EQ(shown.at(3, 4).attr, 0x71);
    EXPECT_EQ(shown.at(3, 4).ch, '6');
    // Column 4 plus an inner width of 55 ends at 58, which puts the right border at 59.
    EXPECT_EQ(shown.at(3, 58).attr, 0x71);  // the whole inner width
    EXPECT_EQ(shown.at(3, 59).ch, 0xB3);
    EXPECT_EQ(shown.cursor_row, 3);
    EXPECT_EQ(shown.cursor_col, 4);
    EXPECT_EQ(rig.video().cells, before);
}

TEST(PopUpMenuDrawing, WithoutAFrameTheWindowIsJustTheItems) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x17, 0x17, "", 0, 0, 24, 80);
    rig.keys.push_key(host::key_escape);
    // The frame attribute 0 means no border, so the first item sits in the window's own corner at
    // 5, 5 and the title is not drawn over it. It still counts for the width: 7 + 4 = 11, columns
    // 5 to 15.
    console::pop_up_menu(rig.console, 5, 5, 0x17, 0, {"One", "Two"}, " Title ", 1);
    EXPECT_EQ(rig.keys.shown.at(5, 5).ch, 'O');
    EXPECT_EQ(rig.keys.shown.at(5, 5).attr, 0x71);
    EXPECT_EQ(rig.keys.shown.at(6, 5).ch, 'T');
    EXPECT_EQ(rig.keys.shown.at(5, 15).attr, 0x71);  // inner width 11 from the title
    EXPECT_EQ(rig.keys.shown.at(5, 16).attr, 0x17);
}

TEST(PopUpMenuDrawing, NoItemsOpensNothing) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x17, 0x17, "", 0, 0, 24, 80);
    // No key is queued, so an empty menu has to return 0, the same as Esc, without relying on one.
    EXPECT_EQ(console::pop_up_menu(rig.console, 1, 1, 0x17, 0x17, {}, "", 1), 0);
    EXPECT_EQ(rig.console.current_window_number(), 77);
}

TEST(StatusLine, WritesRow24AndKeepsTheCurrentWindow) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x17, 0x17, "", 0, 0, 24, 80);
    console::open_status_line(rig.console, 0x70, "Loading");
    EXPECT_EQ(rig.console.current_window_number(), 77);
    EXPECT_EQ(rig.row_text(24, 0, 8), "Loading ");
    EXPECT_EQ(rig.attr(24, 79), 0x70);
    // 90 characters are cut at the 80 columns of the row and must not wrap or scroll.
    console::show_status(rig.console, std::string(90, 'x'));
    EXPECT_EQ(rig.row_text(24), std::string(80, 'x'));
    // A shorter text has to blank the rest of the row, or the earlier x's would remain.
    console::show_status(rig.console, " ");
    EXPECT_EQ(rig.row_text(24), std::string(80, ' '));
    EXPECT_EQ(rig.console.current_window_number(), 77);
    console::close_status_line(rig.console);
    EXPECT_EQ(rig.console.current_window_number(), 77);
    // Closing gives row 24 back its attribute 07h from before the status line.
    EXPECT_EQ(rig.attr(24, 0), 0x07);
}

}  // namespace
