/*
 * Checks console::format_text against expected strings for %d, %x, %s and %%, with integers and
 * texts mixed in one argument list. Widths are minimums: 1234 under %3d keeps its four digits.
 */
#include "console/format.h"

#include <gtest/gtest.h>

namespace {

using console::format_text;

TEST(FormattedWrite, Conversions) {
    struct Case {
        std::string expected;
        std::string actual;
    };
    // An argument of the wrong kind acts like a missing one, so "text" under %d gives an empty
    // string. The clock in the date row is built one digit at a time: 0, 9, 0, 5 become 09:05.
    const Case cases[] = {
        {"  7", format_text("%3d", {7LL})},
        {" 87%", format_text("%3d%%", {87LL})},
        {"100", format_text("%3d", {100LL})},
        {"1234", format_text("%3d", {1234LL})},
        {" -5", format_text("%3d", {-5LL})},
        {" 9", format_text("%2d", {9LL})},
        {"9", format_text("%1d", {9LL})},
        {"1991", format_text("%4d", {1991LL})},
        {"  91", format_text("%4d", {91LL})},
        {"bb3d", format_text("%04x", {0xBB3DLL})},
        {"000a", format_text("%04x", {10LL})},
        {"ffff", format_text("%04x", {65535LL})},
        {"Page  1", format_text("Page %2d", {1LL})},
        {"a-b", format_text("%s-%s", {"a", "b"})},
        {"  ab", format_text("%4s", {"ab"})},
        {"Comparing Your BIOS ROM to Database of 12 BIOSs",
         format_text("Comparing Your BIOS ROM to Database of %d BIOSs", {12LL})},
        {"\t3 May, 1991      \t09:05",
         format_text("\t%d %s, %4d%s\t%1d%1d:%1d%1d",
                     {3LL, "May", 1991LL, "      ", 0LL, 9LL, 0LL, 5LL})},
        {"x", format_text("x%d", {})},  // a missing argument gives nothing
        {"", format_text("%d", {"text"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actual, c.expected);
    }
}

}  // namespace
