// The rule every text chosen for a record field keeps: the field is a text a person reads,
// not a run of code or a table that only happens to be printable, and it is cut neither
// inside a word nor at a byte that goes on with it. The record builder keeps it for the
// texts it chooses; the check_texts tool and the database's tests check every shipped
// record by it.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "quarvel/rom_reader.h"

namespace quarvel {

// Whether a text keeps the rule: printable ASCII (20h-7Eh) without a double quote or backslash and
// without a blank at either end; at least three letters or digits, which with the blanks make up at
// least three fifths of it; at least as many of its letters and digits in words, numbers and codes
// ("Award", "5700051", "AF1P", "i486DX2", "PhoenixBIOS") as in other tokens ("fYfQfWg", "0jKj"),
// tokens of one or two characters not counted; a word of three letters or more with a vowel
// in every five letters, or three digits in a row, unless it is a version number
// alone ("V2.0"); at most one mark that texts seldom hold ("{}|~^<>@;=+*?$%#[]`_") in
// twelve characters, and one more; not a table (is_table_like) and not a text read from one
// chip of two (is_doubled). An empty text passes: a field may stay empty. The error says
// why a text breaks the rule.
base::Result<void> check_text_rule(std::string_view text);

// The same for a text at its offset in an image, and also: it is cut neither inside a word
// (a letter or digit next to it that goes on with its first or last word; a capitalised
// word, a lower-case letter before capitals or a maker's name may follow another letter) nor
// at a byte outside ASCII that goes on with its last word (a byte of 80h-FFh whose low seven
// bits are a letter of the case of its last letter: a string whose last byte has bit 7 set;
// or an accented letter of code page 437, 80h-A5h, after a letter).
base::Result<void> check_text_rule(const RomImage& rom, std::uint16_t offset,
                                   std::string_view text);

}  // namespace quarvel
