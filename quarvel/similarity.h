// How alike two texts are, as a whole percentage: gestalt pattern matching. The longest
// common run is found, then again in the parts to its left and to its right, and the
// result is twice the matched characters over the sum of the two lengths. The way the
// longest run is searched (shrinking bounds, skipping over runs found) decides which run
// is taken, so it is part of the measure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarvel {

// What one measurement did, for tests and benchmarks.
struct SimilarityStats {
    std::size_t max_pending = 0;  // the most regions waiting at once
    std::size_t runs = 0;         // common runs found and counted
};

// 0 to 100. Bytes are compared as they are, so letter case matters; either text empty
// gives 0. The machine's text goes first, the record's second. Pending regions are kept
// on a stack that grows as needed, so no input is too long for it.
std::uint16_t string_similarity(std::string_view s1, std::string_view s2,
                                SimilarityStats* stats = nullptr);

}  // namespace quarvel
