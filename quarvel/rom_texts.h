// The shapes of the texts a BIOS image carries, told from the printable bytes that code
// and tables leave: the characters of texts and names, texts read from one chip of two,
// tables, words and messages, years, dates, part numbers, the makers' identification lines
// and AMI's core identifier. The rest of the text layer (rom_runs.h, text_bounds.h,
// text_marks.h, maker_names.h, field_texts.h), the facts reader and the record builder
// build on them; it only looks at bytes and chooses no field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "quarvel/rom_reader.h"

namespace quarvel {

// A text found in the ROM, at its offset in segment F000h.
struct RomText {
    std::uint16_t offset = 0;
    std::string text;
};

// The BIOS date's place at the top of the segment and its length (MM/DD/YY).
constexpr std::uint16_t bios_date_offset = 0xFFF5;
constexpr std::size_t bios_date_chars = 8;
// The bytes where a BIOS keeps its date, FFF5h to FFFCh, as they are.
std::string bios_date_text(const RomImage& rom);

// A byte a database value may hold: printable ASCII but the double quote and backslash.
constexpr bool is_value_char(std::uint8_t c) {
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
}
// The text heuristics name the ASCII classes without their namespace.
using ascii::is_alnum;
using ascii::is_digit;
using ascii::is_letter;
using ascii::is_lower;
using ascii::is_upper;
using ascii::lower;
using ascii::lower_case;
using ascii::upper;

// The accented letters of code page 437, which names are sometimes spelt with
// ("Köhlmann"): 80h-9Ah and A0h-A5h (9Bh-9Fh are currency signs and the florin).
constexpr bool is_cp437_letter(char c) {
    auto byte = static_cast<std::uint8_t>(c);
    return (byte >= 0x80 && byte <= 0x9A) || (byte >= 0xA0 && byte <= 0xA5);
}
// The capitals among them: Ç Ä Å É Æ Ö Ü Ñ.
constexpr bool is_cp437_capital(char c) {
    auto byte = static_cast<std::uint8_t>(c);
    return byte == 0x80 || byte == 0x8E || byte == 0x8F || byte == 0x90 || byte == 0x92 ||
           byte == 0x99 || byte == 0x9A || byte == 0xA5;
}
// A letter of a name: ASCII, or an accented letter of code page 437.
constexpr bool is_name_letter(char c) {
    return is_letter(c) || is_cp437_letter(c);
}
// A small letter of a name: ASCII, or an accented letter of code page 437 that is no capital.
constexpr bool is_name_small(char c) {
    return is_lower(c) || (is_cp437_letter(c) && !is_cp437_capital(c));
}

// The text without blanks at either end.
std::string trimmed(std::string_view text);

// The text of `run` from `start`, at most `max_chars`, without blanks at either end.
RomText sub_text(const RomText& run, std::size_t start, std::size_t max_chars);

// A text stored with its odd and even bytes from one chip each, read from one of them
// twice ("((cc)) CCOOPPYY"): most characters repeat at once.
bool is_doubled(std::string_view text);

// A doubled text (is_doubled) as it reads once: of two equal characters in a row, one.
std::string undoubled(std::string_view text);

// How many different characters a text holds.
std::size_t distinct_chars(std::string_view text);

// A year: four digits, 19xx or 20xx.
bool is_year(std::string_view word);

// True when the text holds a year 19xx or 20xx standing alone among digits.
bool has_year(std::string_view text);

// Tables stand in every BIOS alike and tell nothing: five characters in a row that each
// follow (or precede) the one before (hexadecimal digits, the alphabet), or a piece of the
// keyboard's scan code maps, which follow the keys' order instead.
bool is_table_like(std::string_view text);

// Where the word that holds `at` begins (words are separated by blanks).
std::size_t word_start(std::string_view text, std::size_t at);

// The start of the word before the one at `at`, or `at` when there is none.
std::size_t previous_word(std::string_view text, std::size_t at);

// A word of a message: three or more letters in one case or capitalised, with a vowel,
// perhaps with digits before or after it ("Memory", "ROM", "AMIBIOSC0600", and "3Gate"
// where a length byte precedes the text). The printable bytes that code and tables leave
// seldom form one ("RI<Fjbfrv1^", "e9a8]/2J.t").
bool is_word(std::string_view token);

// How many characters of a text belong to its words.
std::size_t word_chars(std::string_view text);

// A message: a text that is mostly words.
bool is_message(std::string_view text);

// AMI's core identifier, AMIBIOSC and four digits of its version ("AMIBIOSC0627"), which
// images whose body is packed carry in the clear.
constexpr std::string_view ami_core_mark = "AMIBIOSC";
constexpr std::size_t ami_core_id_chars = 12;

// Whether AMI's core identifier begins at `at`.
bool is_ami_core_id_at(std::string_view text, std::size_t at);

// A character of a part number: a letter, a digit, '-', '_', '/' or '.'.
bool is_part_number_char(char c);

// A part number: a word of part-number characters, five or more, with three digits or
// more, two of them in a row, that is seven digits or more alone (5700051), IBM's shape
// of two digits, a capital and four digits ("61X9266"), or groups joined by '-' or '_'
// (40-0100-001259-00101111, 001_01_RICHMOND); a year, a date, a table or a telephone
// number is not one.
bool is_part_number(std::string_view word);

// How many words of three letters or more with a vowel a text holds.
std::size_t real_words(std::string_view text);

// True for a date text of the form MM/DD/YY (digits and slashes).
bool is_bios_date(std::string_view text);

// A BIOS date (MM/DD/YY) at the start of a text.
bool date_at_start(std::string_view text);

// The makers' identification lines: AMI's BIOS ID ("40-0101-001107-00001111-060692-OPWB4SXB",
// fields of 2, 4, 6, 8 and 6 characters, the fifth the date as MMDDYY, and the chipset's
// name), Acer's BIOS ID ("ACR35E00-I07-980217-R01-D1", the third field the date as YYMMDD)
// and Award's part-number line (its date, then dash-separated fields:
// "07/21/94-OPTI-802G-2C4UKJ11-00").
enum class IdLine { ami, acer, award };

// Where the identification line of that shape that begins at `at` ends, or npos where none
// begins there.
std::size_t id_line_end(IdLine line, std::string_view text, std::size_t at);

// The date of an identification line as MM/DD/YY.
std::string id_line_date(IdLine line, std::string_view text);

}  // namespace quarvel
