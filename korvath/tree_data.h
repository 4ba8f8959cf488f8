// The built-in family tree as a constant table of rows in pre-order.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace korvath {

struct TreeRow {
    int level = 0;           // 1 for the root, 2 for the group nodes
    std::string_view label;  // drawn in the node's box exactly as stored, blanks included
    std::string_view key;    // the bios_sig_file of the node's signature record
};

constexpr std::size_t family_tree_size = 429;

extern const std::array<TreeRow, family_tree_size> family_tree_rows;

}  // namespace korvath
