// The marks where texts begin (text_marks.h): copyright marks, and version numbers as the
// record builder's and the facts' readings find them, each by its own rules.
#include "quarvel/text_marks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/case_name.h"

namespace {

using quarvel::BareCoprAtEnd;
using quarvel::VersionReading;
constexpr std::size_t none = std::string::npos;

struct MarksCase {
    std::string name;
    // The inputs in both tables are already in lower case, so these tests say nothing of how a
    // capital letter is treated.
    std::string low;
    std::vector<std::pair<std::size_t, std::size_t>> marks;  // where each begins and ends
    // This and first_uncounted part only when the first mark is a bare "copr" that closes the
    // text: "0003277 ncr copr" gives 12 and none. In "(c) ncr copr" the sign at 0 comes first
    // either way.
    std::size_t first_counted = none;    // the first, a bare "copr" at the end counting
    std::size_t first_uncounted = none;  // the first, a bare "copr" at the end not counting
};
// GoogleTest finds PrintTo through the namespace of its argument, so it must stay beside
// MarksCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const MarksCase& c, std::ostream* out) {
    *out << c.name;
}
class CopyrightMarks : public testing::TestWithParam<MarksCase> {};
TEST_P(CopyrightMarks, AreFoundInOrderWithTheirEnds) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    for (const quarvel::CopyrightMark& mark : quarvel::copyright_marks(GetParam().low)) {
        // Copied into plain pairs so that one comparison checks the positions, the ends, the order
        // and the number of marks, and a failure can print both lists.
        found.emplace_back(mark.at, mark.end);
    }
    EXPECT_EQ(found, GetParam().marks);
    EXPECT_EQ(quarvel::copyright_mark(GetParam().low, BareCoprAtEnd::counts),
              GetParam().first_counted);
    EXPECT_EQ(quarvel::copyright_mark(GetParam().low, BareCoprAtEnd::does_not_count),
              GetParam().first_uncounted);
}
// The list of marks includes a bare "copr" at the end even where the search for the first mark
// leaves it out. "(c)(c)" shows that a mark may start where the last one ended, and "copra" that a
// longer word holds none.
INSTANTIATE_TEST_SUITE_P(
    Texts, CopyrightMarks,
    testing::Values(MarksCase{"WordAndSign", "copyright (c) 1990 award", {{0, 9}, {10, 13}}, 0, 0},
                    MarksCase{"AbbreviationWithAStop", "copr. ibm 1981", {{0, 5}}, 0, 0},
                    MarksCase{"AbbreviationBeforeABlank", "ncr copr 1984", {{4, 8}}, 4, 4},
                    MarksCase{"BareAbbreviationAtTheEnd", "0003277 ncr copr", {{12, 16}}, 12, none},
                    MarksCase{
                        "MarkBeforeABareAbbreviation", "(c) ncr copr", {{0, 3}, {8, 12}}, 0, 0},
                    MarksCase{"AbbreviationInAWord", "copra", {}, none, none},
                    MarksCase{"SignsInARow", "(c)(c)", {{0, 3}, {3, 6}}, 0, 0},
                    MarksCase{"NoMark", "all rights reserved", {}, none, none}),
    test_support::CaseName());

struct VersionCase {
    std::string name;
    std::string low;
    // The same text is given under different readings because the answer depends on it: "rev #2"
    // has no version in_text but one at 0 for sign_on.
    VersionReading reading = VersionReading::in_text;
    std::size_t at = none;  // where the mark's word starts; none: no version
    // Compared only when a version is expected, so rows with at equal to none can leave it out.
    bool keyword = false;
};
void PrintTo(const VersionCase& c, std::ostream* out) {
    *out << c.name;
}
class FindVersion : public testing::TestWithParam<VersionCase> {};
TEST_P(FindVersion, FindsTheMarkByTheReadingsRules) {
    quarvel::VersionSpan version = quarvel::find_version(GetParam().low, GetParam().reading);
    EXPECT_EQ(version.at, GetParam().at);
    if (GetParam().at != none) {
        EXPECT_EQ(version.keyword, GetParam().keyword);
    }
}
// Most texts come in pairs, one row for each reading. "pc bios 2.7" starts at its number, 8,
// in_text but at "bios", 3, as a sign_on. "v4.20" starts at 0 in both, yet counts as a keyword
// only in_text. The byte 94h before "v1.0" stops the sign_on reading and not the other.
INSTANTIATE_TEST_SUITE_P(
    Texts, FindVersion,
    testing::Values(
        VersionCase{"KeywordInText", "bios version 1.02", VersionReading::in_text, 5, true},
        VersionCase{"KeywordInASignOn", "bios version 1.02", VersionReading::sign_on, 5, true},
        VersionCase{"VBeforeANumberInText", "v4.20", VersionReading::in_text, 0, true},
        VersionCase{"VBeforeANumberInASignOn", "v4.20", VersionReading::sign_on, 0, false},
        VersionCase{"VBeforeTwoDigitsInText", "v12.3", VersionReading::in_text, none},
        VersionCase{"VBeforeTwoDigitsInASignOn", "v12.3", VersionReading::sign_on, 0, false},
        VersionCase{"NumberAfterBiosInText", "pc bios 2.7", VersionReading::in_text, 8, false},
        VersionCase{"NumberAfterBiosInASignOn", "pc bios 2.7", VersionReading::sign_on, 3, false},
        VersionCase{"LettersBeforeTheNumberInText", "version am50v004", VersionReading::in_text,
                    none},
        VersionCase{"LettersBeforeTheNumberInASignOn", "version am50v004", VersionReading::sign_on,
                    0, true},
        VersionCase{"VnInText", "vn 2.1", VersionReading::in_text, 3, false},
        VersionCase{"VnInASignOn", "vn 2.1", VersionReading::sign_on, 0, true},
        VersionCase{"GluedToBiosInText", "biosversion 3.32p", VersionReading::in_text, 12, false},
        VersionCase{"GluedToBiosInASignOn", "biosversion 3.32p", VersionReading::sign_on, 4, true},
        VersionCase{"HashInText", "rev #2", VersionReading::in_text, none},
        VersionCase{"HashInASignOn", "rev #2", VersionReading::sign_on, 0, true},
        VersionCase{"RInText", "vi15g r2.30", VersionReading::in_text, 6, false},
        VersionCase{"RInASignOn", "vi15g r2.30", VersionReading::sign_on, none},
        VersionCase{"ROnTheSecondLine", "vi15g r2.30", VersionReading::sign_on_second_line, 6,
                    false},
        VersionCase{"AccentedLetterBeforeInText", "\x94v1.0", VersionReading::in_text, 1, true},
        VersionCase{"AccentedLetterBeforeInASignOn", "\x94v1.0", VersionReading::sign_on, none},
        VersionCase{"NoNumber", "version", VersionReading::sign_on, none}),
    test_support::CaseName());

TEST(DottedNumberAt, TakesOneOrAnyLeadingDigits) {
    using quarvel::LeadingDigits;
    EXPECT_TRUE(quarvel::dotted_number_at("2.7", 0, LeadingDigits::one));
    EXPECT_TRUE(quarvel::dotted_number_at("2.7", 0, LeadingDigits::any));
    // Two digits stand before the stop, so `one` refuses at position 0 what `any` accepts on the
    // next line.
    EXPECT_FALSE(quarvel::dotted_number_at("12.3", 0, LeadingDigits::one));
    EXPECT_TRUE(quarvel::dotted_number_at("12.3", 0, LeadingDigits::any));
    // The position counts from the start of the whole text, so 1 steps over the "v".
    EXPECT_TRUE(quarvel::dotted_number_at("v1.2", 1, LeadingDigits::one));
    // A digit is needed on both sides of the stop: "2." lacks the one after it and ".5" the one
    // before, and `any` excuses neither.
    EXPECT_FALSE(quarvel::dotted_number_at("2.", 0, LeadingDigits::any));
    EXPECT_FALSE(quarvel::dotted_number_at(".5", 0, LeadingDigits::any));
}

}  // namespace
