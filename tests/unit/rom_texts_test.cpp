// The shapes of the texts a BIOS image carries (rom_texts.h).
#include "quarvel/rom_texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct DateCase {
    std::string name;
    std::string text;
    bool date = false;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const DateCase& c, std::ostream* out) {
    *out << c.name;
}
class IsBiosDate : public testing::TestWithParam<DateCase> {};
TEST_P(IsBiosDate, KnowsTheShape) {
    EXPECT_EQ(quarvel::is_bios_date(GetParam().text), GetParam().date);
}
// Each refused text breaks the MM/DD/YY shape in its own way: 1/10/86 has seven characters, while
// the eight FFh bytes have the right length but neither digits nor slashes. The lambda turns the
// names into test name suffixes, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Texts, IsBiosDate,
    testing::Values(DateCase{"Usual", "04/24/81", true}, DateCase{"LastDay", "12/31/99", true},
                    DateCase{"MonthThirteen", "13/01/90", false},
                    DateCase{"DayZero", "01/00/90", false}, DateCase{"Dashes", "01-10-86", false},
                    DateCase{"Short", "1/10/86", false}, DateCase{"Letters", "AB/CD/EF", false},
                    DateCase{"Padding", "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", false}),
    [](const testing::TestParamInfo<DateCase>& case_info) { return case_info.param.name; });

}  // namespace
