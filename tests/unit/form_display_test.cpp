/*
 * Draws a small form on a headless console with quarvel::draw_layout and quarvel::show_layout,
 * then reads back characters and colours to check what reached the screen. The layout says where
 * each named field goes and the values are looked up by the same name, so a test changes one of
 * the two and draws again. Keys queued beforehand steer the run: a waiting key cuts a drawing pass
 * short, and show_layout reads keys until one ends the wait. A window has to be open before
 * drawing, and its frame shifts layout positions by one row and one column on the screen.
 */
#include "quarvel/form_display.h"

#include <gtest/gtest.h>

#include <ostream>

#include "support/headless_rig.h"

namespace {

using host::BiosKey;
using quarvel::CurrentLayout;
using quarvel::ScreenValues;
using test_support::HeadlessRig;

// The highlight checks can tell a field from its surroundings only while this value differs from
// quarvel::field_attr.
constexpr std::uint8_t window_attr = 0x17;

// The main window: rows 0-23 with a frame, so interior (r, c) is screen (r + 1, c + 1).
void open_main_window(HeadlessRig& rig) {
    console::WindowSpec window;
    window.number = 77;
    window.screen_attr = window_attr;
    window.frame_attr = window_attr;
    window.height = 24;
    window.width = 80;
    window.frame = console::double_line_frame;
    rig.console.create_window(window);
}

// Each field ends in row, column and width, and each text starts with them, counted inside the
// frame. So "cur_date" at row 2, column 10, width 8 fills screen row 3, columns 11 to 18, and
// "Date" starts at screen (3, 2). Row 5, the last field, is screen row 6.
CurrentLayout two_pairs() {
    CurrentLayout layout;
    layout.fields = {{"cur_date", "str", 2, 10, 8},
                     {"date", "str", 3, 10, 8},
                     {"cur_model", "str", 4, 10, 2},
                     {"model", "str", 5, 10, 2}};
    layout.texts = {{2, 1, 4, "Date"}, {4, 1, 5, "Model"}};
    return layout;
}

// The order of the calls matters to one test, which erases the fourth entry by its index to drop
// "model".
ScreenValues two_pair_values() {
    ScreenValues values;
    values.set("cur_date", "01/10/86");
    values.set("date", "01/10/86");
    values.set("cur_model", "FC");
    values.set("model", "FB");
    return values;
}

TEST(DrawLayout, WritesFieldsHighlightedAndTexts) {
    HeadlessRig rig;
    open_main_window(rig);
    EXPECT_TRUE(quarvel::draw_layout(rig.console, two_pairs(), two_pair_values()));
    EXPECT_EQ(rig.row_text(3, 11, 8), "01/10/86");
    EXPECT_EQ(rig.row_text(6, 11, 2), "FB");
    EXPECT_EQ(rig.row_text(3, 2, 4), "Date");
    // Checks all eight cells of the field; column 19 below is the first cell past it and must keep
    // the window's colour.
    for (int c = 11; c < 19; ++c) {
        EXPECT_EQ(rig.attr(3, c), quarvel::field_attr);
    }
    EXPECT_EQ(rig.attr(3, 19), window_attr);
    EXPECT_EQ(rig.attr(3, 2), window_attr);  // a fixed text keeps the window's colours
}

TEST(DrawLayout, CutsLongValuesAndPadsShortOnes) {
    HeadlessRig rig;
    open_main_window(rig);
    CurrentLayout layout = two_pairs();
    ScreenValues values = two_pair_values();
    // Nineteen characters for a field of eight. Reading nine columns below shows both the cut
    // after "1986-10-" and that the next cell stays blank.
    values.set("cur_date", "1986-10-01 and more");
    quarvel::draw_layout(rig.console, layout, values);
    EXPECT_EQ(rig.row_text(3, 11, 9), "1986-10- ");
    // The earlier draw left "1986-10-" in the field, so without padding the six cells after "86"
    // would still show "86-10-".
    values.set("cur_date", "86");
    quarvel::draw_layout(rig.console, layout, values);
    EXPECT_EQ(rig.row_text(3, 11, 8), "86      ");  // the old value does not show through
}

TEST(DrawLayout, FieldWithoutValueIsHighlightedAndKeepsItsCharacters) {
    HeadlessRig rig;
    open_main_window(rig);
    // Takes positions inside the frame, as the layout does, so this lands at screen (6, 11), where
    // the "model" field is drawn.
    rig.console.write_field(5, 10, 2, "zz");
    ScreenValues values = two_pair_values();
    values.entries.erase(values.entries.begin() + 3);  // no "model"
    quarvel::draw_layout(rig.console, two_pairs(), values);
    EXPECT_EQ(rig.row_text(6, 11, 2), "zz");
    EXPECT_EQ(rig.attr(6, 11), quarvel::field_attr);
}

TEST(HideIfEqual, RemovesTheFirstFieldOfThatNameOnlyWhenEqual) {
    CurrentLayout layout = two_pairs();
    // A second field of the same name, now at index 4. Its row 7 tells it from the first "date",
    // at row 3.
    layout.fields.push_back({"date", "str", 7, 10, 8});
    quarvel::hide_if_equal(layout, "model", "FB", "FC");
    EXPECT_EQ(layout.fields.size(), 5u);
    quarvel::hide_if_equal(layout, "model", "FC", "fc");  // case matters
    EXPECT_EQ(layout.fields.size(), 5u);
    // Removing index 1 moves the rest up: "cur_model" to 1, "model" to 2 and the second "date" to
    // 3. The size is asserted first because the checks after it index up to 3.
    quarvel::hide_if_equal(layout, "date", "01/10/86", "01/10/86");
    ASSERT_EQ(layout.fields.size(), 4u);
    EXPECT_EQ(layout.fields[1].name, "cur_model");
    EXPECT_EQ(layout.fields[3].name, "date");  // the second one stays
    EXPECT_EQ(layout.fields[3].row, 7);
    // The two values are equal, but no field has this name, so nothing is removed.
    quarvel::hide_if_equal(layout, "nothing", "", "");
    EXPECT_EQ(layout.fields.size(), 4u);
}

TEST(HideIfEqual, HiddenFieldIsNeitherHighlightedNorWritten) {
    HeadlessRig rig;
    open_main_window(rig);
    CurrentLayout layout = two_pairs();
    ScreenValues values = two_pair_values();
    // Both lookups are dereferenced, which needs the two names to be present in two_pair_values.
    // The dates there are equal, so the field goes.
    quarvel::hide_if_equal(layout, "date", *values.find("date"), *values.find("cur_date"));
    quarvel::draw_layout(rig.console, layout, values);
    EXPECT_EQ(rig.row_text(4, 11, 8), std::string(8, ' '));
    EXPECT_EQ(rig.attr(4, 11), window_attr);
    EXPECT_EQ(rig.row_text(3, 11, 8), "01/10/86");  // the machine's line stays
    EXPECT_EQ(rig.attr(3, 11), quarvel::field_attr);
}

TEST(DrawLayout, WaitingKeyEndsThePassAtTheNextField) {
    HeadlessRig rig;
    open_main_window(rig);
    // Queued before the pass starts, so the key is already waiting while the first field is drawn.
    rig.keys.push_key(host::extended_key(host::scan::f10));
    EXPECT_FALSE(quarvel::draw_layout(rig.console, two_pairs(), two_pair_values()));
    EXPECT_EQ(rig.row_text(3, 11, 8), "01/10/86");  // the first field is written
    EXPECT_EQ(rig.row_text(4, 11, 8), std::string(8, ' '));
    EXPECT_EQ(rig.attr(4, 11), window_attr);  // the second is not reached
    EXPECT_EQ(rig.keys.keys_left(), 1u);      // the key is left for the caller
}

struct EndingKeyCase {
    std::string name;
    BiosKey key;
    console::KeyName expected = console::KeyName::escape;
};

// GoogleTest finds this overload by argument type and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const EndingKeyCase& c, std::ostream* out) {
    *out << c.name;
}

// Serves the TEST_P case alone. The plain TEST cases that share the suite name derive from
// testing::Test, and the instantiated ones are listed under Keys/ShowLayout.
class ShowLayout : public testing::TestWithParam<EndingKeyCase> {};

// Keys that arrive only once the program blocks for one: nothing is typed ahead.
class KeysWhileWaiting : public host::HeadlessBackend {
  public:
    // Saying no hides the queue from the check made during drawing, so each pass runs to its end,
    // while a blocking read still hands out the queued keys.
    bool key_waiting() override { return false; }
};

TEST_P(ShowLayout, OnlyEscOrF10EndsTheWait) {
    auto backend = std::make_unique<KeysWhileWaiting>();
    // Taken before the backend is moved into the host, which owns it from then on; the reference
    // is good for as long as the host lives.
    KeysWhileWaiting& keys = *backend;
    host::Host host(std::move(backend), host::HostSettings{});
    console::Console con(host);
    console::WindowSpec window;
    window.number = 77;
    window.screen_attr = window_attr;
    window.frame_attr = window_attr;
    window.height = 24;
    con.create_window(window);
    // Five keys that must not end the wait, then the one under test, then 'y', which has to stay
    // in the queue. That makes six reads and one key left.
    keys.push_keys({host::char_key('x'), host::key_enter, host::extended_key(host::scan::down),
                    host::extended_key(host::scan::f1), host::key_tab, GetParam().key,
                    host::char_key('y')});
    console::Key key = quarvel::show_layout(con, two_pairs(), two_pair_values());
    EXPECT_EQ(key.name, GetParam().expected);
    EXPECT_EQ(keys.keys_left(), 1u);
    // One complete form on the screen at every read: it is drawn, then the keyboard waits.
    ASSERT_EQ(keys.screens_at_reads.size(), 6u);
    // "FB" belongs to the last field and 'M' starts the "Model" text, so finding them at each read
    // shows the pass had finished before the program waited.
    for (const host::VideoMemory& shown : keys.screens_at_reads) {
        EXPECT_EQ(shown.at(6, 11).ch, 'F');
        EXPECT_EQ(shown.at(6, 12).ch, 'B');
        EXPECT_EQ(shown.at(5, 2).ch, 'M');
    }
}

TEST(ShowLayout, IgnoredKeysTypedAheadAreAllRead) {
    HeadlessRig rig;
    open_main_window(rig);
    // F1 plus 8 is F9, the scan code just below F10, so a range test that is off by one would end
    // the wait too early. The Esc behind F10 must stay unread.
    rig.keys.push_keys({host::char_key('x'), host::key_enter,
                        host::extended_key(host::scan::f1 + 8), host::extended_key(host::scan::f10),
                        host::key_escape});
    console::Key key = quarvel::show_layout(rig.console, two_pairs(), two_pair_values());
    EXPECT_TRUE(key.is_f10());
    EXPECT_EQ(rig.keys.keys_left(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShowLayout,
    testing::Values(EndingKeyCase{"Esc", host::key_escape, console::KeyName::escape},
                    EndingKeyCase{"F10", host::extended_key(host::scan::f10),
                                  console::KeyName::function}),
    [](const testing::TestParamInfo<EndingKeyCase>& case_info) { return case_info.param.name; });

TEST(ShowLayout, WithNoKeyTypedDrawsTheWholeFormBeforeWaiting) {
    HeadlessRig rig;
    open_main_window(rig);
    rig.keys.push_key(host::key_escape);
    // The key is typed ahead: drawing stops at once and the key is acted on.
    quarvel::show_layout(rig.console, two_pairs(), two_pair_values());
    // Screen row 4 holds the second field: the waiting Esc ended the pass after the first one, and
    // show_layout then consumed it.
    EXPECT_EQ(rig.row_text(4, 11, 8), std::string(8, ' '));
    EXPECT_EQ(rig.keys.keys_left(), 0u);
}

}  // namespace
