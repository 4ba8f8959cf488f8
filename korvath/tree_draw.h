// The draw pass: lays the family tree out and draws the part of it that falls into the
// current window's interior, marking the label under the window's cursor.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "korvath/tree.h"
#include "korvath/tree_layout.h"

namespace korvath {

constexpr std::uint8_t label_attr = 0x70;   // black on light grey
constexpr std::uint8_t cursor_attr = 0x01;  // blue on black: the label under the cursor

// The canvas cell shown in the top-left interior cell of the tree window.
struct ViewOrigin {
    int row = 0;
    int col = 830;
};

// The keys of the labels found under the cursor during a pass, in drawing order; the
// first is the choice. More than one only where labels overlap.
using TreeChoice = std::vector<std::string_view>;

enum class PassEnd { finished, abandoned };

// One pass over the whole tree on the current window. Cells it does not draw keep what
// they held. Abandoned, without reading the key, as soon as a key is waiting.
PassEnd draw_tree(console::Console& console, Orientation orientation, const FamilyTree& tree,
                  const ViewOrigin& origin, TreeChoice& choice);

}  // namespace korvath
