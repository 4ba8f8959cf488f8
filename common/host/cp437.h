// Code page 437 and Unicode: the glyphs of the PC's text screen, and the way back from
// what a UTF-8 terminal sends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The Unicode character that shows CP437 byte `byte` on screen. Bytes 01h-1Fh and 7Fh are
// their graphic glyphs (11h is U+25C4, 7Fh is U+2302); 00h shows as a blank.
char32_t cp437_to_unicode(std::uint8_t byte);

// The CP437 byte whose glyph is `code_point`, if there is one. Printable ASCII maps to
// itself; control characters have no CP437 form here (they arrive as keys, not glyphs).
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

// Appends the UTF-8 form of `code_point` to `out`.
void append_utf8(std::string& out, char32_t code_point);

// Which bytes below 80h a conversion of CP437 text to UTF-8 keeps as they are; every other
// byte becomes the UTF-8 form of its glyph (cp437_to_unicode).
enum class KeptAscii {
    printable,  // 20h-7Eh: a control byte read from a file shows as its glyph and can
                // never act as a control character or start an escape sequence
    all,        // 00h-7Fh: only 80h-FFh change (the names of files on the disk)
};

// A CP437 text in UTF-8, appended to `out`.
void append_cp437_as_utf8(std::string& out, std::string_view cp437_text,
                          KeptAscii kept = KeptAscii::printable);
// A CP437 text in UTF-8.
std::string cp437_to_utf8(std::string_view cp437_text, KeptAscii kept = KeptAscii::printable);

enum class Utf8Status { character, incomplete, invalid };

// What stands at the start of a UTF-8 text.
struct Utf8Char {
    Utf8Status status = Utf8Status::incomplete;
    // character: its bytes; incomplete: the bytes there are (all may stand); invalid: the
    // bytes before the first that cannot stand where it is, at least one.
    std::size_t length = 0;
    char32_t code_point = 0;  // of a character
};

// The first character of `text`. Overlong forms, surrogates and code points above
// U+10FFFF are invalid; an empty text is incomplete.
Utf8Char decode_utf8(std::string_view text);

// A UTF-8 text from outside the programs (another program's message) as CP437 bytes for
// the screen: a tab is a blank, other control characters are dropped, and a character
// with no CP437 form or a byte that is not UTF-8 becomes '?'.
std::string cp437_from_utf8(std::string_view text);

// A plain-ASCII stand-in for a CP437 byte, for terminals whose locale is not UTF-8:
// box drawing becomes + - |, other non-ASCII glyphs a close letter or '?'.
char cp437_to_ascii(std::uint8_t byte);

// The letter of the VT100 line-drawing set (the set terminfo's acsc maps) that shows the
// glyph of CP437 byte `byte`, or 0 when none does. Double lines become single ones.
char cp437_to_vt100_graphic(std::uint8_t byte);

}  // namespace host
