// The draw pass on a real console: what shows in the tree window for a view origin and a
// cursor, clipping, marking and giving up when a key is waiting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korvath/browser.h"
#include "korvath/tree.h"
#include "korvath/tree_draw.h"
#include "support/korvath_rig.h"

namespace {

using korvath::family_tree;
using korvath::PassEnd;
using korvath::TreeChoice;
using korvath::ViewOrigin;
using test_support::interior_attr;
using test_support::interior_cells;
using test_support::interior_text;
using test_support::KorvathRig;

// Carries both results of one pass: the value draw_tree returns and the keys it writes through its
// last argument. They are independent, since an abandoned pass can still leave a key in choice if
// the label under the cursor was drawn before the stop.
struct Drawn {
    PassEnd end = PassEnd::finished;
    TreeChoice choice;
};

// The border takes one cell on each side of the 24 by 80 window and leaves an interior of 22 by
// 78. Interior cell (r, c) is therefore screen cell (r + 1, c + 1) where a test reads video memory
// directly.
void open_tree_window(KorvathRig& rig) {
    rig.console.create_window(korvath::tree_window_number, korvath::window_attr,
                              korvath::window_attr, std::string(korvath::tree_title), 0, 0, 24, 80);
}

Drawn draw(KorvathRig& rig, ViewOrigin origin, int cursor_row = 0, int cursor_col = 0) {
    // The cursor must be placed before the pass, because draw_tree gets no cursor argument and
    // works from the console's own.
    rig.console.set_cursor(cursor_row, cursor_col);
    Drawn drawn;
    drawn.end = korvath::draw_tree(rig.console, korvath::Orientation::up, family_tree(), origin,
                                   drawn.choice);
    return drawn;
}

// Hands out a reference to the rig's live screen, so a read after a second draw sees the new
// contents. Tests that compare before and after take a copy through interior_cells first.
const host::VideoMemory& video(const KorvathRig& rig) {
    return rig.host.video();
}

// With the start origin, canvas column 830 is interior column 0 and canvas rows equal interior
// rows. The root label begins at canvas column 852, hence interior 22. "Eden 3.16" begins at 825,
// five columns left of the view, which cuts "Eden " and leaves "3.16".
TEST(KorvathDraw, InitialViewShowsRootAtsAndTheCutEdenLabel) {
    KorvathRig rig;
    open_tree_window(rig);
    Drawn drawn = draw(rig, korvath::start_origin);
    EXPECT_EQ(drawn.end, PassEnd::finished);
    EXPECT_TRUE(drawn.choice.empty()) << "no label lies on canvas row 0";

    EXPECT_EQ(interior_text(video(rig), 20, 22, 15), "Original IBM PC");
    EXPECT_EQ(interior_text(video(rig), 20, 21, 1), " ");
    EXPECT_EQ(interior_text(video(rig), 20, 37, 1), " ");
    EXPECT_EQ(interior_text(video(rig), 17, 45, 5), " ATs ");
    EXPECT_EQ(interior_text(video(rig), 14, 0, 4), "3.16");
    for (int c = 22; c <= 36; ++c) {
        EXPECT_EQ(interior_attr(video(rig), 20, c), korvath::label_attr);
    }
    EXPECT_EQ(interior_attr(video(rig), 14, 0), korvath::label_attr);
    EXPECT_EQ(interior_attr(video(rig), 20, 21), korvath::window_attr);

    // The root's line: C2h above its centre (859), C1h above " ATs " (877), C4h between;
    // line characters keep the window's attribute.
    EXPECT_EQ(video(rig).at(20, 30).ch, 0xC2);
    // Canvas column 877 is interior 877 - 830 = 47, and the border makes it screen column 48.
    EXPECT_EQ(video(rig).at(20, 48).ch, 0xC1);
    EXPECT_EQ(video(rig).at(20, 1).ch, 0xC4);
    EXPECT_EQ(video(rig).at(20, 78).ch, 0xC4);
    EXPECT_EQ(video(rig).at(20, 30).attr, korvath::window_attr);
    // The single line from " ATs " down to the root's line, and the group line above it.
    EXPECT_EQ(video(rig).at(19, 48).ch, 0xB3);
    EXPECT_EQ(video(rig).at(17, 48).ch, 0xC2);
    EXPECT_EQ(video(rig).at(17, 47).ch, 0xC1);
}

TEST(KorvathDraw, LabelUnderTheCursorIsMarkedAndItsKeyIsTheChoice) {
    KorvathRig rig;
    open_tree_window(rig);
    // Interior column 36 is the last cell of the root label, 22 + 15 - 1, so its right end is
    // tested as well.
    Drawn drawn = draw(rig, korvath::start_origin, 20, 36);
    EXPECT_EQ(drawn.choice, TreeChoice{"IBM-001"});
    for (int c = 22; c <= 36; ++c) {
        EXPECT_EQ(interior_attr(video(rig), 20, c), korvath::cursor_attr) << c;
    }
    EXPECT_EQ(interior_attr(video(rig), 20, 37), korvath::window_attr);

    // Only the visible part of a cut label counts: "3.16" from interior column 0.
    Drawn eden = draw(rig, korvath::start_origin, 14, 3);
    EXPECT_EQ(eden.choice, TreeChoice{"EDEN3-16"});
    Drawn beside = draw(rig, korvath::start_origin, 14, 4);
    EXPECT_TRUE(beside.choice.empty());
}

TEST(KorvathDraw, RedrawingMovesTheMarkWithTheCursor) {
    KorvathRig rig;
    open_tree_window(rig);
    draw(rig, korvath::start_origin, 20, 30);
    // Nothing is cleared between the two draws, so the second pass itself must give the old label
    // its plain attribute back.
    Drawn moved = draw(rig, korvath::start_origin, 17, 46);
    EXPECT_EQ(moved.choice, TreeChoice{"ATS"});
    EXPECT_EQ(interior_attr(video(rig), 20, 30), korvath::label_attr);
    EXPECT_EQ(interior_attr(video(rig), 17, 45), korvath::cursor_attr);
}

TEST(KorvathDraw, CursorOnOverlappingLabelsTakesBothKeysFirstDrawnFirst) {
    KorvathRig rig;
    open_tree_window(rig);
    // "Phoenix 01.02.00" at canvas (8, 239-254), "Phoenix 3.05TA" from 252.
    Drawn drawn = draw(rig, ViewOrigin{0, 230}, 8, 253 - 230);
    // Canvas column 253 lies in the shared cells 252 to 254. The later label covers them on
    // screen, yet the earlier key is still taken, so the choice can't be read back from the
    // picture.
    EXPECT_EQ(drawn.choice, (TreeChoice{"PSA1-020", "PTL3-05T"}));
    EXPECT_EQ(interior_text(video(rig), 8, 239 - 230, 27), "Phoenix 01.02Phoenix 3.05TA");
}

TEST(KorvathDraw, LabelCutByTheRightEdgeShowsItsFirstCharacters) {
    KorvathRig rig;
    open_tree_window(rig);
    // Origin column 782 puts the label at interior 70, which leaves room for 8 of its 15
    // characters.
    draw(rig, ViewOrigin{0, 852 - 70}, 20, 77);
    EXPECT_EQ(interior_text(video(rig), 20, 70, 8), "Original");
    EXPECT_EQ(interior_attr(video(rig), 20, 77), korvath::cursor_attr);
}

TEST(KorvathDraw, LinesAreClippedToTheView) {
    KorvathRig rig;
    open_tree_window(rig);
    // Row 19 of the canvas on interior row 0: the root's line, nothing of the labels.
    draw(rig, ViewOrigin{19, 1200});
    EXPECT_EQ(interior_text(video(rig), 0, 0, 41),
              std::string(40, '\xC4') + "\xD9");  // ends in D9h at the last group, 1240
    EXPECT_EQ(interior_text(video(rig), 0, 41, 37), std::string(37, ' '));
    EXPECT_EQ(interior_text(video(rig), 1, 0, 78), std::string(78, ' '));
    // The line's left end: C0h at 159, nothing left of it.
    KorvathRig left;
    open_tree_window(left);
    draw(left, ViewOrigin{19, 140});
    EXPECT_EQ(interior_text(video(left), 0, 0, 21), std::string(19, ' ') + "\xC0\xC4");
}

class KorvathEmptyView : public testing::TestWithParam<ViewOrigin> {};

TEST_P(KorvathEmptyView, DrawsNothingAndLeavesTheChoiceEmpty) {
    KorvathRig rig;
    open_tree_window(rig);
    std::vector<host::Cell> before = interior_cells(video(rig));
    // Steps of 7 and 11 reach rows 0 to 21 and columns 0 to 77, so the corners are among the 32
    // cursor cells.
    for (int row = 0; row < 22; row += 7) {
        for (int col = 0; col < 78; col += 11) {
            Drawn drawn = draw(rig, GetParam(), row, col);
            EXPECT_EQ(drawn.end, PassEnd::finished);
            EXPECT_TRUE(drawn.choice.empty());
        }
    }
    EXPECT_EQ(interior_cells(video(rig)), before);
}

// The first four origins miss the picture by a single row or column: the view starts below the
// root's row 20, ends at row -161 above the top label at -160, ends at column -1, or starts just
// right of the last label cell, 1251. The other two are far away.
INSTANTIATE_TEST_SUITE_P(
    Origins, KorvathEmptyView,
    testing::Values(ViewOrigin{21, 830}, ViewOrigin{-182, 830}, ViewOrigin{0, -78},
                    ViewOrigin{0, 1252}, ViewOrigin{-3000, -3000}, ViewOrigin{500, 20000}),
    [](const testing::TestParamInfo<ViewOrigin>& case_info) {
        // A gtest name may hold only letters, digits and underscores, so -182 becomes minus182.
        auto name = [](int v) { return (v < 0 ? "minus" : "") + std::to_string(v < 0 ? -v : v); };
        return "row_" + name(case_info.param.row) + "_col_" + name(case_info.param.col);
    });

TEST(KorvathDraw, WaitingKeyAbandonsThePassWithoutReadingIt) {
    KorvathRig rig;
    open_tree_window(rig);
    std::vector<host::Cell> before = interior_cells(video(rig));
    rig.keys.type_ahead(host::char_key('x'));
    Drawn drawn = draw(rig, korvath::start_origin, 20, 30);
    EXPECT_EQ(drawn.end, PassEnd::abandoned);
    EXPECT_TRUE(drawn.choice.empty());
    EXPECT_EQ(interior_cells(video(rig)), before);
    EXPECT_EQ(rig.keys.keys_left(), 1u);
}

TEST(KorvathDraw, KeyArrivingMidPassStopsItBeforeTheNextNode) {
    KorvathRig rig;
    open_tree_window(rig);
    // Rows 1-239 are checked before "Eden 3.16" (row 239) is drawn; the key arrives after.
    rig.keys.type_ahead(host::char_key('x'), 1, 239);
    Drawn drawn = draw(rig, korvath::start_origin, 14, 0);
    EXPECT_EQ(drawn.end, PassEnd::abandoned);
    EXPECT_EQ(drawn.choice, TreeChoice{"EDEN3-16"});
    // 239 checks pass and the 240th, made for the node after "Eden 3.16", finds the key. That
    // label is a leaf, drawn on its own visit, whereas the root is visited first but waits for its
    // whole subtree.
    EXPECT_EQ(rig.keys.checks, 240);
    EXPECT_EQ(interior_text(video(rig), 14, 0, 4), "3.16");
    EXPECT_EQ(interior_text(video(rig), 20, 22, 15), std::string(15, ' '))
        << "the root is drawn last";
}

TEST(KorvathDraw, FullPassAsksForAKeyBeforeEveryNode) {
    KorvathRig rig;
    open_tree_window(rig);
    draw(rig, korvath::start_origin);
    // One check for each of the 429 nodes: those outside the view are walked too.
    EXPECT_EQ(rig.keys.checks, 429);
}

}  // namespace
