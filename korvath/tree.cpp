#include "korvath/tree.h"

#include <vector>

namespace korvath {

FamilyTree::FamilyTree(const std::array<TreeRow, family_tree_size>& rows) : rows_(rows) {
    // One walk over the pre-order rows with the chain of open ancestors: a row closes
    // every open node at its level or deeper, and its parent is the open node left on top.
    std::vector<int> open;
    for (int i = 0; i < size(); ++i) {
        while (!open.empty() && level(open.back()) >= level(i)) {
            subtree_end_[static_cast<std::size_t>(open.back())] = i;
            open.pop_back();
        }
        parent_[static_cast<std::size_t>(i)] = open.empty() ? -1 : open.back();
        if (!open.empty()) {
            ++child_count_[static_cast<std::size_t>(open.back())];
        }
        open.push_back(i);
    }
    for (int node : open) {
        subtree_end_[static_cast<std::size_t>(node)] = size();
    }
}

int FamilyTree::first_child(int node) const {
    int next = node + 1;
    return next < subtree_end(node) ? next : -1;
}

int FamilyTree::next_sibling(int node) const {
    int up = parent(node);
    if (up < 0) {
        return -1;
    }
    int next = subtree_end(node);
    return next < subtree_end(up) ? next : -1;
}

const FamilyTree& family_tree() {
    static const FamilyTree tree(family_tree_rows);
    return tree;
}

}  // namespace korvath
