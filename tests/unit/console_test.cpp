/*
 * Drives a console on a headless rig and checks the character cells, attributes, cursor and return
 * values that result. A test opens numbered windows, queues the keys that the call will read,
 * makes the call, and then looks at the screen through ch, attr and row_text. Positions given to
 * the console count from the current window's interior, while the rig's count from the screen's
 * corner, so a frame shifts them by one row and one column. Writing, recolouring, shifting and
 * removal act on the current window, which is why make_current comes before many steps. Errors
 * that would end a program arrive here as console::FatalError.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <random>

#include "console/fatal.h"
#include "support/headless_rig.h"

#include "support/case_name.h"

namespace {

using console::KeyName;
using host::BiosKey;
using test_support::HeadlessRig;

TEST(ConsoleWindows, SingleLineFrameWithCentredTitle) {
    HeadlessRig rig;
    // After the number, the two attributes and the title come row, column, height and width: 5
    // rows from row 2 end at row 6, and 20 columns from column 10 end at column 29. The frame
    // takes one cell on each side, which leaves an interior of 3 by 18.
    rig.console.create_window(5, 0x17, 0x17, " Hi ", 2, 10, 5, 20);
    EXPECT_EQ(rig.ch(2, 10), 0xDA);
    EXPECT_EQ(rig.ch(2, 29), 0xBF);
    EXPECT_EQ(rig.ch(6, 10), 0xC0);
    EXPECT_EQ(rig.ch(6, 29), 0xD9);
    EXPECT_EQ(rig.ch(3, 10), 0xB3);
    EXPECT_EQ(rig.ch(2, 11), 0xC4);
    EXPECT_EQ(rig.row_text(2, 18, 4), " Hi ");  // (20 - 4) / 2 = 8
    EXPECT_EQ(rig.attr(4, 15), 0x17);
    EXPECT_EQ(rig.console.interior_rows(), 3);
    EXPECT_EQ(rig.console.interior_cols(), 18);
}

// Row, column and width are left at their defaults, which the corner checks show to be 0, 0 and
// the full 80 columns.
TEST(ConsoleWindows, ExtendedFormPlacesTheTitleAndUsesItsFrameCharacters) {
    HeadlessRig rig;
    console::WindowSpec window_spec;
    window_spec.number = 77;
    window_spec.screen_attr = 0x17;
    window_spec.frame_attr = 0x17;
    window_spec.title = " Quarvel 3.2  ";
    window_spec.height = 24;
    // The title position counts from the window's left edge and replaces centring. The 14
    // characters fill columns 43 to 56, so columns 42 and 57 must still hold the frame's
    // horizontal line.
    window_spec.title_position = 43;
    window_spec.frame = console::double_line_frame;
    rig.console.create_window(window_spec);
    EXPECT_EQ(rig.ch(0, 0), 0xC9);
    EXPECT_EQ(rig.ch(0, 79), 0xBB);
    EXPECT_EQ(rig.ch(23, 0), 0xC8);
    EXPECT_EQ(rig.ch(23, 79), 0xBC);
    EXPECT_EQ(rig.ch(0, 42), 0xCD);
    EXPECT_EQ(rig.row_text(0, 43, 14), " Quarvel 3.2  ");
    EXPECT_EQ(rig.ch(0, 57), 0xCD);
    EXPECT_EQ(rig.ch(5, 79), 0xBA);
}

struct BadWindow {
    const char* what;
    int number, row, col, height, width;
};

class ConsoleBadWindow : public testing::TestWithParam<BadWindow> {};

// Both attributes are 7, so each window asks for a frame; that matters for the case of height 1,
// since a frameless window may be one row high.
TEST_P(ConsoleBadWindow, IsAFatalError) {
    HeadlessRig rig;
    const BadWindow& w = GetParam();
    EXPECT_THROW(rig.console.create_window(w.number, 7, 7, "", w.row, w.col, w.height, w.width),
                 console::FatalError)
        << w.what;
}

// Each case breaks one rule. On a screen of 25 by 80, 20 + 6 = 26 rows and 75 + 6 = 81 columns
// each go one too far. Numbers 0 and 128 are refused, and a frame needs more than a single row.
INSTANTIATE_TEST_SUITE_P(Cases, ConsoleBadWindow,
                         testing::Values(BadWindow{"below the screen", 1, 20, 0, 6, 10},
                                         BadWindow{"right of the screen", 1, 0, 75, 3, 6},
                                         BadWindow{"negative row", 1, -1, 0, 3, 6},
                                         BadWindow{"number 0", 0, 0, 0, 3, 6},
                                         BadWindow{"number 128", 128, 0, 0, 3, 6},
                                         BadWindow{"framed window of one row", 1, 0, 0, 1, 6}),
                         test_support::NumberedCaseName());

// Windows 77 and 83 together fill the screen: rows 0 to 23, and the single frameless row 24.
TEST(ConsoleWindows, RemovingRestoresWhatWasCoveredAndTheCreatorBecomesCurrent) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x17, 0x17, "", 0, 0, 24, 80);
    rig.console.write_field(3, 3, 5, "HELLO");
    rig.console.create_window(83, 0x70, 0, "", 24, 0, 1, 80);
    // Window 83 was created last, so without this call it would be the creator of window 81.
    // Removal has to return to the window that was current when 81 was opened, not to the one that
    // was created most recently before it.
    rig.console.make_current(77);
    auto before = rig.video().cells;
    rig.console.create_window(81, 0x17, 0x17, " Menu ", 2, 2, 6, 30);
    // Shows that window 81 did change the screen; otherwise the comparison after the removal would
    // pass even if nothing had been drawn.
    EXPECT_NE(rig.video().cells, before);
    rig.console.remove_window();
    EXPECT_EQ(rig.video().cells, before);
    EXPECT_EQ(rig.console.current_window_number(), 77);
}

// A covered window keeps its own cells. Making it current does not bring it to the front, so text
// and attributes written to it stay hidden until the cover goes.
TEST(ConsoleWindows, WritesToACoveredWindowShowWhenTheCoverIsRemoved) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x17, 0x17, "", 0, 0, 24, 80);
    rig.console.create_window(81, 0x70, 0x70, "", 1, 1, 5, 20);
    rig.console.make_current(77);
    rig.console.write_field(1, 1, 4, "ABCD");  // screen (2,2): under window 81
    EXPECT_NE(rig.row_text(2, 2, 4), "ABCD");
    // Recolours window 77, including the cells that window 81 hides. The checks at the end look at
    // one cell that was covered, (2,2), and one that was not, (20,40).
    rig.console.set_contents_attr(0x1E);
    // remove_window takes away the current window, so the cover must be made current first;
    // otherwise window 77 itself would go.
    rig.console.make_current(81);
    rig.console.remove_window();
    EXPECT_EQ(rig.row_text(2, 2, 4), "ABCD");
    EXPECT_EQ(rig.attr(2, 2), 0x1E);
    EXPECT_EQ(rig.attr(20, 40), 0x1E);
}

TEST(ConsoleWindows, FrameAttributeZeroRemovesTheFrameAndNonZeroAddsIt) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x17, 0x17, " T ", 0, 0, 10, 20);
    // Without a frame the interior grows from 8 by 18 to the whole 10 by 20, and its origin moves
    // to the window's corner. Interior position (0,0) is then screen position (0,0), where the X
    // is written.
    rig.console.set_frame_attr(0);
    EXPECT_EQ(rig.ch(0, 0), ' ');
    EXPECT_EQ(rig.console.interior_rows(), 10);
    EXPECT_EQ(rig.console.interior_cols(), 20);
    rig.console.write_field(0, 0, 1, "X");
    EXPECT_EQ(rig.ch(0, 0), 'X');
    // The new frame is drawn over the outermost cells, so the corner character replaces the X, and
    // the interior shrinks again to 10 - 2 = 8 rows.
    rig.console.set_frame_attr(0x1F);
    EXPECT_EQ(rig.ch(0, 0), 0xDA);
    EXPECT_EQ(rig.attr(0, 0), 0x1F);
    EXPECT_EQ(rig.console.interior_rows(), 8);
}

TEST(ConsoleWriting, FieldsAreCutOrPaddedAndKeepTheirAttributes) {
    HeadlessRig rig;
    rig.console.create_window(1, 0x17, 0, "", 0, 0, 25, 80);
    // Colours columns 0 to 9 only. The two writes that follow change characters but no attributes,
    // so column 9 keeps 0x70 and column 10 still has the window's 0x17.
    rig.console.set_field_attr(0, 0, 10, 0x70);
    // Sixteen characters go into a field of ten: the last six are cut, and column 10 stays blank.
    // The shorter text afterwards is padded with blanks, so nothing of the longer one remains.
    rig.console.write_field(0, 0, 10, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(rig.row_text(0, 0, 11), "ABCDEFGHIJ ");
    rig.console.write_field(0, 0, 10, "XY");
    EXPECT_EQ(rig.row_text(0, 0, 10), "XY        ");
    EXPECT_EQ(rig.attr(0, 9), 0x70);
    EXPECT_EQ(rig.attr(0, 10), 0x17);
    // A field must fit in the window whatever the length of its text: 75 + 6 = 81 is past column
    // 80, although "x" alone would fit. Row 25 is one past the last row.
    EXPECT_THROW(rig.console.write_field(0, 75, 6, "x"), console::FatalError);
    EXPECT_THROW(rig.console.write_field(25, 0, 1, "x"), console::FatalError);
}

TEST(ConsoleWriting, LineFeedsScrollTheWindowAtItsBottom) {
    HeadlessRig rig;
    rig.console.create_window(1, 0x17, 0x17, "", 0, 0, 5, 12);  // 3 rows of 10
    // Three line feeds in three rows: the first two move the cursor down, the third scrolls "one"
    // out. The cursor ends after "four" at interior row 2, column 4, counted from zero, which is
    // screen row 3.
    rig.console.write("one\ntwo\nthree\nfour");
    EXPECT_EQ(rig.row_text(1, 1, 10), "two       ");
    EXPECT_EQ(rig.row_text(2, 1, 10), "three     ");
    EXPECT_EQ(rig.row_text(3, 1, 10), "four      ");
    EXPECT_EQ(rig.console.cursor(), std::make_pair(2, 4));
}

TEST(ConsoleWriting, LongTextWrapsAtTheRightEdge) {
    HeadlessRig rig;
    rig.console.create_window(1, 0x17, 0x17, "", 0, 0, 5, 12);
    // Twelve characters in rows of ten leave "AB" on the second row. The line feed then moves to
    // the third and last row, so the text fits without scrolling.
    rig.console.write("0123456789AB\nC");
    EXPECT_EQ(rig.row_text(1, 1, 10), "0123456789");
    EXPECT_EQ(rig.row_text(2, 1, 10), "AB        ");
    EXPECT_EQ(rig.row_text(3, 1, 10), "C         ");
}

// Filling the last column and then sending a line feed must move down once, not twice. If the wrap
// and the line feed both counted, the X would be on screen row 3 with an empty row above it.
TEST(ConsoleWriting, AFullLineFollowedByLineFeedGivesNoEmptyLine) {
    HeadlessRig rig;
    rig.console.create_window(1, 0x17, 0x17, "", 0, 0, 5, 12);
    rig.console.write("0123456789\nX");
    EXPECT_EQ(rig.row_text(2, 1, 10), "X         ");
}

// Positive rows move the contents up and positive cols move them left; negative values go the
// other way. The three strings are the interior rows expected afterwards.
struct ShiftCase {
    int rows, cols;
    const char* row0;
    const char* row1;
    const char* row2;
};

class ConsoleShift : public testing::TestWithParam<ShiftCase> {};

// Window 1 at the top-left corner, its 3 by 3 interior holding "abc", "def" and "ghi".
void open_abc_window(HeadlessRig& rig) {
    rig.console.create_window(1, 0x17, 0x17, "", 0, 0, 5, 5);
    rig.console.write_field(0, 0, 3, "abc");
    rig.console.write_field(1, 0, 3, "def");
    rig.console.write_field(2, 0, 3, "ghi");
}

TEST_P(ConsoleShift, MovesTheContentsAndBlanksWhatIsUncovered) {
    HeadlessRig rig;
    open_abc_window(rig);
    rig.console.shift_contents(GetParam().rows, GetParam().cols);
    EXPECT_EQ(rig.row_text(1, 1, 3), GetParam().row0);
    EXPECT_EQ(rig.row_text(2, 1, 3), GetParam().row1);
    EXPECT_EQ(rig.row_text(3, 1, 3), GetParam().row2);
}

// With {1, 1} the "e" at interior (1,1) goes to (0,0), giving "ef ", "hi " and a blank row. A
// shift as large as the interior or larger, such as 3 rows or -7 columns, leaves nothing but
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleShift,
    testing::Values(ShiftCase{1, 0, "def", "ghi", "   "}, ShiftCase{-1, 0, "   ", "abc", "def"},
                    ShiftCase{0, 1, "bc ", "ef ", "hi "}, ShiftCase{0, -2, "  a", "  d", "  g"},
                    ShiftCase{1, 1, "ef ", "hi ", "   "}, ShiftCase{3, 0, "   ", "   ", "   "},
                    ShiftCase{0, -7, "   ", "   ", "   "}),
    test_support::NumberedCaseName());

// Part of the window lies under a later one: the hidden cells move as well, and show in
// their new places when the cover is removed.
TEST(ConsoleShift, MovesCellsUnderALaterWindowToo) {
    HeadlessRig rig;
    open_abc_window(rig);
    rig.console.create_window(2, 0x70, 0, "", 2, 2, 1, 3);  // over "ef" and the frame
    rig.console.make_current(1);
    rig.console.shift_contents(1, 1);
    // The "ef" that arrives here was hidden under window 2, so the shift must take its cells from
    // the window's own contents and not from what the screen shows.
    EXPECT_EQ(rig.row_text(1, 1, 3), "ef ");
    // Just one character is compared, because columns 2 to 4 of this row still show the cover.
    EXPECT_EQ(rig.row_text(2, 1, 1), "h");  // beside the cover
    rig.console.make_current(2);
    rig.console.remove_window();
    EXPECT_EQ(rig.row_text(2, 1, 3), "hi ");
    EXPECT_EQ(rig.row_text(3, 1, 3), "   ");
}

// Texts of many lines, some longer than the window (they wrap), some with carriage returns,
// written at once and one character at a time, into windows covered in part by a later
// one or not: the screens, the windows' hidden cells and the cursors are the same.
TEST(ConsoleWriting, ManyLinesAtOnceShowAsWrittenOneByOne) {
    // The fixed seed yields the same sequence of numbers on each run, so the round named in a
    // failure message can be repeated.
    std::mt19937 random(1211);
    for (int round = 0; round < 200; ++round) {
        HeadlessRig whole;
        HeadlessRig by_char;
        // The height is 3 to 12 and the width 6 to 35, so with the frame taken off the interior
        // has at least one row of four columns.
        const int height = 3 + static_cast<int>(random() % 10);
        const int width = 6 + static_cast<int>(random() % 30);
        const bool covered = random() % 3 == 0;
        for (HeadlessRig* rig : {&whole, &by_char}) {
            rig->console.create_window(1, 0x17, 0x17, "", 2, 3, height, width);
            rig->console.write_field(0, 0, 3, "old");
            if (covered) {
                // The window takes rows 2 to height + 1, the last of which is its frame, so this
                // one-row cover lies over the bottom interior row. With height 10 that is row 10,
                // above the frame in row 11. Scrolling brings new text into exactly that row,
                // partly hidden.
                rig->console.create_window(2, 0x70, 0, "", 2 + height - 2, 5, 1, 4);
                // Creating the cover made it the current window; without this the texts would go
                // into the cover.
                rig->console.make_current(1);
            }
        }
        std::string text;
        for (int line = static_cast<int>(random() % 40); line > 0; --line) {
            // About one line in eight may be up to 2 * width - 1 characters long and wraps; the
            // others stop at width - 1. As the interior is width - 2 columns wide, these too can
            // fill a row exactly or pass its end by one.
            int length = static_cast<int>(
                random() % static_cast<unsigned>(random() % 8 == 0 ? 2 * width : width));
            for (int k = 0; k < length; ++k) {
                text += random() % 20 == 0 ? '\r' : static_cast<char>('a' + random() % 26);
            }
            text += '\n';
        }
        text += "tail";
        // From the top, then from the start of the bottom row (where whole lines may scroll
        // out unwritten), and again after a line feed.
        for (int part = 0; part < 3; ++part) {
            // Both rigs get the same cursor position before each part, so a difference found later
            // can only come from how the text itself was written.
            for (HeadlessRig* rig : {&whole, &by_char}) {
                if (part == 1) {
                    rig->console.set_cursor(rig->console.interior_rows() - 1, 0);
                } else if (part == 2) {
                    rig->console.write("\n");
                }
            }
            whole.console.write(text);
            for (char c : text) {
                by_char.console.write(std::string_view(&c, 1));
            }
        }
        // The covers come off before the comparison, so that the cells they hid appear on the
        // screen and are compared as well.
        if (covered) {
            for (HeadlessRig* rig : {&whole, &by_char}) {
                rig->console.make_current(2);
                rig->console.remove_window();
            }
        }
        ASSERT_EQ(whole.console.cursor(), by_char.console.cursor()) << round;
        for (int row = 0; row < host::screen_rows; ++row) {
            ASSERT_EQ(whole.row_text(row), by_char.row_text(row)) << round << " row " << row;
        }
    }
}

struct LineInputCase {
    const char* what;
    std::vector<BiosKey> keys;
    // An empty string is an empty line that was entered, while nullopt means that the read failed;
    // the two must not be confused.
    std::optional<std::string> result;
};

class ConsoleLineInput : public testing::TestWithParam<LineInputCase> {};

TEST_P(ConsoleLineInput, ReadsTheLine) {
    HeadlessRig rig;
    rig.console.create_window(1, 0x17, 0x17, "", 0, 0, 24, 80);
    // The keys are queued beforehand because read_line takes them from the rig while it runs.
    for (BiosKey key : GetParam().keys) {
        rig.keys.push_key(key);
    }
    EXPECT_EQ(rig.console.read_line(), GetParam().result) << GetParam().what;
}

const BiosKey enter = host::key_enter;
const BiosKey backspace = host::key_backspace;
// The cast keeps the byte value where char is signed: '\xFE' becomes 0xFE and not a negative
// number.
constexpr BiosKey key(char c) {
    return host::char_key(static_cast<std::uint8_t>(c));
}

// Ctrl+Z and Ctrl+D end the input with a failure only while the line is empty, also when it has
// become empty through backspace; after text they are skipped. Escape drops the text typed so far
// but goes on reading, so "ab", Escape, "c", Enter returns "c".
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleLineInput,
    testing::Values(
        LineInputCase{"plain", {key('A'), key('b'), enter}, "Ab"},
        LineInputCase{"empty", {enter}, ""},
        LineInputCase{"backspace", {key('A'), key('b'), backspace, key('c'), enter}, "Ac"},
        LineInputCase{"backspace on empty", {backspace, key('x'), enter}, "x"},
        LineInputCase{
            "escape clears", {key('a'), key('b'), host::key_escape, key('c'), enter}, "c"},
        LineInputCase{"ctrl+z on empty fails", {host::key_ctrl_z}, std::nullopt},
        LineInputCase{"ctrl+z after text is ignored", {key('a'), host::key_ctrl_z, enter}, "a"},
        LineInputCase{"ctrl+d on empty fails", {key('\x04')}, std::nullopt},
        LineInputCase{"ctrl+d after text is ignored", {key('a'), key('\x04'), enter}, "a"},
        LineInputCase{
            "ctrl+d after an erased line fails", {key('a'), backspace, key('\x04')}, std::nullopt},
        LineInputCase{"extended keys are ignored",
                      {key('a'), host::extended_key(host::scan::f1), enter},
                      "a"},
        LineInputCase{"byte FEh is kept", {key('\xFE'), enter}, "\xFE"}),
    test_support::NumberedCaseName());

TEST(ConsoleLineInputLimit, AcceptsNo128thCharacter) {
    HeadlessRig rig;
    rig.console.create_window(1, 0x17, 0x17, "", 0, 0, 24, 80);
    // Of 130 characters the first 127 are kept, and each of the 3 others is refused with a beep.
    // Enter is still accepted when the line is full, which is how the read ends.
    rig.keys.push_text(std::string(130, 'x'));
    rig.keys.push_key(enter);
    auto line = rig.console.read_line();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->size(), 127u);
    EXPECT_EQ(rig.keys.beeps, 3);
}

TEST(ConsoleLineInputEcho, BackspaceErasesAcrossAWrappedLine) {
    HeadlessRig rig;
    rig.console.create_window(1, 0x17, 0x17, "", 0, 0, 5, 7);  // 3 by 5 interior
    // The interior is five columns wide, so "f" wraps to the second row. The first backspace
    // erases it there, and the second has to go back to the end of the row above to erase the "e".
    rig.keys.push_text("abcdef");
    rig.keys.push_keys({backspace, backspace, enter});
    EXPECT_EQ(rig.console.read_line(), "abcd");
    EXPECT_EQ(rig.row_text(1, 1, 5), "abcd ");
    EXPECT_EQ(rig.row_text(2, 1, 5), "     ");
}

// The numbers given to extended_key are scan codes. 59 and 68 are the two ends of the run F1 to
// F10, and 133, outside that run, is reported as other_special and not as a function key.
TEST(ConsoleKeys, DecodesTheBiosKeys) {
    struct Case {
        BiosKey bios;
        KeyName name;
    };
    const Case cases[] = {
        {host::key_enter, KeyName::enter},
        {host::key_escape, KeyName::escape},
        {host::key_ctrl_c, KeyName::ctrl_c},
        {host::key_tab, KeyName::tab},
        {host::key_backspace, KeyName::backspace},
        {host::key_ctrl_backspace, KeyName::ctrl_backspace},
        {key('q'), KeyName::character},
        {host::extended_key(72), KeyName::up},
        {host::extended_key(80), KeyName::down},
        {host::extended_key(75), KeyName::left},
        {host::extended_key(77), KeyName::right},
        {host::extended_key(73), KeyName::page_up},
        {host::extended_key(81), KeyName::page_down},
        {host::extended_key(71), KeyName::home},
        {host::extended_key(79), KeyName::end},
        {host::extended_key(115), KeyName::ctrl_left},
        {host::extended_key(116), KeyName::ctrl_right},
        {host::extended_key(117), KeyName::ctrl_end},
        {host::extended_key(118), KeyName::ctrl_page_down},
        {host::extended_key(119), KeyName::ctrl_home},
        {host::extended_key(132), KeyName::ctrl_page_up},
        {host::extended_key(83), KeyName::del},
        {host::extended_key(82), KeyName::ins},
        {host::extended_key(15), KeyName::shift_tab},
        {host::extended_key(59), KeyName::function},
        {host::extended_key(68), KeyName::function},
        {host::extended_key(133), KeyName::other_special},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console::decode_key(c.bios).name, c.name)
            << int(c.bios.ch) << "/" << int(c.bios.scan);
    }
    EXPECT_TRUE(console::decode_key(host::extended_key(68)).is_f10());
    // Function numbers start at 1 with scan code 59, so the number is the scan code less 58: 68
    // gives 10, the key that is_f10 recognises.
    EXPECT_EQ(console::decode_key(host::extended_key(59)).function_number, 1);
}

TEST(ConsoleColourPicker, PreviewsEveryMoveAndReturnKeepsTheAttribute) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x17, 0x17, "", 0, 0, 24, 80);
    // Right adds one to the low hexadecimal digit of the attribute and down adds one to the high
    // digit: 0x17 becomes 0x18 and then 0x28. Enter keeps the result.
    rig.keys.push_keys({host::extended_key(host::scan::right), host::extended_key(host::scan::down),
                        host::key_enter});
    EXPECT_EQ(rig.console.colour_picker(console::PickerTarget::contents), 0x28);
    EXPECT_EQ(rig.console.current_window_number(), 77);
    // The choice must reach the window's stored attribute as well as its cells, including those
    // the picker was covering.
    EXPECT_EQ(rig.console.current_window().screen_attr, 0x28);
    EXPECT_EQ(rig.attr(20, 70), 0x28);  // under where the picker stood
    EXPECT_EQ(rig.attr(1, 1), 0x28);
}

TEST(ConsoleColourPicker, EscRestoresTheStartingAttributeAndBoundsDoNotWrap) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x07, 0x07, "", 0, 0, 24, 80);
    rig.keys.push_keys({host::extended_key(host::scan::up), host::extended_key(host::scan::left),
                        host::extended_key(host::scan::right), host::key_escape});
    EXPECT_EQ(rig.console.colour_picker(console::PickerTarget::contents), 0x07);
    EXPECT_EQ(rig.attr(20, 70), 0x07);
    // From low digit 7, seven moves to the left reach 0 and the eighth has no effect. A digit that
    // wrapped round would end at 0x0F.
    rig.keys.push_keys({host::extended_key(host::scan::left), host::extended_key(host::scan::left),
                        host::extended_key(host::scan::left), host::extended_key(host::scan::left),
                        host::extended_key(host::scan::left), host::extended_key(host::scan::left),
                        host::extended_key(host::scan::left), host::extended_key(host::scan::left),
                        host::key_enter});
    EXPECT_EQ(rig.console.colour_picker(console::PickerTarget::contents), 0x00);
}

TEST(ConsoleDeviceError, AsksUntilRCOrIAndRemovesItsWindow) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x17, 0x17, "", 0, 0, 24, 80);
    auto before = rig.video().cells;
    // "x" is not an answer: it costs one beep and the prompt goes on waiting. Capital and small
    // letters are both accepted, as "I", "c" and "R" show in this test.
    rig.keys.push_keys({key('x'), key('I')});
    EXPECT_EQ(rig.console.device_error_prompt("printer |lp: broken pipe"),
              console::DeviceErrorChoice::ignore);
    EXPECT_EQ(rig.keys.beeps, 1);
    EXPECT_EQ(rig.video().cells, before);
    rig.keys.push_key(key('c'));
    EXPECT_EQ(rig.console.device_error_prompt("x"), console::DeviceErrorChoice::cancel);
    rig.keys.push_key(key('R'));
    EXPECT_EQ(rig.console.device_error_prompt("x"), console::DeviceErrorChoice::retry);
}

TEST(ConsoleDeviceError, ShowsTheDeviceTextAndThePrompt) {
    HeadlessRig rig;
    rig.console.create_window(77, 0x17, 0x17, "", 0, 0, 24, 80);
    rig.keys.push_key(key('i'));
    rig.console.device_error_prompt("printer out of paper");
    bool found_text = false;
    bool found_prompt = false;
    // The prompt's window is gone when the call returns, so the search uses the screen recorded at
    // the first key read. It goes through all 25 rows and does not depend on where the window
    // stood; each text has to lie unbroken within one row.
    for (int r = 0; r < 25; ++r) {
        std::string row;
        for (int c = 0; c < 80; ++c) {
            row += static_cast<char>(rig.keys.screens_at_reads.at(0).at(r, c).ch);
        }
        found_text |= row.find("printer out of paper") != std::string::npos;
        found_prompt |= row.find("Retry, Cancel or Ignore (r/c/i): ") != std::string::npos;
    }
    EXPECT_TRUE(found_text);
    EXPECT_TRUE(found_prompt);
}

TEST(ConsoleChannels, PrinterCancelIsFatalAndIgnoreDropsTheOutput) {
    test_support::TempDir dir;
    host::HostSettings settings;
    // The bar at the start makes the rest a shell command. It exits with status 3, so each attempt
    // to print fails and brings up the device error prompt.
    settings.printer = "|exit 3";
    HeadlessRig rig(settings);
    rig.console.create_window(77, 0x17, 0x17, "", 0, 0, 24, 80);
    rig.console.select_printer();
    rig.console.write("line\n");
    // "r" runs the command again, which fails again and asks a second time; "c" then turns the
    // failure into a fatal error. No keys left over proves that both prompts appeared.
    rig.keys.push_keys({key('r'), key('c')});
    EXPECT_THROW(rig.console.flush_channel(), console::FatalError);
    EXPECT_EQ(rig.keys.keys_left(), 0u);

    rig.console.select_printer();
    rig.console.write("again\n");
    // After Ignore the flush returns normally and the waiting output is dropped, so going back to
    // the screen needs no further answer.
    rig.keys.push_key(key('i'));
    rig.console.flush_channel();
    rig.console.select_screen();
    EXPECT_EQ(rig.console.channel(), console::Channel::screen);
}

// The wait for the printer command is the back end's, which on the terminal keeps Ctrl+C
// and Ctrl+Z working while the command runs (tests/e2e/job_control_test.cpp).
TEST(ConsoleChannels, ThePrinterCommandIsAwaitedThroughTheBackEnd) {
    test_support::TempDir dir;
    host::HostSettings settings;
    // The command writes to a relative name that is later read through dir, so it has to run in
    // the temporary directory. The short sleep keeps it running after the output is sent, so that
    // there is something to wait for.
    settings.printer = "|sleep 0.1; cat > printed.out";
    HeadlessRig rig(settings);
    rig.console.select_printer();
    rig.console.write("line\n");
    rig.console.flush_channel();
    rig.console.select_screen();
    // The line feed reaches the printer command as carriage return and line feed.
    EXPECT_EQ(dir.read("printed.out"), "line\r\n");
    EXPECT_GT(rig.keys.waits, 0);
}

TEST(ConsoleChannels, FilesAreWrittenInTextMode) {
    test_support::TempDir dir;
    HeadlessRig rig;
    dir.write("OUT.TXT", "start");
    // The lower-case name finds OUT.TXT, and the new text goes after "start" instead of replacing
    // it. With false the file must already exist, as the fatal error for missing.txt shows.
    rig.console.open_file("out.txt", false);
    rig.console.write("a\nb");
    // "%3d" pads 7 to "  7", which follows directly on the "b" written before, so the second line
    // is "b  7|x". Each "\n" is stored as "\r\n".
    rig.console.write_formatted("%3d|%s\n", {7LL, "x"});
    rig.console.close_file();
    EXPECT_EQ(rig.console.channel(), console::Channel::screen);
    EXPECT_EQ(dir.read("OUT.TXT"), "starta\r\nb  7|x\r\n");
    EXPECT_THROW(rig.console.open_file("missing.txt", false), console::FatalError);
}

// A run of bytes copied from segment:offset: the ROM at F000h, the offset wrapping round
// inside its segment as a far pointer's does.
TEST(ConsoleMemory, CopiesARunOfBytes) {
    HeadlessRig rig;
    host::RomWindow rom;
    for (std::size_t i = 0; i < rom.bytes.size(); ++i) {
        // Seven is odd, so 256 consecutive bytes all have different values, and a copy that starts
        // at a wrong nearby offset cannot match by chance.
        rom.bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    rom.source = "test image";
    rom.from_image = true;
    rig.host.set_rom(rom);
    // Eight bytes from 0xFFF5 end at 0xFFFC; the 0xFFFD in the expected range is the usual end
    // position, one past the last byte.
    std::vector<std::uint8_t> date = rig.console.copy_memory(0xF000, 0xFFF5, 8);
    EXPECT_EQ(date,
              std::vector<std::uint8_t>(rom.bytes.begin() + 0xFFF5, rom.bytes.begin() + 0xFFFD));
    std::vector<std::uint8_t> wrapped = rig.console.copy_memory(0xF000, 0xFFFE, 4);
    EXPECT_EQ(wrapped, (std::vector<std::uint8_t>{rom.bytes[0xFFFE], rom.bytes[0xFFFF],
                                                  rom.bytes[0], rom.bytes[1]}));
    // A segment counts units of 16 bytes, so FFFF:0000 is address 0xFFFF0, the same place as
    // F000:FFF0. The bytes must be found by address and not only for segment 0xF000.
    EXPECT_EQ(rig.console.copy_memory(0xFFFF, 0x0000, 2),
              (std::vector<std::uint8_t>{rom.bytes[0xFFF0], rom.bytes[0xFFF1]}));
    EXPECT_TRUE(rig.console.copy_memory(0xF000, 0, 0).empty());
    EXPECT_EQ(rig.console.copy_memory(0xF000, 0x1234, 1).front(),
              rig.console.read_memory(0xF000, 0x1234));
}

}  // namespace
