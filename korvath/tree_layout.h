// The layout of the family tree on a canvas of character cells. The tree grows upward:
// the root's label is on canvas row 20, every generation stands three rows above its
// parent, and the layout's left edge is canvas column 0. Nothing of it is stored: a walk
// computes every node's place while it hands the labels, lines and junctions to a sink,
// which draws them (the draw pass) or records them (tests, tools).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "korvath/tree.h"

namespace korvath {

enum class Orientation { up };

constexpr int root_canvas_row = 20;
constexpr int rows_per_generation = 3;

// Code page 437 line characters.
namespace line_char {
constexpr std::uint8_t vertical = 0xB3;
constexpr std::uint8_t horizontal = 0xC4;
constexpr std::uint8_t up_right = 0xC0;
constexpr std::uint8_t up_left = 0xD9;
constexpr std::uint8_t up_down_right = 0xC3;
constexpr std::uint8_t up_down_left = 0xB4;
constexpr std::uint8_t cross = 0xC5;
constexpr std::uint8_t up_left_right = 0xC1;
constexpr std::uint8_t left_right_down = 0xC2;
}  // namespace line_char

// The junction on the parent's line for a child whose centre is `child`, among children
// centred from `first` to `last`, below a parent centred on `parent`.
constexpr std::uint8_t junction_char(int first, int last, int child, int parent) {
    if (first == parent && child == parent) {
        return line_char::up_down_right;
    }
    if (last == parent && child == parent) {
        return line_char::up_down_left;
    }
    if (child == first) {
        return line_char::up_right;
    }
    if (child == last) {
        return line_char::up_left;
    }
    if (child == parent) {
        return line_char::cross;
    }
    return line_char::up_left_right;
}

struct NodePlacement {
    int next_col = 0;  // the next free column after the node's subtree
    int centre = 0;    // the node's centre column
};

// Lays out `node` with its label on canvas row `row` and its subtree from column `col`,
// and hands every element to the sink as soon as its place is known: a node after its
// whole subtree, sibling subtrees from left to right. The sink provides
//   bool stop();                                          asked before every node
//   void label(int node, int row, int col);
//   void vertical_line(int col, int row_from, int row_to);    rows [row_from, row_to)
//   void horizontal_line(int row, int col_from, int col_to);  columns [col_from, col_to)
//   void junction(int row, int col, std::uint8_t ch);
// Empty when the sink stopped the walk.
template <class Sink>
std::optional<NodePlacement> lay_out_node(const FamilyTree& tree, int node, int row, int col,
                                          Sink& sink) {
    if (sink.stop()) {
        return std::nullopt;
    }
    const int length = static_cast<int>(tree.label(node).size());
    const int first = tree.first_child(node);
    if (first < 0) {
        sink.label(node, row, col);
        return NodePlacement{col + length + 1, col + (length + 1) / 2};
    }

    // The children side by side on the row above; the node's own label does not widen
    // its subtree, so a wide parent of a narrow chain may run into its neighbour.
    const int child_row = row - rows_per_generation;
    std::vector<int> centres;
    centres.reserve(static_cast<std::size_t>(tree.child_count(node)));
    int next_col = col;
    int centre_sum = 0;
    for (int child = first; child >= 0; child = tree.next_sibling(child)) {
        std::optional<NodePlacement> placed = lay_out_node(tree, child, child_row, next_col, sink);
        if (!placed) {
            return std::nullopt;
        }
        next_col = placed->next_col;
        centres.push_back(placed->centre);
        centre_sum += placed->centre;
    }
    const int k = static_cast<int>(centres.size());
    const int centre = centre_sum / k;
    sink.label(node, row, std::max(col, centre - length / 2));

    if (k == 1) {
        sink.vertical_line(centre, row - 2, row);
        return NodePlacement{next_col, centre};
    }
    const int first_centre = centres.front();
    const int last_centre = centres.back();
    sink.horizontal_line(row - 1, first_centre + 1, last_centre);
    bool child_below_centre = false;
    for (int i = k - 1; i >= 0; --i) {
        const int at = centres[static_cast<std::size_t>(i)];
        sink.vertical_line(at, row - 2, row - 1);
        sink.junction(row - 1, at, junction_char(first_centre, last_centre, at, centre));
        child_below_centre = child_below_centre || at == centre;
    }
    if (!child_below_centre) {
        sink.junction(row - 1, centre, line_char::left_right_down);
    }
    return NodePlacement{next_col, centre};
}

// The whole tree from its root, in the one orientation there is.
template <class Sink>
std::optional<NodePlacement> lay_out_tree(const FamilyTree& tree, Orientation orientation,
                                          Sink& sink) {
    (void)orientation;  // the tree always grows upward
    return lay_out_node(tree, FamilyTree::root, root_canvas_row, 0, sink);
}

}  // namespace korvath
