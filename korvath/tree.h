// The family tree as nodes: an index over the constant row table that gives every node
// its children in order. Built once from the table and never changed; every part of the
// viewer refers to this one structure.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "korvath/tree_data.h"

namespace korvath {

class FamilyTree {
  public:
    explicit FamilyTree(const std::array<TreeRow, family_tree_size>& rows);

    static constexpr int root = 0;
    int size() const { return static_cast<int>(family_tree_size); }

    std::string_view label(int node) const { return rows_[static_cast<std::size_t>(node)].label; }
    std::string_view key(int node) const { return rows_[static_cast<std::size_t>(node)].key; }
    int level(int node) const { return rows_[static_cast<std::size_t>(node)].level; }

    // Children in their left-to-right order: the first, then each next sibling; -1 ends.
    int first_child(int node) const;
    int next_sibling(int node) const;
    int child_count(int node) const { return child_count_[static_cast<std::size_t>(node)]; }
    // The row after the node's whole subtree.
    int subtree_end(int node) const { return subtree_end_[static_cast<std::size_t>(node)]; }
    // The nearest earlier row one level up, or -1 for the root.
    int parent(int node) const { return parent_[static_cast<std::size_t>(node)]; }

  private:
    const std::array<TreeRow, family_tree_size>& rows_;
    std::array<int, family_tree_size> subtree_end_{};
    std::array<int, family_tree_size> parent_{};
    std::array<int, family_tree_size> child_count_{};
};

// The built-in tree.
const FamilyTree& family_tree();

}  // namespace korvath
