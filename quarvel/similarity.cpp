#include "quarvel/similarity.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarvel {

namespace {

using Index = std::ptrdiff_t;
using Region = SimilarityRegion;

struct Run {
    Index p1 = 0;
    Index p2 = 0;
    Index length = 0;
    bool single = false;  // found where no two characters in a row agree
};

constexpr std::size_t byte_values = 256;
constexpr std::size_t word_bits = 64;
constexpr std::uint64_t all_bits = ~std::uint64_t{0};

std::size_t word_of(Index position) {
    return static_cast<std::size_t>(position) / word_bits;
}

unsigned bit_of(Index position) {
    return static_cast<unsigned>(static_cast<std::size_t>(position) % word_bits);
}

std::uint8_t byte_at(std::string_view text, Index i) {
    return static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]);
}

// For each byte value, the positions where the second text holds it, as a mask of
// `stride` words (bit j of the mask: position j). The last word of every mask is clear,
// so that a mask moved down across a word boundary can always read the word after.
struct Masks {
    const std::uint64_t* base = nullptr;
    std::size_t stride = 0;

    const std::uint64_t* of(std::uint8_t c) const { return base + c * stride; }
};

// Sets the masks of a text in the scratch and clears them again (exactly the bits it
// set) when it ends, so that the scratch is all clear between measurements and nothing is
// cleared that was not used.
class MaskSetting {
  public:
    MaskSetting(SimilarityScratch& scratch, std::string_view text) : text_(text) {
        const std::size_t words = (text.size() + word_bits - 1) / word_bits + 1;
        if (scratch.mask_words < words) {
            scratch.positions.assign(byte_values * words, 0);
            scratch.mask_words = words;
        }
        base_ = scratch.positions.data();
        stride_ = scratch.mask_words;
        for (std::size_t j = 0; j < text.size(); ++j) {
            base_[static_cast<std::uint8_t>(text[j]) * stride_ + j / word_bits] |=
                std::uint64_t{1} << (j % word_bits);
        }
    }
    ~MaskSetting() {
        for (std::size_t j = 0; j < text_.size(); ++j) {
            base_[static_cast<std::uint8_t>(text_[j]) * stride_ + j / word_bits] = 0;
        }
    }
    MaskSetting(const MaskSetting&) = delete;
    MaskSetting& operator=(const MaskSetting&) = delete;

    Masks masks() const { return Masks{base_, stride_}; }

  private:
    std::string_view text_;
    std::uint64_t* base_ = nullptr;
    std::size_t stride_ = 0;
};

// The bits of word w that stand for positions first..last.
std::uint64_t range_bits(std::size_t w, Index first, Index last) {
    std::uint64_t bits = all_bits;
    if (word_of(first) == w) {
        bits <<= bit_of(first);
    }
    if (word_of(last) == w) {
        bits &= all_bits >> (word_bits - 1 - bit_of(last));
    }
    return bits;
}

// Word w of the mask moved down by `shift` positions: its bit j tells about position
// w * 64 + j + shift.
std::uint64_t shifted_word(const std::uint64_t* mask, std::size_t w, Index shift) {
    const std::size_t from = w + word_of(shift);
    const unsigned bit = bit_of(shift);
    if (bit == 0) {
        return mask[from];
    }
    return (mask[from] >> bit) | (mask[from + 1] << (word_bits - bit));
}

// The first position from `from` to `last` (inclusive) whose bit is set, or -1.
Index next_position(const std::uint64_t* mask, Index from, Index last) {
    std::size_t w = word_of(from);
    std::uint64_t bits = mask[w] & (all_bits << bit_of(from));
    const std::size_t last_word = word_of(last);
    while (bits == 0) {
        if (++w > last_word) {
            return -1;
        }
        bits = mask[w];
    }
    const Index position = static_cast<Index>(w * word_bits) + std::countr_zero(bits);
    return position <= last ? position : -1;
}

// The texts are copied into the scratch with this many bytes after each, so that the
// comparison of runs may read eight bytes at a time.
constexpr std::size_t text_padding = 8;

// The text copied into `copy`, with the padding after it; the copy's first characters.
std::string_view padded_copy(std::string& copy, std::string_view text) {
    if (copy.size() < text.size() + text_padding) {
        copy.resize(text.size() + text_padding);
    }
    std::memcpy(copy.data(), text.data(), text.size());
    return std::string_view(copy).substr(0, text.size());
}

// The length of the common run at s1[i] and s2[j], whose first characters agree, counted
// up to `most` characters: eight bytes compared at a time, the first that differs found
// from the bits of the difference.
Index run_length(std::string_view s1, std::string_view s2, Index i, Index j, Index most) {
    const char* p1 = s1.data() + i;
    const char* p2 = s2.data() + j;
    if constexpr (std::endian::native == std::endian::little) {
        Index n = 0;
        for (;;) {
            std::uint64_t x = 0;
            std::uint64_t y = 0;
            std::memcpy(&x, p1 + n, sizeof x);
            std::memcpy(&y, p2 + n, sizeof y);
            if (x != y) {
                n += std::countr_zero(x ^ y) / 8;
                break;
            }
            n += 8;
            if (n >= most) {
                break;
            }
        }
        return std::min(n, most);
    } else {
        Index n = 1;
        while (n < most && p1[n] == p2[n]) {
            ++n;
        }
        return n;
    }
}

// Whether a common run of `length` (at least 2) characters starts at s1[i] and at some
// position a2..last of the second text: the masks of s1[i], s1[i+1], ..., moved down by
// 0, 1, ... positions, have a bit in common there. The first two masks are always
// combined, without a test between them: most starts fail on one of the two, and the
// test that follows them is then nearly always passed the same way.
bool run_starts(std::string_view s1, Masks masks, Index i, Index length, Index a2, Index last) {
    const std::uint64_t* first = masks.of(byte_at(s1, i));
    const std::uint64_t* second = masks.of(byte_at(s1, i + 1));
    for (std::size_t w = word_of(a2); w <= word_of(last); ++w) {
        std::uint64_t common = range_bits(w, a2, last) & first[w] & shifted_word(second, w, 1);
        for (Index k = 2; k < length && common != 0; ++k) {
            common &= shifted_word(masks.of(byte_at(s1, i + k)), w, k);
        }
        if (common != 0) {
            return true;
        }
    }
    return false;
}

// The longest common run of a region, the first met in the scan among runs of equal
// length. For each start i in the first text the starts j in the second text are tried
// from a2 on; a run found at j makes the scan go on after it, so the starts inside it are
// not tried. Once a run of length `best` is known, only starts at which a longer run still
// fits are tried. The starts are tried in that order, and only the ones that can change
// the result are computed:
// - a start where the first characters differ gives an empty run, after which the scan
//   would step on by one, so the scan goes straight to the next j where they agree;
// - a start i at which no run longer than `best` begins anywhere in the region's second
//   range cannot change the best run (nothing carries over from one i to the next but
//   the best run), so its starts j are not tried one by one.
// Kept out of line: inlined into the loop over regions, it is compiled less well.
[[gnu::noinline]] Run longest_common_run(std::string_view s1, std::string_view s2, const Region& r,
                                         Masks masks) {
    Run best_run;
    Index best = 0;
    for (Index i = r.a1; i <= r.b1 - best; ++i) {
        const Index last = r.b2 - best;  // the last start at which a longer run fits
        if (last < r.a2) {
            break;  // no longer run fits in the second range, at any start i
        }
        if (best > 0 && !run_starts(s1, masks, i, best + 1, r.a2, last)) {
            continue;
        }
        const std::uint64_t* mask = masks.of(byte_at(s1, i));
        Index j = r.a2;
        while (j <= r.b2 - best) {
            j = next_position(mask, j, r.b2 - best);
            if (j < 0) {
                break;
            }
            const Index n = run_length(s1, s2, i, j, std::min(r.b1 - i, r.b2 - j) + 1);
            if (n > best) {
                best_run = Run{i, j, n};
                best = n;
            }
            j += n;
        }
    }
    return best_run;
}

// What a scan over a second text of at most 64 characters (one word per mask) works from,
// made once per measurement:
// - rows[i]: the positions in the second text of the character s1[i];
// - with_pairs: a bit mask over the starts i in the first text, set where a run of two or
//   more begins at s1[i] anywhere in the second text (where rows[i] and rows[i+1] moved
//   down by one have a bit in common), so that once a run is known the scan steps
//   straight from one start that may matter to the next.
struct ShortTables {
    const std::uint64_t* rows = nullptr;
    const std::uint64_t* with_pairs = nullptr;
};

// The first start from `from` to `last` whose bit is set in a mask over the first text,
// or -1.
Index next_start(const std::uint64_t* mask, Index from, Index last) {
    if (from > last) {
        return -1;
    }
    return next_position(mask, from, last);
}

// The same scan as longest_common_run, for a second text of at most 64 characters.
Run longest_common_run_short(std::string_view s1, std::string_view s2, const Region& r,
                             const ShortTables& t) {
    Run best_run;
    Index best = 0;
    std::uint64_t longer_fits = range_bits(0, r.a2, r.b2);  // starts where a longer run fits
    // Steps the scan through the starts j of row i; false when no longer run can fit.
    auto scan_row = [&](Index i) {
        std::uint64_t starts = t.rows[i] & longer_fits;
        while (starts != 0) {
            const Index j = std::countr_zero(starts);
            const Index n = run_length(s1, s2, i, j, std::min(r.b1 - i, r.b2 - j) + 1);
            if (n > best) {
                best_run = Run{i, j, n};
                best = n;
                if (r.b2 - best < r.a2) {
                    return false;
                }
                longer_fits = range_bits(0, r.a2, r.b2 - best);
            }
            // The starts after the run, where a longer run still fits.
            starts &= longer_fits & ~(all_bits >> (word_bits - static_cast<unsigned>(j + n)));
        }
        return true;
    };
    // While no run is known, every start i whose character occurs in the second range
    // finds one: the first such i is the first that matters.
    Index i = r.a1;
    while (i <= r.b1 && (t.rows[i] & longer_fits) == 0) {
        ++i;
    }
    if (i > r.b1 || !scan_row(i)) {
        return best_run;
    }
    for (++i;; ++i) {
        i = next_start(t.with_pairs, i, r.b1 - best);
        if (i < 0) {
            break;
        }
        // Whether a run of best + 1 begins at s1[i] where a longer run fits: the masks
        // taken four at a time, with one test after each four.
        std::uint64_t common = t.rows[i] & longer_fits;
        for (Index k = 1; k <= best && common != 0; k += 4) {
            const Index end = std::min(k + 4, best + 1);
            for (Index m = k; m < end; ++m) {
                common &= t.rows[i + m] >> m;
            }
        }
        if (common != 0 && !scan_row(i)) {
            break;
        }
    }
    return best_run;
}

// A remainder is searched unless one of its ranges is empty or both are one character.
bool worth_searching(Index a1, Index b1, Index a2, Index b2) {
    const Index length1 = b1 - a1 + 1;
    const Index length2 = b2 - a2 + 1;
    // Tested all three at once: a branch on each would be mispredicted often.
    return static_cast<bool>(static_cast<int>(length1 > 0) & static_cast<int>(length2 > 0) &
                             static_cast<int>(length1 + length2 > 2));
}

bool worth_searching(const Region& r) {
    return worth_searching(r.a1, r.b1, r.a2, r.b2);
}

// The runs of the whole texts, regions taken from the stack: `search` gives the longest
// common run of a region.
template <typename Search>
std::uint16_t gestalt(std::string_view s1, std::string_view s2, std::vector<Region>& pending,
                      SimilarityStats* stats, Search&& search) {
    const Index l1 = static_cast<Index>(s1.size());
    const Index l2 = static_cast<Index>(s2.size());
    std::uint64_t matched = 0;  // twice the total length of the runs found
    pending.clear();
    pending.push_back(Region{0, l1 - 1, 0, l2 - 1});
    std::size_t max_pending = 1;
    std::size_t runs = 0;

    while (!pending.empty()) {
        Region region = pending.back();
        pending.pop_back();
        Run run = search(region);
        if (run.length == 0) {
            continue;
        }
        ++runs;
        matched += 2 * static_cast<std::uint64_t>(run.length);
        Region left{region.a1, run.p1 - 1, region.a2, run.p2 - 1};
        Region right{run.p1 + run.length, region.b1, run.p2 + run.length, region.b2};
        // The right remainder goes on last, so it is searched next.
        if (worth_searching(left)) {
            pending.push_back(left);
        }
        if (worth_searching(right)) {
            pending.push_back(right);
        }
        max_pending = std::max(max_pending, pending.size());
    }

    if (stats != nullptr) {
        stats->max_pending = max_pending;
        stats->runs = runs;
        stats->matched = matched;
    }
    return static_cast<std::uint16_t>(matched * 100 / static_cast<std::uint64_t>(l1 + l2));
}

// --- A second text of at most 64 characters ------------------------------------------------
//
// Most regions are settled without trying their starts one by one, from the maximal common
// runs of the two whole texts ("segments"; those of two or more characters are listed).
// Within a region a segment is cut to the part inside it, and the scan's run at a start is
// exactly that cut part when the start is the first of it. So the longest cut part, the
// first in the scan's order (row, then column) among equally long ones, is the scan's
// result when the scan reaches its start: every start met before it gives a shorter run.
// The scan reaches it unless an earlier run in the same row, skipped over whole, covers it;
// that takes a text that repeats itself, and then the region is searched start by start.
// When no segment keeps two characters in a region, the first start where the characters
// agree gives the run.

using ShortRegion = SimilarityShortRegion;

// Texts this long or longer take the general scan: positions and segment counts must fit
// the short regions' 32-bit fields.
constexpr std::size_t short_scan_longest_first = std::size_t{1} << 24;

// What the scan of one measurement works from.
struct ShortScan {
    std::string_view s1;
    std::string_view s2;
    std::uint64_t* rows = nullptr;  // see ShortTables; rows[-1] and rows[l1] are clear
    // The segments, and after them the lists of those that still matter in the regions
    // waiting, each a part of one before it (see search_short).
    SimilaritySegment* segments = nullptr;
    std::size_t lists_end = 0;            // the lists in use end here
    std::size_t lists_room = 0;           // and must end before here
    std::uint64_t* with_pairs = nullptr;  // see ShortTables, made when first needed
    bool with_pairs_made = false;
};

// The start-by-start scan of a region.
[[gnu::noinline]] Run scan_short_region(ShortScan& scan, const ShortRegion& r) {
    const std::size_t l1 = scan.s1.size();
    if (!scan.with_pairs_made) {
        const std::size_t words = l1 / word_bits + 1;
        std::fill(scan.with_pairs, scan.with_pairs + words, 0);
        for (std::size_t i = 0; i < l1; ++i) {
            const std::uint64_t pair = scan.rows[i] & (scan.rows[i + 1] >> 1);
            scan.with_pairs[i / word_bits] |= static_cast<std::uint64_t>(pair != 0)
                                              << (i % word_bits);
        }
        scan.with_pairs_made = true;
    }
    return longest_common_run_short(scan.s1, scan.s2, Region{r.a1, r.b1, r.a2, r.b2},
                                    ShortTables{scan.rows, scan.with_pairs});
}

// The longest cut part of the segments from..end in a region, as a number that orders them
// as the scan meets them: (length - 1) * 2^32 - (row * 64 + column) for a part of two or
// more characters, so that the longer is greater and, of two as long, the first in the
// scan's order; at most 0 when no segment keeps two characters. With `keep`, the segments
// that do are copied to `kept` on; the end of the copies is given back there.
template <bool keep>
std::int64_t longest_cut(const SimilaritySegment* from, const SimilaritySegment* const end,
                         const ShortRegion& r, SimilaritySegment*& kept) {
    std::int64_t best = 0;
    SimilaritySegment* out = kept;
    for (; from != end; ++from) {
        const SimilaritySegment segment = *from;
        const std::int32_t first = std::max({segment.row, r.a1, r.a2 - segment.diagonal});
        const std::int32_t last = std::min({segment.last_row, r.b1, r.b2 - segment.diagonal});
        const std::int64_t place = std::int64_t{first} * 64 + (first + segment.diagonal);
        best = std::max(best, std::int64_t{last - first} * (std::int64_t{1} << 32) - place);
        if constexpr (keep) {
            *out = segment;
            out += last > first ? 1 : 0;
        }
    }
    kept = out;
    return best;
}

// The longest common run of a region, the first met in the scan among equally long ones.
// The segments of the region it was cut from are looked at; those that keep two or more
// characters here are listed for the regions cut from this one, while there is room (a
// region's list may hold segments that are not in it: they are cut to nothing there).
Run search_short(ShortScan& scan, ShortRegion& r) {
    std::int64_t best_key = 0;
    if (r.segments_end != r.segments_begin) {
        const SimilaritySegment* const from = scan.segments + r.segments_begin;
        const SimilaritySegment* const end = scan.segments + r.segments_end;
        scan.lists_end = r.segments_end;
        SimilaritySegment* kept = scan.segments + scan.lists_end;
        if (scan.lists_end + (r.segments_end - r.segments_begin) < scan.lists_room) {
            best_key = longest_cut<true>(from, end, r, kept);
            r.segments_begin = static_cast<std::uint32_t>(scan.lists_end);
            r.segments_end = static_cast<std::uint32_t>(kept - scan.segments);
            scan.lists_end = r.segments_end;
        } else {
            best_key = longest_cut<false>(from, end, r, kept);
        }
    }
    const Index a1 = r.a1;
    const Index b1 = r.b1;
    const Index a2 = r.a2;
    const Index b2 = r.b2;
    const std::uint64_t columns = range_bits(0, a2, b2);
    if (best_key <= 0) {
        for (Index i = a1; i <= b1; ++i) {
            if (const std::uint64_t matches = scan.rows[i] & columns; matches != 0) {
                return Run{i, std::countr_zero(matches), 1, true};
            }
        }
        return Run{};
    }
    const std::int64_t span = (best_key + (std::int64_t{1} << 32) - 1) >> 32;
    const std::int64_t place = span * (std::int64_t{1} << 32) - best_key;
    const Run found{place / 64, place % 64, span + 1};
    // The scan along the found run's row, up to its start.
    std::uint64_t matches = scan.rows[found.p1] & columns;
    for (Index j = std::countr_zero(matches); j < found.p2; j = std::countr_zero(matches)) {
        const Index after =
            j + run_length(scan.s1, scan.s2, found.p1, j, std::min(b1 - found.p1, b2 - j) + 1);
        if (after > found.p2) {
            return scan_short_region(scan, r);
        }
        matches &= all_bits << after;
    }
    return found;
}

// The segments: pairs that agree where the pair before them on the same diagonal does not,
// looked for in the rows of `with_starts` (row i: bit i) of a first text of up to 64
// characters, in every row of a longer one. Gives their number.
[[gnu::noinline]] std::size_t find_segments(std::string_view s1, std::string_view s2,
                                            const std::uint64_t* rows, std::uint64_t with_starts,
                                            std::vector<SimilaritySegment>& segments) {
    const Index l1 = static_cast<Index>(s1.size());
    const Index l2 = static_cast<Index>(s2.size());
    std::size_t count = 0;
    const bool every_row = l1 > static_cast<Index>(word_bits);
    for (Index i = every_row ? 0 : std::countr_zero(with_starts); i < l1;) {
        std::uint64_t starts = rows[i] & (rows[i + 1] >> 1) & ~(rows[i - 1] << 1);
        if (segments.size() < count + word_bits) {
            segments.resize(2 * segments.size() + word_bits);
        }
        for (; starts != 0; starts &= starts - 1) {
            const Index j = std::countr_zero(starts);
            const Index length = run_length(s1, s2, i, j, std::min(l1 - i, l2 - j));
            segments[count++] =
                SimilaritySegment{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j - i),
                                  static_cast<std::int32_t>(i + length - 1)};
        }
        if (every_row) {
            ++i;
        } else {
            with_starts &= with_starts - 1;
            i = with_starts == 0 ? l1 : std::countr_zero(with_starts);
        }
    }
    return count;
}

// A mask of the rows i (bit i) of a first text of up to 64 characters where a segment
// begins: rows[i] and rows[i + 1] moved down by one have a bit in common that rows[i - 1]
// moved up by one has not. rows[-1..l1 + 1] are read.
std::uint64_t rows_with_starts(const std::uint64_t* rows, Index l1) {
    std::uint64_t with_starts = 0;
#if defined(__SSE2__)
    // Two rows at a time.
    const __m128i zero = _mm_setzero_si128();
    for (Index i = 0; i < l1; i += 2) {
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + i - 1));
        const __m128i row = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows + i + 1));
        const __m128i starts = _mm_andnot_si128(_mm_slli_epi64(before, 1),
                                                _mm_and_si128(row, _mm_srli_epi64(next, 1)));
        // Both halves of a row clear: that row has no start.
        __m128i clear = _mm_cmpeq_epi32(starts, zero);
        clear = _mm_and_si128(clear, _mm_shuffle_epi32(clear, 0xB1));
        const int cleared = _mm_movemask_pd(_mm_castsi128_pd(clear));
        with_starts |= static_cast<std::uint64_t>(cleared ^ 3) << i;
    }
#else
    for (Index i = 0; i < l1; ++i) {
        const std::uint64_t starts = rows[i] & (rows[i + 1] >> 1) & ~(rows[i - 1] << 1);
        with_starts |= static_cast<std::uint64_t>(starts != 0) << i;
    }
#endif
    return with_starts;
}

// Fills rows[-1..l1 + 1] (see ShortTables; the row before the first and the two after the
// last are clear) and lists the segments. `positions` is clear before and after. Gives the
// number of segments.
std::size_t make_short_tables(std::string_view s1, std::string_view s2, std::uint64_t* positions,
                              std::uint64_t* rows, std::vector<SimilaritySegment>& segments) {
    const auto* const t1 = reinterpret_cast<const std::uint8_t*>(s1.data());
    const auto* const t2 = reinterpret_cast<const std::uint8_t*>(s2.data());
    const Index l1 = static_cast<Index>(s1.size());
    const Index l2 = static_cast<Index>(s2.size());
    // The loops are short and their steps simple: unrolled, they take fewer instructions.
#pragma GCC unroll 4
    for (Index j = 0; j < l2; ++j) {
        positions[t2[j]] |= std::uint64_t{1} << j;
    }
    rows[-1] = 0;
#pragma GCC unroll 4
    for (Index i = 0; i < l1; ++i) {
        rows[i] = positions[t1[i]];
    }
    rows[l1] = 0;
    rows[l1 + 1] = 0;
#pragma GCC unroll 4
    for (Index j = 0; j < l2; ++j) {
        positions[t2[j]] = 0;
    }
    std::uint64_t with_starts = all_bits;  // for a longer first text, every row
    if (l1 <= static_cast<Index>(word_bits)) {
        with_starts = rows_with_starts(rows, l1);
        if (with_starts == 0) {
            return 0;
        }
    }
    return find_segments(s1, s2, rows, with_starts, segments);
}

std::uint16_t short_similarity(std::string_view s1, std::string_view s2, SimilarityScratch& scratch,
                               SimilarityStats* stats) {
    const std::size_t l1 = s1.size();
    const std::size_t l2 = s2.size();
    // The rows, with a clear one before and two after, then the words of with_pairs.
    std::vector<std::uint64_t>& table = scratch.rows;
    const std::size_t table_size = l1 + 3 + l1 / word_bits + 1;
    if (table.size() < table_size) {
        table.resize(table_size);
    }
    ShortScan scan;
    scan.s1 = s1;
    scan.s2 = s2;
    scan.rows = table.data() + 1;
    scan.with_pairs = scan.rows + l1 + 2;
    std::vector<SimilaritySegment>& segments = scratch.segments;  // only grows
    const std::size_t segment_count =
        make_short_tables(s1, s2, scratch.short_positions.data(), scan.rows, segments);
    // Room for the lists of the regions waiting: a few times the whole list, and a place
    // for the one written past the end of a list.
    if (segments.size() < segment_count * 5 + 1) {
        segments.resize(segment_count * 5 + 1);
    }
    scan.segments = segments.data();
    scan.lists_end = segment_count;
    scan.lists_room = segments.size() - 1;

    // The regions waiting are disjoint, each with a character of either text, so there
    // are never more than the shorter text has characters; one more place is written to
    // and not kept.
    std::vector<ShortRegion>& pending = scratch.short_pending;
    const std::size_t most_pending = std::min(l1, l2) + 2;
    if (pending.size() < most_pending) {
        pending.resize(most_pending);
    }
    ShortRegion* const stack = pending.data();
    std::size_t stacked = 0;  // regions on the stack
    std::size_t waiting = 0;  // regions waiting: those on the stack and those left off it
    std::size_t max_pending = 1;
    std::size_t runs = 0;
    std::uint64_t matched = 0;  // twice the total length of the runs found
    // The region searched; the right remainder of a run is searched next, so it goes
    // straight here instead of onto the stack and off again.
    ShortRegion region{
        0, static_cast<std::int32_t>(l1 - 1),         0, static_cast<std::int32_t>(l2 - 1),
        0, static_cast<std::uint32_t>(segment_count), 0};
    for (;;) {
        const Run run = search_short(scan, region);
        if (run.length > 0) {
            ++runs;
            matched += 2 * static_cast<std::uint64_t>(run.length);
            const ShortRegion left{region.a1,
                                   static_cast<std::int32_t>(run.p1 - 1),
                                   region.a2,
                                   static_cast<std::int32_t>(run.p2 - 1),
                                   region.segments_begin,
                                   region.segments_end,
                                   static_cast<std::uint32_t>(waiting)};
            const ShortRegion right{static_cast<std::int32_t>(run.p1 + run.length),
                                    region.b1,
                                    static_cast<std::int32_t>(run.p2 + run.length),
                                    region.b2,
                                    region.segments_begin,
                                    region.segments_end,
                                    0};
            // A run found where no two characters in a row agree: nothing before it agrees
            // at all, so its left remainder waits its turn but is not put on the stack.
            const bool left_waits = worth_searching(left.a1, left.b1, left.a2, left.b2);
            stack[stacked] = left;
            stacked += static_cast<unsigned>(left_waits) & static_cast<unsigned>(!run.single);
            waiting += static_cast<unsigned>(left_waits);
            const bool right_waits = worth_searching(right.a1, right.b1, right.a2, right.b2);
            max_pending = std::max(max_pending, waiting + (right_waits ? 1u : 0u));
            if (right_waits) {
                region = right;
                continue;
            }
        }
        if (stacked == 0) {
            break;
        }
        region = stack[--stacked];
        waiting = region.waiting_below;
    }

    if (stats != nullptr) {
        stats->max_pending = max_pending;
        stats->runs = runs;
        stats->matched = matched;
    }
    return static_cast<std::uint16_t>(matched * 100 / static_cast<std::uint64_t>(l1 + l2));
}

// The measure over a second text of more than 64 characters (or a very long first one).
[[gnu::noinline]] std::uint16_t long_similarity(std::string_view s1, std::string_view s2,
                                                SimilarityScratch& scratch,
                                                SimilarityStats* stats) {
    const MaskSetting setting(scratch, s2);
    const Masks masks = setting.masks();
    return gestalt(s1, s2, scratch.pending, stats,
                   [&](const Region& region) { return longest_common_run(s1, s2, region, masks); });
}

}  // namespace

std::uint16_t string_similarity(std::string_view s1, std::string_view s2,
                                SimilarityScratch& scratch, SimilarityStats* stats) {
    if (s1.empty() || s2.empty()) {
        return 0;
    }
    s1 = padded_copy(scratch.text1, s1);
    s2 = padded_copy(scratch.text2, s2);
    if (s2.size() <= word_bits && s1.size() < short_scan_longest_first) {
        return short_similarity(s1, s2, scratch, stats);
    }
    return long_similarity(s1, s2, scratch, stats);
}

std::uint16_t string_similarity(std::string_view s1, std::string_view s2, SimilarityStats* stats) {
    SimilarityScratch scratch;
    return string_similarity(s1, s2, scratch, stats);
}

}  // namespace quarvel
