/*
 * Checks the conversions between CP437 bytes, Unicode code points, UTF-8 text and plain ASCII.
 * Loops over the byte range prove general rules, such as distinct glyphs and printable
 * replacements, and tables of cases fix single values and the treatment of bad input. The
 * directions are not exact inverses: byte 0 shows as a blank, whose code point leads back to 0x20,
 * and some code points have no byte at all.
 */
#include "host/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "support/case_name.h"

namespace {

using host::append_utf8;
using host::cp437_to_ascii;
using host::cp437_to_unicode;
using host::unicode_to_cp437;

TEST(Cp437, EveryByteExceptNulAndControlsComesBackFromItsGlyph) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end. It starts at 1 because byte 0 shares the blank with 0x20 and cannot come back as
    // itself.
    for (int b = 1; b < 256; ++b) {
        auto byte = static_cast<std::uint8_t>(b);
        std::optional<std::uint8_t> back = unicode_to_cp437(cp437_to_unicode(byte));
        // The value is read on the next line, so the test has to stop here if there is none.
        ASSERT_TRUE(back.has_value()) << "byte " << b;
        EXPECT_EQ(*back, byte) << "byte " << b;
    }
}

TEST(Cp437, GlyphsAreDistinctAndNeverControlCharacters) {
    std::set<char32_t> seen;
    for (int b = 1; b < 256; ++b) {
        char32_t cp = cp437_to_unicode(static_cast<std::uint8_t>(b));
        EXPECT_GE(cp, 0x20u) << "byte " << b;
        // Rules out DEL and the control characters U+0080 to U+009F. Together with the lower limit
        // of 0x20, this means that even bytes 01h to 1Fh must turn into visible glyphs.
        EXPECT_FALSE(cp >= 0x7f && cp < 0xa0) << "byte " << b;
        // insert reports false in second when the code point is already in the set, that is, when
        // two bytes share a glyph.
        EXPECT_TRUE(seen.insert(cp).second)
            << "byte " << b << " repeats U+" << std::hex << static_cast<std::uint32_t>(cp);
    }
}

struct GlyphCase {
    std::uint8_t byte;
    char32_t code_point;
};

class Cp437Glyph : public testing::TestWithParam<GlyphCase> {};

TEST_P(Cp437Glyph, MapsBothWays) {
    const GlyphCase& c = GetParam();
    EXPECT_EQ(cp437_to_unicode(c.byte), c.code_point);
    // Byte 0 is checked in one direction only: it gives U+0020, but U+0020 gives 0x20.
    if (c.byte != 0) {
        EXPECT_EQ(unicode_to_cp437(c.code_point), c.byte);
    }
}

INSTANTIATE_TEST_SUITE_P(
    NamedGlyphs, Cp437Glyph,
    testing::Values(GlyphCase{0x00, 0x0020},  // shown as a blank
                    GlyphCase{0x01, 0x263A}, GlyphCase{0x11, 0x25C4}, GlyphCase{0x10, 0x25BA},
                    GlyphCase{0x1F, 0x25BC}, GlyphCase{0x41, 0x0041}, GlyphCase{0x7F, 0x2302},
                    GlyphCase{0x82, 0x00E9}, GlyphCase{0x9E, 0x20A7}, GlyphCase{0xB3, 0x2502},
                    GlyphCase{0xC4, 0x2500}, GlyphCase{0xC9, 0x2554}, GlyphCase{0xD9, 0x2518},
                    GlyphCase{0xDA, 0x250C}, GlyphCase{0xDB, 0x2588}, GlyphCase{0xE1, 0x00DF},
                    GlyphCase{0xFA, 0x00B7}, GlyphCase{0xFE, 0x25A0}, GlyphCase{0xFF, 0x00A0}),
    test_support::NumberedCaseName());

struct ReverseCase {
    char32_t code_point;
    // nullopt means that the character has no CP437 byte.
    std::optional<std::uint8_t> byte;
};

class Cp437Reverse : public testing::TestWithParam<ReverseCase> {};

TEST_P(Cp437Reverse, FindsTheByte) {
    EXPECT_EQ(unicode_to_cp437(GetParam().code_point), GetParam().byte);
}

// Two code points can lead to one byte: U+03B2 gives 0xE1, and so does U+00DF, the glyph that 0xE1
// itself converts to. Control characters give no byte, although the bytes of the same value have
// glyphs: U+001B is not taken for byte 1Bh.
INSTANTIATE_TEST_SUITE_P(
    TypedCharacters, Cp437Reverse,
    testing::Values(ReverseCase{U'a', 'a'}, ReverseCase{U' ', ' '}, ReverseCase{U'~', '~'},
                    ReverseCase{0x00E9, 0x82}, ReverseCase{0x25A0, 0xFE},
                    ReverseCase{0x03B2, 0xE1},  // Greek beta, typed for sharp s
                    ReverseCase{0x0000, std::nullopt}, ReverseCase{0x0009, std::nullopt},
                    ReverseCase{0x000D, std::nullopt}, ReverseCase{0x001B, std::nullopt},
                    ReverseCase{0x007F, std::nullopt}, ReverseCase{0x0085, std::nullopt},
                    ReverseCase{0x20AC, std::nullopt},   // euro sign: not in CP437
                    ReverseCase{0x4E2D, std::nullopt},   // CJK
                    ReverseCase{0x1F600, std::nullopt})  // emoji
    ,
    test_support::NumberedCaseName());

struct Utf8Case {
    char32_t code_point;
    std::string bytes;
};

class Utf8Encoding : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Encoding, Encodes) {
    // The text starts with a character of its own, so that a function which replaced the string
    // instead of appending to it would fail.
    std::string out = "x";
    append_utf8(out, GetParam().code_point);
    EXPECT_EQ(out, "x" + GetParam().bytes);
}

// The cases cover lengths of one to four bytes. U+D800, a surrogate, and U+110000, one past the
// last code point, cannot be encoded and come out as U+FFFD, the bytes EF BF BD.
INSTANTIATE_TEST_SUITE_P(Lengths, Utf8Encoding,
                         testing::Values(Utf8Case{U'A', "A"}, Utf8Case{0x00E9, "\xC3\xA9"},
                                         Utf8Case{0x00B7, "\xC2\xB7"},
                                         Utf8Case{0x2518, "\xE2\x94\x98"},
                                         Utf8Case{0x25A0, "\xE2\x96\xA0"},
                                         Utf8Case{0x1F600, "\xF0\x9F\x98\x80"},
                                         Utf8Case{0xD800, "\xEF\xBF\xBD"},  // no surrogates
                                         Utf8Case{0x110000, "\xEF\xBF\xBD"}),
                         test_support::NumberedCaseName());

// Another program's UTF-8 message as CP437 for the screen: every byte that is not UTF-8
// is a '?', as is a character without a CP437 form.
struct FromUtf8Case {
    const char* what;
    std::string utf8;
    std::string cp437;
};

class Cp437FromUtf8 : public testing::TestWithParam<FromUtf8Case> {};

TEST_P(Cp437FromUtf8, Converts) {
    EXPECT_EQ(host::cp437_from_utf8(GetParam().utf8), GetParam().cp437);
}

// The number of question marks tells the two kinds of failure apart. E4 B8 80 is a valid character
// without a CP437 form and gives one, while a malformed sequence gives one for each byte: two for
// the overlong C0 80, three for the surrogate, four above U+10FFFF. A tab becomes a blank, but the
// other controls in the table vanish. Some literals are split before "b" because a hexadecimal
// escape would take that letter as another digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, Cp437FromUtf8,
    testing::Values(FromUtf8Case{"ascii", "Ab 1.", "Ab 1."},
                    FromUtf8Case{"accented_letters", "\xC3\xA9t\xC3\xA9", "\x82t\x82"},
                    FromUtf8Case{"box_drawing", "\xE2\x94\x98", "\xD9"},
                    FromUtf8Case{"tab_is_a_blank", "a\tb", "a b"},
                    FromUtf8Case{"controls_are_dropped",
                                 "a\r\x1b\x7f"
                                 "b",
                                 "ab"},
                    FromUtf8Case{"no_cp437_form", "\xE4\xB8\x80", "?"},
                    FromUtf8Case{"lone_continuation_byte",
                                 "a\x80"
                                 "b",
                                 "a?b"},
                    FromUtf8Case{"cut_at_the_end", "a\xE2\x94", "a??"},
                    FromUtf8Case{"overlong_form", "\xC0\x80", "??"},
                    FromUtf8Case{"surrogate", "\xED\xA0\x80", "???"},
                    FromUtf8Case{"above_U_10FFFF", "\xF4\x90\x80\x80", "????"}),
    test_support::CaseName());

// CP437 text as UTF-8: printable ASCII stays, every other byte becomes its glyph; for the
// names of files on the disk only the bytes from 80h on change.
struct ToUtf8Case {
    const char* what;
    std::string cp437;
    host::KeptAscii kept;
    std::string utf8;
};

class Cp437ToUtf8 : public testing::TestWithParam<ToUtf8Case> {};

// The returning and the appending function must agree on each case, and the appending one must
// leave the text already in the string alone.
TEST_P(Cp437ToUtf8, Converts) {
    EXPECT_EQ(host::cp437_to_utf8(GetParam().cp437, GetParam().kept), GetParam().utf8);
    std::string appended = "x";
    host::append_cp437_as_utf8(appended, GetParam().cp437, GetParam().kept);
    EXPECT_EQ(appended, "x" + GetParam().utf8);
}

// Strings with an explicit length are needed where the text contains byte 0, which would otherwise
// end it. The bytes 1Bh and 7Fh show the difference between the two modes: with printable they
// become the glyphs U+2190 and U+2302, with all they stay as they are and just 82h is converted.
INSTANTIATE_TEST_SUITE_P(
    Texts, Cp437ToUtf8,
    testing::Values(ToUtf8Case{"printable_ascii", " Ab~1.", host::KeptAscii::printable, " Ab~1."},
                    ToUtf8Case{"accented_letter", "\x82t\x82", host::KeptAscii::printable,
                               "\xC3\xA9t\xC3\xA9"},
                    ToUtf8Case{"box_drawing", "\xC9\xCD", host::KeptAscii::printable,
                               "\xE2\x95\x94\xE2\x95\x90"},
                    ToUtf8Case{"controls_show_as_glyphs", std::string("\x00\x1b\x7f", 3),
                               host::KeptAscii::printable, "\x20\xE2\x86\x90\xE2\x8C\x82"},
                    ToUtf8Case{"file_name_keeps_ascii", std::string("a\x1b\x7f\x82", 4),
                               host::KeptAscii::all, "a\x1b\x7f\xC3\xA9"},
                    ToUtf8Case{"empty", "", host::KeptAscii::printable, ""}),
    test_support::CaseName());

TEST(Cp437Ascii, PrintableAsciiIsItselfAndEverythingIsPrintable) {
    for (int b = 0x20; b < 0x7f; ++b) {
        EXPECT_EQ(cp437_to_ascii(static_cast<std::uint8_t>(b)), static_cast<char>(b));
    }
    // Goes through the full byte range, including 0 and the control bytes that the first loop
    // leaves out. Where char is signed, a byte from 80h on that was passed through unchanged would
    // be negative and fail the lower limit.
    for (int b = 0; b < 256; ++b) {
        char c = cp437_to_ascii(static_cast<std::uint8_t>(b));
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << b;
    }
}

struct AsciiCase {
    std::uint8_t byte;
    char ascii;
};

class Cp437AsciiFallback : public testing::TestWithParam<AsciiCase> {};

TEST_P(Cp437AsciiFallback, Replaces) {
    // The byte is converted to int for the message because a std::uint8_t would be printed as a
    // character.
    EXPECT_EQ(cp437_to_ascii(GetParam().byte), GetParam().ascii) << int{GetParam().byte};
}

// Single and double frames fall back to the same "+", "-" and "|", so their difference is lost, as
// is the accent of a letter: 82h becomes "e". Solid shapes turn into "#", arrows into the nearest
// ASCII sign, and both 00h and FFh into a blank.
INSTANTIATE_TEST_SUITE_P(
    BoxAndLetters, Cp437AsciiFallback,
    testing::Values(AsciiCase{0x00, ' '}, AsciiCase{0xDA, '+'}, AsciiCase{0xBF, '+'},
                    AsciiCase{0xC0, '+'}, AsciiCase{0xD9, '+'}, AsciiCase{0xC4, '-'},
                    AsciiCase{0xCD, '-'}, AsciiCase{0xB3, '|'}, AsciiCase{0xBA, '|'},
                    AsciiCase{0xC5, '+'}, AsciiCase{0xC9, '+'}, AsciiCase{0xBC, '+'},
                    AsciiCase{0x82, 'e'}, AsciiCase{0x80, 'C'}, AsciiCase{0x9A, 'U'},
                    AsciiCase{0xFA, '.'}, AsciiCase{0xFE, '#'}, AsciiCase{0xDB, '#'},
                    AsciiCase{0x10, '>'}, AsciiCase{0x11, '<'}, AsciiCase{0x18, '^'},
                    AsciiCase{0x19, 'v'}, AsciiCase{0xFF, ' '}),
    test_support::NumberedCaseName());

}  // namespace
