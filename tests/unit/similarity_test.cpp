#include "quarvel/similarity.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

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
    [](const testing::TestParamInfo<SimilarityCase>& info) { return info.param.name; });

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

}  // namespace
