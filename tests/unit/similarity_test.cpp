#include "quarvel/similarity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct SimilarityCase {
    std::string name;
    std::string s1;
    std::string s2;
    int percent = 0;
};

void PrintTo(const SimilarityCase& c, std::ostream* out) {
    *out << c.name << ": \"" << c.s1 << "\" against \"" << c.s2 << "\"";
}

class StringSimilarity : public testing::TestWithParam<SimilarityCase> {};

TEST_P(StringSimilarity, GivesThePercentage) {
    const SimilarityCase& c = GetParam();
    EXPECT_EQ(quarvel::string_similarity(c.s1, c.s2), c.percent);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, StringSimilarity,
    testing::Values(SimilarityCase{"FirstEmpty", "", "ABC", 0},
                    SimilarityCase{"SecondEmpty", "ABC", "", 0},
                    SimilarityCase{"BothEmpty", "", "", 0},
                    SimilarityCase{"Equal", "IBM 1501476", "IBM 1501476", 100},
                    SimilarityCase{"OneCharEqual", "A", "A", 100},
                    SimilarityCase{"OneCharDifferent", "A", "B", 0},
                    SimilarityCase{"CaseMatters", "CAPS", "Caps", 25},
                    SimilarityCase{"Swapped", "AB", "BA", 50},
                    // The run ABC; each remainder has an empty side and is not searched.
                    SimilarityCase{"RotatedRun", "ABCX", "XABC", 75},
                    // AB and CD are as long; AB is met first and wins, and CD lies in no remainder.
                    SimilarityCase{"FirstOfEqualRunsWins", "ABXCD", "CDYAB", 40},
                    // Trying every start instead of skipping over found runs would give 60.
                    SimilarityCase{"SkipsOverFoundRuns", "AABAB", "BAAAB", 80},
                    // The run found in the left remainder stops at that remainder's end.
                    SimilarityCase{"RemainderBounds", "AABAA", "AAABA", 80},
                    SimilarityCase{"PrefixBeforeRun", "XAB", "ABXAB", 75},
                    SimilarityCase{"MachineDotsAgainstText",
                                   "\xFA\xFA"
                                   "1/88",
                                   "01/01/88", 57},
                    SimilarityCase{"RightRemainderSearched", "ABXCD", "ABYCD", 80},
                    // AB at (0, 3) is the best run; from i = 1 the run BB is no longer and
                    // is skipped whole, so the start j = 1 (the longer BBA) is never tried.
                    SimilarityCase{"SkipsOverRunsNoLongerThanTheBest", "ABBA", "BBBAB", 44},
                    // 200 / 3 is 66.7: the quotient is rounded down.
                    SimilarityCase{"RoundsDown", "A", "AB", 66}),
    [](const testing::TestParamInfo<SimilarityCase>& case_info) { return case_info.param.name; });

TEST(StringSimilarity, DoesNotDependOnTheStringsBeyondTheirEnds) {
    std::string both = "ABCXABC";
    std::string_view first = std::string_view(both).substr(0, 3);
    std::string_view second = std::string_view(both).substr(4, 3);
    EXPECT_EQ(quarvel::string_similarity(first, second), 100);
}

// Blocks of two unlike characters, each followed by a run that only its partner block
// shares, the runs getting shorter from left to right: every run found leaves its left
// remainder waiting, so more than 25 regions are pending at once.
TEST(StringSimilarity, ManyPendingRegionsAreAllSearched) {
    std::string s1;
    std::string s2;
    int run_total = 0;
    const int blocks = 30;
    for (int k = 0; k < blocks; ++k) {
        std::string run(static_cast<std::size_t>(40 - k), static_cast<char>('A' + k));
        s1 += "pq" + run;
        s2 += "rs" + run;
        run_total += 40 - k;
    }
    quarvel::SimilarityStats stats;
    std::uint16_t percent = quarvel::string_similarity(s1, s2, &stats);
    EXPECT_GT(stats.max_pending, 25u);
    EXPECT_EQ(stats.runs, static_cast<std::size_t>(blocks));
    EXPECT_EQ(percent, run_total * 100 / (run_total + 2 * blocks));
}

// Longer than the 16-bit matched count can hold: the count does not wrap.
TEST(StringSimilarity, LongEqualTextsGiveHundred) {
    std::string text(40000, 'x');
    EXPECT_EQ(quarvel::string_similarity(text, text), 100);
}

// The measure written plainly: every start of the scan is tried one after the other, with
// the shrinking bounds and the skip over a run just compared, and nothing else.
struct PlainResult {
    std::uint16_t percent = 0;
    quarvel::SimilarityStats stats;
};

PlainResult plain_similarity(std::string_view s1, std::string_view s2) {
    struct Region {
        long a1, b1, a2, b2;
    };
    PlainResult result;
    if (s1.empty() || s2.empty()) {
        return result;
    }
    std::uint64_t matched = 0;
    std::vector<Region> pending{
        {0, static_cast<long>(s1.size()) - 1, 0, static_cast<long>(s2.size()) - 1}};
    result.stats.max_pending = 1;
    auto worth_searching = [](const Region& r) {
        long length1 = r.b1 - r.a1 + 1;
        long length2 = r.b2 - r.a2 + 1;
        return length1 > 0 && length2 > 0 && !(length1 == 1 && length2 == 1);
    };
    while (!pending.empty()) {
        Region r = pending.back();
        pending.pop_back();
        long best = 0;
        long p1 = 0;
        long p2 = 0;
        for (long i = r.a1; i <= r.b1 - best; ++i) {
            long j = r.a2;
            while (j <= r.b2 - best) {
                long n = 0;
                while (i + n <= r.b1 && j + n <= r.b2 &&
                       s1[static_cast<std::size_t>(i + n)] == s2[static_cast<std::size_t>(j + n)]) {
                    ++n;
                }
                if (n == 0) {
                    ++j;
                    continue;
                }
                if (n > best) {
                    best = n;
                    p1 = i;
                    p2 = j;
                }
                j += n;
            }
        }
        if (best == 0) {
            continue;
        }
        ++result.stats.runs;
        matched += 2 * static_cast<std::uint64_t>(best);
        Region left{r.a1, p1 - 1, r.a2, p2 - 1};
        Region right{p1 + best, r.b1, p2 + best, r.b2};
        if (worth_searching(left)) {
            pending.push_back(left);
        }
        if (worth_searching(right)) {
            pending.push_back(right);
        }
        result.stats.max_pending = std::max(result.stats.max_pending, pending.size());
    }
    result.stats.matched = matched;
    result.percent = static_cast<std::uint16_t>(matched * 100 / (s1.size() + s2.size()));
    return result;
}

// Texts of every kind the scan meets: unrelated, a copy with characters changed, dropped
// or doubled, a shifted copy, and repeated patterns, over alphabets from one character
// to all 256 byte values.
std::string random_text(std::mt19937& random, std::size_t length, unsigned alphabet) {
    std::string text;
    for (std::size_t k = 0; k < length; ++k) {
        text.push_back(static_cast<char>(random() % alphabet));
    }
    return text;
}

std::pair<std::string, std::string> random_pair(std::mt19937& random) {
    static constexpr unsigned alphabets[] = {1, 2, 3, 4, 8, 26, 95, 256};
    const unsigned alphabet = alphabets[random() % std::size(alphabets)];
    const std::size_t length1 = 1 + random() % 300;
    const std::size_t length2 = 1 + random() % 300;
    std::string first = random_text(random, length1, alphabet);
    std::string second;
    switch (random() % 4) {
        case 0:
            second = random_text(random, length2, alphabet);
            break;
        case 1:
            for (char c : first) {
                unsigned roll = random() % 10;
                if (roll == 0) {
                    second.push_back(static_cast<char>(random() % alphabet));
                } else if (roll == 1) {
                    second.push_back(c);
                    second.push_back(c);
                } else if (roll != 2) {
                    second.push_back(c);
                }
            }
            break;
        case 2:
            second = random_text(random, random() % 40, alphabet) + first;
            break;
        default: {
            std::string pattern = random_text(random, 1 + random() % 5, alphabet);
            while (second.size() < length2) {
                second += pattern;
            }
            break;
        }
    }
    second.resize(std::clamp<std::size_t>(second.size(), 1, 300), 'x');
    if (random() % 2 == 0) {
        std::swap(first, second);
    }
    return {first, second};
}

// Under AddressSanitizer, where the plain scan is some ten times slower, a tenth of the
// pairs is enough to find wrong reads and writes.
#ifdef __SANITIZE_ADDRESS__
constexpr int random_pairs = 10000;
#else
constexpr int random_pairs = 100000;
#endif

// The measure as built, with one working memory for all pairs as a loop over records
// uses it, gives the plain scan's percentage, runs and pending regions on every pair.
TEST(StringSimilarity, AgreesWithThePlainScanOnRandomPairs) {
    std::mt19937 random(20261225);
    quarvel::SimilarityScratch scratch;
    for (int n = 0; n < random_pairs; ++n) {
        auto [first, second] = random_pair(random);
        PlainResult expected = plain_similarity(first, second);
        quarvel::SimilarityStats stats;
        std::uint16_t percent = quarvel::string_similarity(first, second, scratch, &stats);
        ASSERT_EQ(percent, expected.percent) << "pair " << n;
        ASSERT_EQ(stats.matched, expected.stats.matched) << "pair " << n;
        ASSERT_EQ(stats.runs, expected.stats.runs) << "pair " << n;
        ASSERT_EQ(stats.max_pending, expected.stats.max_pending) << "pair " << n;
    }
}

// Runs of falling length along the diagonal, each left by the one before it in the same
// corner, above a long tail of two-character runs that every remainder still holds: the
// lists of runs kept for the remainders outgrow the room set aside for them, and the scan
// goes on over the longer lists of the regions they were cut from.
TEST(StringSimilarity, NestedRemaindersHoldingManyRunsAgreeWithThePlainScan) {
    std::string second;
    for (int k = 0; k < 64; ++k) {
        second.push_back(static_cast<char>('0' + k));
    }
    std::string first;
    std::size_t start = 0;
    for (std::size_t length = 8; length >= 3; --length) {
        first += second.substr(start, length);
        start += length + 1;
    }
    static constexpr std::size_t pair_starts[] = {50, 56, 53, 59, 62};
    for (std::size_t k = 0; k < 1000; ++k) {
        first += second.substr(pair_starts[k % std::size(pair_starts)], 2);
    }
    const PlainResult expected = plain_similarity(first, second);
    quarvel::SimilarityStats stats;
    EXPECT_EQ(quarvel::string_similarity(first, second, &stats), expected.percent);
    EXPECT_EQ(stats.matched, expected.stats.matched);
    EXPECT_EQ(stats.runs, expected.stats.runs);
    EXPECT_EQ(stats.max_pending, expected.stats.max_pending);
    EXPECT_EQ(stats.runs, 10u);
}

}  // namespace
