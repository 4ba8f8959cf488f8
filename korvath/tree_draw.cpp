/*
 * Draws the part of the laid-out tree that falls inside the window. draw_tree wraps the console,
 * the tree, the origin and the choice in a sink and hands it to lay_out_tree, which calls back for
 * the labels, lines and junctions as their places become known. The sink turns canvas cells into
 * view cells by subtracting the origin, and cuts or drops what lies outside. Nothing here empties
 * the choice, so keys found under the cursor add to what the caller passed in.
 */
#include "korvath/tree_draw.h"

#include <algorithm>

namespace korvath {
namespace {

// Draws the elements the layout hands over, each clipped to the view. The origin and the
// view size are read afresh for every element.
class ViewSink {
  public:
    ViewSink(console::Console& console, const FamilyTree& tree, const ViewOrigin& origin,
             TreeChoice& choice)
        : console_(console), tree_(tree), origin_(origin), choice_(choice) {}

    bool stop() { return console_.key_waiting(); }

    void label(int node, int row, int col) {
        const int r0 = origin_.row;
        const int c0 = origin_.col;
        const int rows = console_.interior_rows();
        const int cols = console_.interior_cols();
        const std::string_view text = tree_.label(node);
        const int length = static_cast<int>(text.size());
        if (row < r0 || row > r0 + rows - 1 || col >= c0 + cols || col + length <= c0) {
            return;
        }
        // Both ends are view columns, and end is exclusive. With the origin at column 830, a label
        // of 6 characters at column 828 gets start 0 and end 4, and the substr below skips its
        // first 2 characters.
        const int start = std::max(col - c0, 0);
        const int end = std::min(col - c0 + length, cols);
        const int view_row = row - r0;
        console_.write_field(view_row, start, end - start,
                             text.substr(static_cast<std::size_t>(start - (col - c0))));
        console_.set_field_attr(view_row, start, end - start, label_attr);
        const auto [cursor_row, cursor_col] = console_.cursor();
        if (cursor_row == view_row && cursor_col >= start && cursor_col < end) {
            console_.set_field_attr(view_row, start, end - start, cursor_attr);
            // The key is a view into the tree's rows, so they must outlive the choice.
            choice_.push_back(tree_.key(node));
        }
    }

    void vertical_line(int col, int row_from, int row_to) {
        const int r0 = origin_.row;
        const int c0 = origin_.col;
        const int rows = console_.interior_rows();
        const int cols = console_.interior_cols();
        if (col < c0 || col >= c0 + cols || row_from >= r0 + rows || row_to < r0) {
            return;
        }
        // row_to is exclusive. A line over rows 18 to 20 seen from origin row 19 covers view row 0
        // alone, and one whose row_to equals the origin row passes the test above but draws
        // nothing.
        const int last = std::min(row_to, r0 + rows) - r0;
        for (int r = std::max(row_from, r0) - r0; r < last; ++r) {
            console_.write_cell(r, col - c0, line_char::vertical);
        }
    }

    void horizontal_line(int row, int col_from, int col_to) {
        const int r0 = origin_.row;
        const int c0 = origin_.col;
        const int rows = console_.interior_rows();
        const int cols = console_.interior_cols();
        if (row < r0 || row >= r0 + rows || col_from >= c0 + cols || col_to <= c0) {
            return;
        }
        const int last = std::min(col_to, c0 + cols) - c0;
        for (int c = std::max(col_from, c0) - c0; c < last; ++c) {
            console_.write_cell(row - r0, c, line_char::horizontal);
        }
    }

    void junction(int row, int col, std::uint8_t ch) {
        const int r0 = origin_.row;
        const int c0 = origin_.col;
        if (row < r0 || row >= r0 + console_.interior_rows() || col < c0 ||
            col >= c0 + console_.interior_cols()) {
            return;
        }
        console_.write_cell(row - r0, col - c0, ch);
    }

  private:
    console::Console& console_;
    const FamilyTree& tree_;
    const ViewOrigin& origin_;
    TreeChoice& choice_;
};

}  // namespace

PassEnd draw_tree(console::Console& console, Orientation orientation, const FamilyTree& tree,
                  const ViewOrigin& origin, TreeChoice& choice) {
    ViewSink sink(console, tree, origin, choice);
    // An abandoned pass leaves on the screen what it drew so far, and in the choice the keys it
    // had already found.
    return lay_out_tree(tree, orientation, sink) ? PassEnd::finished : PassEnd::abandoned;
}

}  // namespace korvath
