#include "quarvel/similarity.h"

#include <vector>

namespace quarvel {

namespace {

using Index = std::ptrdiff_t;

// Inclusive index ranges [a1..b1] of the first text and [a2..b2] of the second.
struct Region {
    Index a1 = 0;
    Index b1 = 0;
    Index a2 = 0;
    Index b2 = 0;
};

struct Run {
    Index p1 = 0;
    Index p2 = 0;
    Index length = 0;
};

// The longest common run of a region, the first met in the scan among runs of equal
// length. Once a run of length `best` is known, only starts at which a longer run still
// fits are tried, and the starts inside a run just compared are skipped.
Run longest_common_run(std::string_view s1, std::string_view s2, const Region& r) {
    Run best_run;
    Index best = 0;
    for (Index i = r.a1; i <= r.b1 - best; ++i) {
        Index j = r.a2;
        while (j <= r.b2 - best) {
            Index n = 0;
            while (i + n <= r.b1 && j + n <= r.b2 && s1[i + n] == s2[j + n]) {
                ++n;
            }
            if (n == 0) {
                ++j;
                continue;
            }
            if (n > best) {
                best_run = Run{i, j, n};
                best = n;
            }
            j += n;
        }
    }
    return best_run;
}

// A remainder is searched unless one of its ranges is empty or both are one character.
bool worth_searching(const Region& r) {
    Index length1 = r.b1 - r.a1 + 1;
    Index length2 = r.b2 - r.a2 + 1;
    if (length1 <= 0 || length2 <= 0) {
        return false;
    }
    return !(length1 == 1 && length2 == 1);
}

}  // namespace

std::uint16_t string_similarity(std::string_view s1, std::string_view s2, SimilarityStats* stats) {
    if (s1.empty() || s2.empty()) {
        return 0;
    }
    const Index l1 = static_cast<Index>(s1.size());
    const Index l2 = static_cast<Index>(s2.size());

    std::uint64_t matched = 0;  // twice the total length of the runs found
    std::vector<Region> pending;
    pending.push_back(Region{0, l1 - 1, 0, l2 - 1});
    std::size_t max_pending = 1;
    std::size_t runs = 0;

    while (!pending.empty()) {
        Region region = pending.back();
        pending.pop_back();
        Run run = longest_common_run(s1, s2, region);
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
        if (pending.size() > max_pending) {
            max_pending = pending.size();
        }
    }

    if (stats != nullptr) {
        stats->max_pending = max_pending;
        stats->runs = runs;
    }
    return static_cast<std::uint16_t>(matched * 100 / static_cast<std::uint64_t>(l1 + l2));
}

}  // namespace quarvel
