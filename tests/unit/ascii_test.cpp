// The ASCII helpers: the same answer for a character whatever its type, and nothing
// outside ASCII in any class.
#include "base/ascii.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Printable ASCII is 20h to 7Eh: the blank and the visible characters, no control byte
// and no DEL, for a byte as char (signed here), as std::uint8_t and as a code point.
TEST(Ascii, PrintableIsTheBlankToTheTilde) {
    for (int value = 0; value < 0x100; ++value) {
        bool printable = value >= 0x20 && value <= 0x7E;
        EXPECT_EQ(ascii::is_printable(static_cast<char>(value)), printable) << value;
        EXPECT_EQ(ascii::is_printable(static_cast<std::uint8_t>(value)), printable) << value;
        EXPECT_EQ(ascii::is_printable(static_cast<char32_t>(value)), printable) << value;
    }
    EXPECT_FALSE(ascii::is_printable(U'\u263A'));
    EXPECT_FALSE(ascii::is_printable(static_cast<char32_t>(0x120)));
}

TEST(Ascii, NoByteOutsideAsciiIsALetterOrDigit) {
    for (int value = 0x80; value < 0x100; ++value) {
        EXPECT_FALSE(ascii::is_alnum(static_cast<char>(value))) << value;
        EXPECT_FALSE(ascii::is_alnum(static_cast<std::uint8_t>(value))) << value;
    }
    EXPECT_TRUE(ascii::is_alnum('z'));
    EXPECT_TRUE(ascii::is_alnum('0'));
    EXPECT_FALSE(ascii::is_alnum('_'));
}

}  // namespace
