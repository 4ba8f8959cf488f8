// How alike two texts are, as a whole percentage: gestalt pattern matching. The longest
// common run is found, then again in the parts to its left and to its right, and the
// result is twice the matched characters over the sum of the two lengths. The way the
// longest run is searched (shrinking bounds, skipping over runs found) decides which run
// is taken, so it is part of the measure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

// What one measurement did, for tests and benchmarks.
struct SimilarityStats {
    std::size_t max_pending = 0;  // the most regions waiting at once
    std::size_t runs = 0;         // common runs found and counted
    std::uint64_t matched = 0;    // twice the total length of those runs
};

// Inclusive index ranges [a1..b1] of the first text and [a2..b2] of the second.
struct SimilarityRegion {
    std::ptrdiff_t a1 = 0;
    std::ptrdiff_t b1 = 0;
    std::ptrdiff_t a2 = 0;
    std::ptrdiff_t b2 = 0;
};

// A common run of the two whole texts that cannot be made longer at either end: it
// starts at the first text's position `row` and the second's `row + diagonal`, and ends
// at the first text's `last_row`.
struct SimilaritySegment {
    std::int32_t row = 0;
    std::int32_t diagonal = 0;
    std::int32_t last_row = 0;
};

// A region of the search when the second text is short (see SimilarityScratch), with the
// part of the scratch's segments that may lie in it.
struct SimilarityShortRegion {
    std::int32_t a1 = 0;
    std::int32_t b1 = 0;
    std::int32_t a2 = 0;
    std::int32_t b2 = 0;
    std::uint32_t segments_begin = 0;
    std::uint32_t segments_end = 0;
    std::uint32_t waiting_below = 0;  // the regions waiting under it on the stack
};

// Working memory of the measure, kept from one measurement to the next so that a loop
// over many texts allocates nothing. What it holds never changes a result; the bit masks
// are all clear between measurements. One per thread.
struct SimilarityScratch {
    std::string text1;  // copies of the texts, with a few bytes after them
    std::string text2;
    std::vector<SimilarityRegion> pending;  // the stack of regions still to search
    // For each byte value, a mask of its positions in a second text of more than 64
    // characters: 256 masks of `mask_words` words each.
    std::vector<std::uint64_t> positions;
    std::size_t mask_words = 0;
    // The same for a second text of up to 64 characters, one word each, and the tables
    // made from the first text for it.
    std::array<std::uint64_t, 256> short_positions{};
    std::vector<std::uint64_t> rows;
    // The segments of two or more characters, then lists of them for the regions waiting.
    std::vector<SimilaritySegment> segments;
    std::vector<SimilarityShortRegion> short_pending;
};

// 0 to 100. Bytes are compared as they are, so letter case matters; either text empty
// gives 0. The machine's text goes first, the record's second. Pending regions are kept
// on a stack that grows as needed, so no input is too long for it.
std::uint16_t string_similarity(std::string_view s1, std::string_view s2,
                                SimilarityScratch& scratch, SimilarityStats* stats = nullptr);
// The same with working memory of its own, for a single measurement.
std::uint16_t string_similarity(std::string_view s1, std::string_view s2,
                                SimilarityStats* stats = nullptr);

}  // namespace quarvel
