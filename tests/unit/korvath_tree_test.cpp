// The built-in family tree: its shape, its keys in order, the rows that are fixed, and
// the layout that its labels give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/ascii.h"
#include "korvath/tree.h"
#include "korvath/tree_data.h"
#include "korvath/tree_layout.h"

namespace {

using korvath::family_tree;
using korvath::FamilyTree;

// Everything a layout walk hands over, in order.
struct Recorder {
    // Row and col are the canvas position of the first character; rows turn negative towards the
    // top. order is the vector's size before the push, so the first label gets 0 and a larger
    // order means drawn later, on top where labels share cells.
    struct Label {
        int node = 0;
        int row = 0;
        int col = 0;
        int order = 0;
    };
    // A half-open run of cells: from belongs to the line and to does not. The vertical line
    // {centre, 12, 14} fills rows 12 and 13 and leaves row 14 to the label. The defaulted
    // comparison lets EXPECT_EQ and std::find match whole lines.
    struct Line {
        int fixed = 0;  // the column of a vertical line, the row of a horizontal one
        int from = 0;
        int to = 0;
        bool operator==(const Line&) const = default;
    };
    struct Junction {
        int row = 0;
        int col = 0;
        std::uint8_t ch = 0;
    };

    // Counts the ask before judging it. With stop_after at 100 the first 100 asks return false and
    // the 101st returns true; 0 stops the walk on the first ask and a negative value never does.
    bool stop() {
        ++stops;
        return stop_after >= 0 && stops > stop_after;
    }
    void label(int node, int row, int col) {
        labels.push_back({node, row, col, static_cast<int>(labels.size())});
    }
    void vertical_line(int col, int from, int to) { verticals.push_back({col, from, to}); }
    void horizontal_line(int row, int from, int to) { horizontals.push_back({row, from, to}); }
    void junction(int row, int col, std::uint8_t ch) { junctions.push_back({row, col, ch}); }

    int stop_after = -1;
    int stops = 0;
    std::vector<Label> labels;
    std::vector<Line> verticals;
    std::vector<Line> horizontals;
    std::vector<Junction> junctions;
};

// Runs the walk once, on first use, and keeps the record until the program ends, so tests can
// share it and the references that placed() returns stay valid. A test that needs its own stop
// point makes its own Recorder.
const Recorder& whole_layout() {
    static const Recorder recorded = [] {
        Recorder r;
        korvath::lay_out_tree(family_tree(), korvath::Orientation::up, r);
        return r;
    }();
    return recorded;
}

// Searches by key because labels repeat and can't name a node. A missing key adds a failure that
// does not end the test, so the caller carries on with -1.
int node_of(std::string_view key) {
    const FamilyTree& tree = family_tree();
    for (int i = 0; i < tree.size(); ++i) {
        if (tree.key(i) == key) {
            return i;
        }
    }
    ADD_FAILURE() << "no node with key " << key;
    return -1;
}

// Returns a reference into the shared layout. If the node has no label, the test is marked as
// failed and a static zero label comes back, so the reference never dangles.
const Recorder::Label& placed(std::string_view key) {
    int node = node_of(key);
    for (const Recorder::Label& l : whole_layout().labels) {
        if (l.node == node) {
            return l;
        }
    }
    static const Recorder::Label none;
    ADD_FAILURE() << "no label drawn for " << key;
    return none;
}

int label_length(int node) {
    return static_cast<int>(family_tree().label(node).size());
}

// Gives the direct children in sibling order. A negative index ends the walk, so a leaf yields an
// empty list.
std::vector<int> children(int node) {
    std::vector<int> list;
    for (int c = family_tree().first_child(node); c >= 0; c = family_tree().next_sibling(c)) {
        list.push_back(c);
    }
    return list;
}

// --- Shape ------------------------------------------------------------------------------

TEST(KorvathTreeShape, HasTheNodesLeavesAndLevels) {
    const FamilyTree& tree = family_tree();
    ASSERT_EQ(tree.size(), 429);
    int leaves = 0;
    int deepest = 0;
    for (int i = 0; i < tree.size(); ++i) {
        leaves += tree.first_child(i) < 0 ? 1 : 0;
        deepest = std::max(deepest, tree.level(i));
    }
    // Each chain ends in one leaf, so this equals the number of chains that the groups hold
    // together.
    EXPECT_EQ(leaves, 118);
    // The longest chain starts at level 3 and has 59 nodes: 3 + 59 - 1 = 61.
    EXPECT_EQ(deepest, 61);
    EXPECT_EQ(tree.level(FamilyTree::root), 1);
    EXPECT_EQ(tree.label(FamilyTree::root), "Original IBM PC");
    EXPECT_EQ(tree.key(FamilyTree::root), "IBM-001");
}

// In pre-order the level may fall by any amount from one row to the next but can rise by only one.
// The messages give 1-based rows, hence index + 1.
TEST(KorvathTreeShape, RowsArePreOrderWithParentsOneLevelUp) {
    const FamilyTree& tree = family_tree();
    for (int i = 1; i < tree.size(); ++i) {
        int parent = tree.parent(i);
        // Fatal, because a parent of -1 would otherwise be used as a node on the next line.
        ASSERT_GE(parent, 0) << "row " << i + 1;
        EXPECT_EQ(tree.level(parent), tree.level(i) - 1) << "row " << i + 1;
        EXPECT_LE(tree.level(i), tree.level(i - 1) + 1) << "row " << i + 1 << " skips a level";
    }
    EXPECT_EQ(tree.parent(FamilyTree::root), -1);
    EXPECT_EQ(tree.subtree_end(FamilyTree::root), tree.size());
}

// The tree branches only at the root and the groups. From level 3 on a node has at most one child,
// which lets other tests walk a chain by first_child alone and take its length as a difference of
// indexes.
TEST(KorvathTreeShape, RootHasTheEightGroupsAndEveryChainNodeAtMostOneChild) {
    const FamilyTree& tree = family_tree();
    std::vector<int> groups = children(FamilyTree::root);
    ASSERT_EQ(groups.size(), 8u);
    int chains = 0;
    for (int g : groups) {
        EXPECT_EQ(tree.level(g), 2);
        int k = static_cast<int>(children(g).size());
        EXPECT_GE(k, 1) << tree.key(g);
        EXPECT_LE(k, 36) << tree.key(g);
        chains += k;
    }
    EXPECT_EQ(chains, 118);
    for (int i = 0; i < tree.size(); ++i) {
        if (tree.level(i) >= 3) {
            EXPECT_LE(children(i).size(), 1u) << tree.key(i);
        }
    }
}

TEST(KorvathTreeShape, LongestChainRunsFromPhoenix010301ToPhoenix31022) {
    const FamilyTree& tree = family_tree();
    int longest = 0;
    int longest_head = -1;
    for (int head : children(FamilyTree::root)) {
        for (int chain : children(head)) {
            // The rows of an unbranched subtree are consecutive, so end minus head is its node
            // count with the head included. The chain at index 268 ends before 327, which gives 59
            // nodes and a leaf at index 326.
            int length = tree.subtree_end(chain) - chain;
            if (length > longest) {
                longest = length;
                longest_head = chain;
            }
        }
    }
    EXPECT_EQ(longest, 59);
    EXPECT_EQ(tree.key(longest_head), "PTL1-031");
    EXPECT_EQ(tree.label(longest_head), "Phoenix 01.03.01");
    int leaf = tree.subtree_end(longest_head) - 1;
    EXPECT_EQ(tree.key(leaf), "PTL3-10K");
    EXPECT_EQ(tree.label(leaf), "Phoenix 3.10 22");
    EXPECT_EQ(tree.level(leaf), 61);
    EXPECT_EQ(tree.key(tree.parent(longest_head)), "ATS");
}

TEST(KorvathTreeShape, KeysAreUniqueAndWellFormed) {
    const FamilyTree& tree = family_tree();
    std::set<std::string_view> keys;
    for (int i = 0; i < tree.size(); ++i) {
        std::string_view key = tree.key(i);
        // insert returns false in second when the key is already in the set. Keys must be unique
        // because node_of and the cursor's choice identify a node by key alone.
        EXPECT_TRUE(keys.insert(key).second) << "duplicate key " << key;
        EXPECT_GE(key.size(), 1u);
        EXPECT_LE(key.size(), 8u) << key;
        for (char c : key) {
            bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '&';
            EXPECT_TRUE(allowed) << "key " << key << " holds '" << c << "'";
        }
    }
}

TEST(KorvathTreeShape, LabelsHaveTheirLengthsAndRepeats) {
    const FamilyTree& tree = family_tree();
    std::set<std::string_view> distinct;
    std::vector<std::string_view> longest;
    std::vector<std::string_view> trailing_blank;
    for (int i = 0; i < tree.size(); ++i) {
        std::string_view label = tree.label(i);
        distinct.insert(label);
        EXPECT_GE(label.size(), 1u);
        EXPECT_LE(label.size(), 17u) << label;
        if (label.size() == 17) {
            longest.push_back(label);
        }
        // Group labels at level 2 may end in a blank as padding, so the search for trailing blanks
        // covers levels from 3 on.
        if (tree.level(i) >= 3 && label.back() == ' ') {
            trailing_blank.push_back(tree.key(i));
        }
        for (char c : label) {
            // Where char is signed, bytes from 80h up are negative and fail the first comparison
            // as well.
            EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "label " << label << " holds a control byte";
        }
    }
    EXPECT_EQ(distinct.size(), 282u);
    EXPECT_EQ(longest, std::vector<std::string_view>{"Phoenix 2.52 B2.0"});
    EXPECT_EQ(trailing_blank, std::vector<std::string_view>{"PSA2-03M"});
}

TEST(KorvathTreeShape, ElevenAmiNodesInARowUnderAts) {
    const FamilyTree& tree = family_tree();
    int head = node_of("DELL2868");
    EXPECT_EQ(tree.key(tree.parent(head)), "ATS");
    // The eleven include DELL2868 itself. All show the same text, so nothing but the key tells
    // them apart.
    ASSERT_EQ(tree.subtree_end(head) - head, 11);
    for (int i = head; i < tree.subtree_end(head); ++i) {
        EXPECT_EQ(tree.label(i), "AMI") << tree.key(i);
    }
}

TEST(KorvathTreeShape, OnlyPcjrOfTheGroupLabelsHasNoBlankAtEitherEnd) {
    const FamilyTree& tree = family_tree();
    for (int g : children(FamilyTree::root)) {
        std::string_view label = tree.label(g);
        // A blank at one end is enough. Comparing this flag with the key test works in both
        // directions: PCJR must have no blank at either end, and the other seven groups must have
        // one.
        bool padded = label.front() == ' ' || label.back() == ' ';
        EXPECT_EQ(padded, tree.key(g) != "PCJR") << label;
    }
}

// --- The group nodes and every key in order ----------------------------------------------

struct GroupCase {
    // The group is picked by position, not by label, because two groups are labelled " XTs ".
    int index;  // 0 for the first group node
    const char* label;
    const char* key;
    int chains;
    int nodes_below;
    const char* keys;  // chains by "; ", a node and its child by " > "
};

// gtest finds this by argument-dependent lookup and uses it in failure messages; without it the
// struct would be printed as raw bytes.
void PrintTo(const GroupCase& c, std::ostream* os) {
    *os << c.key;
}

class KorvathTreeGroups : public testing::TestWithParam<GroupCase> {};

// Rebuilds the text of GroupCase::keys from the tree: a head with a child and a grandchild gives
// "IBM-014 > IBM-014X > IBM-019", and "; " goes before the next head. One comparison thus fixes
// the order of the chains and the order within each.
TEST_P(KorvathTreeGroups, HoldsItsChainsInOrder) {
    const GroupCase& expected = GetParam();
    const FamilyTree& tree = family_tree();
    std::vector<int> groups = children(FamilyTree::root);
    ASSERT_EQ(groups.size(), 8u);
    int g = groups[static_cast<std::size_t>(expected.index)];
    EXPECT_EQ(tree.label(g), expected.label);
    EXPECT_EQ(tree.key(g), expected.key);
    EXPECT_EQ(static_cast<int>(children(g).size()), expected.chains);
    // The loop below follows first children and would pass over a second child. This count takes
    // in every descendant, so such a node would show up here. The last -1 leaves out the group
    // itself.
    EXPECT_EQ(tree.subtree_end(g) - g - 1, expected.nodes_below);
    std::string keys;
    for (int head : children(g)) {
        if (!keys.empty()) {
            keys += "; ";
        }
        for (int n = head; n >= 0; n = tree.first_child(n)) {
            if (n != head) {
                keys += " > ";
            }
            keys += tree.key(n);
        }
    }
    EXPECT_EQ(keys, expected.keys);
}

// Adjacent string literals join, so a chain may run over a line end, and the blank at the break
// must stay inside the quotes. The counts must agree with the text: PS2 has chains of 1, 3 and 3
// nodes, which makes 3 chains and 7 nodes below.
const GroupCase group_cases[] = {
    {0, " PCs ", "PCS", 33, 70,
     "EM3-10 > DELL_310 > EM3-10A > DELL_3-3 > LQDTR3-3; AMSTRAD1; ARC2-0A > ARC2-0C > ARC2-0 > "
     "ARC2-0B; ACXT1-0; AWARD203 > AWARD204 > AWARD205; BIC1-17; BMCF4-2; CDP4-33 > CDP4-33H > "
     "CDP4-34X > CDP4-34 > CDP4-34H > CDP4-35H > CDP4-36; COMPAQ01; COMPATIB; CXT3-1; DATAVUE; "
     "DTK2-07 > DTK2-38A; EARTH1-3; EPSON-02; EXCEL3-1; FAR1-6 > FARA2-1; IBM-002 > IBM-004 > "
     "IBM-0042 > IBM-0041; KEHTRON1; PANAS-01; MIT1-01 > MIT2-12 > MIT3-30 > MIT3-50 > MIT4-10N > "
     "MIT4-71N; NETW7 > NETW7-0 > NETW8; AT&T-01 > OLIV1-36 > AT&T1-43; OTRONA-1; PCC1-000 > "
     "PCC1-010 > PSA1-020 > PSA1-030 > PSA2-01A; PTL2-27M > PTL2-27Y > PTL3-05T; SIREX-01; "
     "TANDY-01; TIABI4-2 > TIABI42T; UNKNOWN; XT1-1; ZDS1-20 > ZDS1-66; ZNIX1600"},
    {1, " XTs ", "XTS", 36, 93,
     "ARC3-00; BULL330F; CDS3-06 > CDS4-29C; CPS1-13; COMPAQ07; COPAM-02 > COPAM-01; DTK2-06 > "
     "DTK2-12 > DTK2-20 > DTK2-21 > DTK2-23 > DTK2-26 > DTK2-32 > DTK2-35 > DTK2-362 > DTK2-361 > "
     "DTK2-36 > DTK2-37 > DTK2-38 > DTK2-39 > DTK2-40X > DTK2-40Y > DTK2-40 > DTK2-42 > DTK2-421; "
     "EAGLE2-0; FT4-0; FUJI4-00; GENXT-00; IBM-0051 > IBM-005; IMP5-2; ITT1-01 > ITT3-00; "
     "KYOC2-00; PANAS-02; MCT3-1; NCR3-51 > NCR3-5; OSM2-1; DELL100; PHIL1-04 > PHIL2-4; PCC2-03; "
     "PSA1-08X > PSA2-01 > PSA2-03X > PSA2-03G > PSA2-03K > PSA2-03M > PSA2-03E > PSA2-03S > "
     "PSA2-10 > PSA2-12 > PSA2-13 > PSA2-26; PTL2-27 > PTL2-27C > PTL2-27X > PTL2-51 > PTL2-51Y > "
     "PTL2-51X > PTL2-51A > PTL2-52G > PTL2-52A > PTL2-52 > PTL2-52C > PTL3-00; QUAKE-01; "
     "SANYO112; SEEQUA33; SOFTPTCH; TC2-58; TELEX126; TOSH4-00; ACS2-4; VADM1-0B > VADM1-4C > "
     "VADM1-4B; WM1-34 > WM1-42A > WM1-42; XT1-2; ZDS1-8 > ZDS2-0 > ZDS2-1 > ZDS2-5 > ZDS2-9 > "
     "ZDS3-0B > ZDS3-1X > ZDS3-1"},
    {2, "PCjr", "PCJR", 1, 1, "IBM-006"},
    {3, " ATs ", "ATS", 28, 176,
     "ACCESS03 > ACCESS02 > ACCESS01; ALPS106B; DELL2868 > AMI-01 > DELL286 > AMI-05 > AMI-05X > "
     "AMI-03 > AMI-10 > AMI-07 > AMI-11 > AMI-09 > AMI-12; AST1-1; AWARD112 > AWARD102 > AWARD105 "
     "> AWRD105C > AWARD201 > AWRD205S > AWARD206 > AWRD207U > AWRD207W > AWRD207B > AWARD207 > "
     "AWRD207A > AWARD209 > AWRD209T > AWARD213 > AWRD213A > AWARD215 > AWARD300 > AWRD300Z > "
     "AWRD301C > AWRD301J > AWRD301B > AWRD301U > AWARD301 > AWRD301S > AWRD301X > AWRD303B > "
     "AWRD303V > AWARD303 > AWRD303D > AWRD303S > AWRD303A > AWRD303X > AWDN303C; BULL-V08 > "
     "BULLV11C > BULLL0-1 > BULLT12D > BULLU11D > BULLU11X; COMPAQ05 > COMPAQ03 > COMPAQ02 > "
     "COMPAQ11 > COMPAQ09; COPAM-03; DEC-01; DTK2-24 > DTK3-08 > DTK3-12 > DTK3-14 > DTK3-16 > "
     "DTK3-20; EDEN3-16; IBM-007 > IBM-008 > IBM-010 > IBM-010X > IBM-012 > IBM-015 > IBM-020 > "
     "IBM-021; INDT4-01 > INDT4-02; ITT2-00; KYOC109A; MIT1-48F > MIT1-52Z > MIT1-57F > MIT1-58F; "
     "NCR4-0 > NCR4-01 > NCR4-1 > NCR4-2 > NCR4-5 > NCR4-6 > NCR5-0 > NCR5-1 > NCR5B1 > NCR7A5; "
     "AT&T1-04 > AT&T2-16; PSA1-100; PTL1-031 > PTL1-033 > PTL1-0A > PTL1-10D > PTL1-10C > "
     "PTL1-10E > PTL1-10X > PTL1-83 > PTL2-00 > PTL2-00T > PTL2-00C > PTL2-10 > PTL2-10A > "
     "PTL2-74G > PTL2-75 > PTL3-00C > PTL3-01A > PTL3-01 > PTL3-02 > PTL3-03 > PTL3-05 > PTL3-05M "
     "> PTL3-05B > PTL3-05W > PTL305TB > PTL3-06A > PTL3-06B > PTL3-06W > PTL3-06 > PTL3-06I > "
     "PTL3-07P > PTL3-07Q > PTL3-07C > PTL3-07 > PTL3-07Y > PTL3-07B > PTL3-07M > PTL3-07K > "
     "PTL3-07G > PTL3-071 > DELL200 > DELL200C > PTL3-10M > PTL3-10W > PTL3-10B > PTL3-10F > "
     "PTL3-10C > PTL3-10D > PTL3-100 > PTL3-10L > PTL3-10H > PTL3-10J > PTL3-10E > PTL3-104 > "
     "PTL3-10G > PTL3-101 > PTL3-10A > PTL3-10I > PTL3-10K; PYR2-14; QUAD3041; TC1-9 > TC2-01 > "
     "TC2-21; TVS3-6; TOMC2-5A; TOSH1-10 > TOSH4-20; WD4-01; ZDS1-6A > ZDS1-8D > ZDS1-9 > ZDS2-0F "
     "> ZDS2-1A > ZDS2-3B > ZDS2-3D > ZDS2-5A"},
    {4, " XTs ", "XTS1", 5, 6, "AWARD3-0; EPSON-01; IBM-011 > IBM-013; MULT4-02; PTL2-52B"},
    {5, " PS/2s ", "PS2", 3, 7,
     "BULLB11A; IBM-014 > IBM-014X > IBM-019; IBM-017 > IBM-017A > IBM-016"},
    {6, " 386s ", "386", 10, 65,
     "AMI-02 > AMI-17 > AMI-25 > AMI-06 > AMI-04 > AMI-08 > AMI-14 > AMI-19 > AMI-18 > AMI-20 > "
     "AMI-21 > AMI-13 > AMI-15 > AMI-16 > AMI-23 > AMI-24; AST1-2 > AST2-20 > AST2-30; AWARD110 > "
     "AWRD301D > AWRD301A > AWRD303M > AWRD303N > AWRD303E > AWD303GS > AWRD303C > AWDCA304 > "
     "AWCA304A > AWARD304; COMPAQ04 > COMPAQ08 > COMPAQ06 > COMPAQ10; DTK4-25 > DTK4-26; AT&T1-09 "
     "> AT&T1-13; PTL3-07X > PTL3-07Z > PTL3-07A > PTL1-000 > PTL1-003 > PTL1-009 > PTL1-10H > "
     "PTL1-10I > PTL1-100 > PTL1-10A > PTL1-101 > PTL1-102 > PTL1-103 > PTL1-10S > PTL1-10F > "
     "PTL1-104 > PTL1-105 > DELL310 > PTL1-10M > PTL1-10G > PTL1-10B > PTL1-10Y; QUAD2-21 > "
     "QUAD3042; TVS1-3; ZDS2-1E > ZDS2-4"},
    {7, " 486s ", "486", 2, 2, "AMI-22; PTL0-10F"},
};

INSTANTIATE_TEST_SUITE_P(Groups, KorvathTreeGroups, testing::ValuesIn(group_cases),
                         [](const testing::TestParamInfo<GroupCase>& case_info) {
                             // Built from the key because gtest wants unique names without blanks
                             // or slashes, while labels hold both and " XTs " occurs twice.
                             return std::string("group_") + case_info.param.key;
                         });

// One row for the root, eight for the groups and 420 below them make 429. A group missing from the
// table would leave the sum short.
TEST(KorvathTreeGroups, TheRootAndTheGroupsMakeUpEveryRow) {
    int rows = 1;
    for (const GroupCase& g : group_cases) {
        rows += 1 + g.nodes_below;
    }
    EXPECT_EQ(rows, family_tree().size());
}

// --- Rows with fixed contents --------------------------------------------------------------

struct RowCase {
    int row;  // 1-based
    int level;
    const char* label;
    const char* key;
};

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << "row " << c.row << " " << c.key;
}

class KorvathTreeRows : public testing::TestWithParam<RowCase> {};

TEST_P(KorvathTreeRows, HoldsItsLevelLabelAndKey) {
    const RowCase& expected = GetParam();
    // Reads the stored table directly instead of going through FamilyTree, so the data is checked
    // apart from the parent and child links. The table index is one less than the row number.
    const korvath::TreeRow& row =
        korvath::family_tree_rows[static_cast<std::size_t>(expected.row - 1)];
    EXPECT_EQ(row.level, expected.level);
    EXPECT_EQ(row.label, expected.label);
    EXPECT_EQ(row.key, expected.key);
}

// Entries may stand in any order, but a row may appear only once because the test name is made
// from it. Group rows follow from the group sizes: PCS on row 2 has 70 nodes below it, so XTS is
// on row 2 + 70 + 1 = 73.
const RowCase row_cases[] = {
    {1, 1, "Original IBM PC", "IBM-001"},
    {2, 2, " PCs ", "PCS"},
    {3, 3, "3.10", "EM3-10"},
    {4, 4, "3.10", "DELL_310"},
    {5, 5, "3.10A", "EM3-10A"},
    {6, 6, "3.3", "DELL_3-3"},
    {7, 7, "3.3", "LQDTR3-3"},
    {8, 3, "Amstrad", "AMSTRAD1"},
    {9, 3, "ARC 2.0", "ARC2-0A"},
    {10, 4, "ARC 2.0", "ARC2-0C"},
    {11, 5, "ARC 2.0", "ARC2-0"},
    {12, 6, "ARC 2.0", "ARC2-0B"},
    {13, 3, "Auto 1.0", "ACXT1-0"},
    {14, 3, "Award 2.03", "AWARD203"},
    {15, 4, "Award 2.04", "AWARD204"},
    {16, 5, "Award 2.05", "AWARD205"},
    {30, 3, "DTK/ERSO 2.07", "DTK2-07"},
    {49, 3, "Network VER #7", "NETW7"},
    {73, 2, " XTs ", "XTS"},
    {116, 3, "PC's Limited 4.6", "DELL100"},
    {125, 8, "Phoenix 2.03M ", "PSA2-03M"},
    {167, 2, "PCjr", "PCJR"},
    {168, 3, "IBM", "IBM-006"},
    {169, 2, " ATs ", "ATS"},
    {174, 3, "AMI", "DELL2868"},
    {187, 4, "Award 10/20/87", "AWARD102"},
    {269, 3, "Phoenix 01.03.01", "PTL1-031"},
    {327, 61, "Phoenix 3.10 22", "PTL3-10K"},
    {346, 2, " XTs ", "XTS1"},
    {352, 3, "Phoenix 2.52 B2.0", "PTL2-52B"},
    {427, 2, " 486s ", "486"},
    {428, 3, "AMI", "AMI-22"},
    {429, 3, "Phoenix 0.10 F5", "PTL0-10F"},
    {239, 3, "Eden 3.16", "EDEN3-16"},
    {58, 5, "Phoenix 01.02.00", "PSA1-020"},
    {63, 5, "Phoenix 3.05TA", "PTL3-05T"},
};

INSTANTIATE_TEST_SUITE_P(Rows, KorvathTreeRows, testing::ValuesIn(row_cases),
                         [](const testing::TestParamInfo<RowCase>& case_info) {
                             return "row_" + std::to_string(case_info.param.row);
                         });

// --- The layout ------------------------------------------------------------------------------

TEST(KorvathTreeLayout, CoversCanvasRowsMinus160To20AndColumns0To1251) {
    const Recorder& layout = whole_layout();
    ASSERT_EQ(layout.labels.size(), 429u);
    // These start values lie on the wrong side of any expected position, so the first label
    // replaces them.
    int top = 1000;
    int bottom = -1000;
    int left = 10000;
    int right = -1;
    for (const Recorder::Label& l : layout.labels) {
        top = std::min(top, l.row);
        bottom = std::max(bottom, l.row);
        left = std::min(left, l.col);
        right = std::max(right, l.col + label_length(l.node) - 1);
        EXPECT_EQ((20 - l.row) % 3, 0) << "labels lie only on rows 20 - 3j";
        // Each level lies three rows higher than the one before: level 1 on row 20, level 5 on row
        // 8 and level 61 on 20 - 180 = -160.
        EXPECT_EQ(l.row, 20 - 3 * (family_tree().level(l.node) - 1));
    }
    EXPECT_EQ(top, -160);
    EXPECT_EQ(bottom, 20);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 1251);
    for (const Recorder::Line& line : layout.horizontals) {
        // Label rows are three apart, which leaves two rows between them for lines. A horizontal
        // line on a label row would run through the texts.
        EXPECT_NE((20 - line.fixed) % 3, 0) << "a line on a label row";
        EXPECT_GE(line.from, 0);
        // 1252 is allowed because to is the first column after the line.
        EXPECT_LE(line.to, 1252);
    }
    for (const Recorder::Junction& j : layout.junctions) {
        EXPECT_NE((20 - j.row) % 3, 0) << "a junction on a label row";
    }
}

TEST(KorvathTreeLayout, RootLabelAndItsLineToTheGroupCentres) {
    const Recorder& layout = whole_layout();
    const Recorder::Label& root = layout.labels.back();
    ASSERT_EQ(root.node, FamilyTree::root) << "the root is drawn last, after its subtree";
    EXPECT_EQ(root.row, 20);
    EXPECT_EQ(root.col, 852);
    EXPECT_EQ(root.col + label_length(root.node) - 1, 866);

    // The line starts at 160 because the corner at 159 is handed over as a junction, and it ends
    // before 1240, where the other corner stands.
    EXPECT_EQ(layout.horizontals.back(), (Recorder::Line{19, 160, 1240}));
    // Eight entries are the group centres, first column plus half the length rounded down: " PCs "
    // gives 157 + 5 / 2 = 159. The ninth, 859, is the root's own centre, 852 + 15 / 2, where no
    // group stands, so it gets C2h.
    std::map<int, std::uint8_t> row19;
    for (const Recorder::Junction& j : layout.junctions) {
        if (j.row == 19) {
            row19[j.col] = j.ch;
        }
    }
    const std::map<int, std::uint8_t> expected{
        {159, 0xC0},  {526, 0xC1},  {727, 0xC1},  {859, 0xC2},  {877, 0xC1},
        {1065, 0xC1}, {1108, 0xC1}, {1174, 0xC1}, {1240, 0xD9},
    };
    EXPECT_EQ(row19, expected);
    EXPECT_EQ(placed("ATS").row, 17);
    EXPECT_EQ(placed("ATS").col, 875);
}

// Both columns are inclusive, so a label of 15 characters from 852 ends at 866.
struct PlaceCase {
    const char* key;
    int row;
    int first_col;
    int last_col;
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.key;
}

class KorvathTreePlaces : public testing::TestWithParam<PlaceCase> {};

TEST_P(KorvathTreePlaces, LabelLandsWhereThePictureNeedsIt) {
    const PlaceCase& expected = GetParam();
    const Recorder::Label& l = placed(expected.key);
    EXPECT_EQ(l.row, expected.row);
    EXPECT_EQ(l.col, expected.first_col);
    EXPECT_EQ(l.col + label_length(l.node) - 1, expected.last_col);
}

// Rows follow from levels: EDEN3-16 at level 3 lies on 20 - 3 * 2 = 14. The draw tests choose
// their origins and cursor cells from these positions, so a change in the layout has to be carried
// over to them.
const PlaceCase place_cases[] = {
    {"IBM-001", 20, 852, 866}, {"ATS", 17, 875, 879},        {"EDEN3-16", 14, 825, 833},
    {"PSA1-020", 8, 239, 254}, {"PTL3-05T", 8, 252, 265},    {"PCS", 17, 157, 161},
    {"486", 17, 1237, 1242},   {"PTL0-10F", 14, 1237, 1251},
};

INSTANTIATE_TEST_SUITE_P(Places, KorvathTreePlaces, testing::ValuesIn(place_cases),
                         [](const testing::TestParamInfo<PlaceCase>& case_info) {
                             std::string name;
                             for (char c : std::string(case_info.param.key)) {
                                 // Keys may hold '-' or '&', which gtest names may not, so IBM-001
                                 // becomes IBM_001. Two listed keys that differ only in such a
                                 // character would clash.
                                 name += ascii::is_alnum(c) ? c : '_';
                             }
                             return name;
                         });

TEST(KorvathTreeLayout, ExactlyEightLabelsRunIntoALaterOne) {
    const Recorder& layout = whole_layout();
    // Pairs of labels on one row that share a cell, the earlier drawn first.
    std::vector<std::pair<std::string_view, std::string_view>> overlaps;
    std::set<int> overwritten;
    for (const Recorder::Label& a : layout.labels) {
        for (const Recorder::Label& b : layout.labels) {
            // Looking only at later labels takes each pair once and puts the label that ends up on
            // top second.
            if (b.order <= a.order || b.row != a.row) {
                continue;
            }
            // Two half-open ranges share a cell when each starts before the other ends. For
            // PSA1-020 and PTL3-05T, 239 < 266 and 252 < 255 both hold. Labels that merely touch
            // don't count.
            bool share =
                a.col < b.col + label_length(b.node) && b.col < a.col + label_length(a.node);
            if (share) {
                overlaps.emplace_back(family_tree().key(a.node), family_tree().key(b.node));
                overwritten.insert(a.node);
            }
        }
    }
    EXPECT_EQ(overlaps.size(), 8u);
    // Eight distinct earlier labels in eight pairs means that none of them is overrun by two later
    // ones.
    EXPECT_EQ(overwritten.size(), 8u);
    EXPECT_NE(std::find(overlaps.begin(), overlaps.end(),
                        std::pair<std::string_view, std::string_view>("PSA1-020", "PTL3-05T")),
              overlaps.end());
    // "Phoenix 3.05TA" from column 252 covers the last three characters of the other.
    EXPECT_EQ(placed("PSA1-020").col + label_length(node_of("PSA1-020")) - placed("PTL3-05T").col,
              3);
}

// The leaf at the bottom of a subtree's leftmost branch: its column is where the
// subtree starts.
int leftmost_leaf(int node) {
    // A node without children is its own leftmost leaf and comes back unchanged.
    while (family_tree().first_child(node) >= 0) {
        node = family_tree().first_child(node);
    }
    return node;
}

TEST(KorvathTreeLayout, SingleChildGetsATwoCellLineAndNoJunction) {
    // "ARC 2.0" four times, each the only child of the one below it: every parent sits
    // centred on the chain's centre with a straight two-cell line up to its child.
    const Recorder& layout = whole_layout();
    const Recorder::Label& head = placed("ARC2-0A");
    const Recorder::Label& leaf = placed("ARC2-0B");
    // The leaf's half length is rounded up here, while a parent's is rounded down below. For the 7
    // characters of "ARC 2.0" that is 4 against 3, so these parents start one column right of the
    // leaf.
    const int centre = leaf.col + (label_length(leaf.node) + 1) / 2;
    for (const char* key : {"ARC2-0A", "ARC2-0C", "ARC2-0"}) {
        const Recorder::Label& l = placed(key);
        // The max matters for a parent wider than its chain: centring alone would start it left of
        // the subtree.
        EXPECT_EQ(l.col, std::max(leaf.col, centre - label_length(l.node) / 2)) << key;
        // For ARC2-0A on row 14 the line fills rows 12 and 13 and so reaches its child's label on
        // row 11.
        EXPECT_NE(std::find(layout.verticals.begin(), layout.verticals.end(),
                            Recorder::Line{centre, l.row - 2, l.row}),
                  layout.verticals.end())
            << key;
    }
    for (const Recorder::Junction& j : layout.junctions) {
        // The box spans the eight columns that the leaf and its shifted parents cover, and the
        // rows strictly between the leaf on row 5 and the head on row 14. The head's link to its
        // group lies below row 14 and is left out, since it may hold junctions.
        EXPECT_FALSE(j.col >= leaf.col && j.col <= leaf.col + 7 && j.row < head.row &&
                     j.row > leaf.row)
            << "junction at " << j.row << "," << j.col;
    }
}

TEST(KorvathTreeLayout, ParentNeverStartsLeftOfItsSubtree) {
    const Recorder& layout = whole_layout();
    std::map<int, int> col_of;
    for (const Recorder::Label& l : layout.labels) {
        col_of[l.node] = l.col;
    }
    const FamilyTree& tree = family_tree();
    for (int i = 0; i < tree.size(); ++i) {
        // For a leaf both sides are the same node. operator[] would give column 0 for a node
        // without a label, so the check relies on the walk having placed every node.
        EXPECT_GE(col_of[i], col_of[leftmost_leaf(i)]) << tree.key(i);
    }
}

TEST(KorvathTreeLayout, WalkAsksToStopBeforeEveryNodeAndStopsAtOnce) {
    Recorder full;
    korvath::lay_out_tree(family_tree(), korvath::Orientation::up, full);
    EXPECT_EQ(full.stops, 429);

    Recorder cut;
    cut.stop_after = 100;
    auto result = korvath::lay_out_tree(family_tree(), korvath::Orientation::up, cut);
    EXPECT_FALSE(result.has_value());
    EXPECT_EQ(cut.stops, 101);
    // The root and other nodes whose subtrees are unfinished were visited but not yet drawn, so
    // there are fewer labels than the 100 visits.
    EXPECT_LT(cut.labels.size(), 100u);
}

// The four numbers are columns: of the first child, of the last child, of the child whose junction
// is wanted, and of the parent. Children lie above the line and the parent below it.
struct JunctionCase {
    const char* name;
    int first;
    int last;
    int child;
    int parent;
    std::uint8_t expected;
};

void PrintTo(const JunctionCase& c, std::ostream* os) {
    *os << c.name;
}

class KorvathJunctions : public testing::TestWithParam<JunctionCase> {};

TEST_P(KorvathJunctions, FirstRuleThatHoldsChoosesTheCharacter) {
    const JunctionCase& c = GetParam();
    EXPECT_EQ(korvath::junction_char(c.first, c.last, c.child, c.parent), c.expected);
}

// A first child straight above its parent meets two conditions, and C3h wins over C0h; at the last
// child B4h wins over D9h in the same way. In code page 437, C3h joins up, down and right, while
// C0h joins only up and right, so the wrong choice would leave the parent unconnected.
const JunctionCase junction_cases[] = {
    {"first_child_under_parent", 10, 20, 10, 10, 0xC3},
    {"last_child_under_parent", 10, 20, 20, 20, 0xB4},
    {"first_child_left_of_parent", 10, 20, 10, 15, 0xC0},
    {"last_child_right_of_parent", 10, 20, 20, 15, 0xD9},
    {"middle_child_under_parent", 10, 20, 15, 15, 0xC5},
    {"middle_child_beside_parent", 10, 20, 12, 15, 0xC1},
};

INSTANTIATE_TEST_SUITE_P(Rules, KorvathJunctions, testing::ValuesIn(junction_cases),
                         [](const testing::TestParamInfo<JunctionCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

}  // namespace
