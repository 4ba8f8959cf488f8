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
// chip of two (is_doubled). And it is one text: no two run together without a separator
// (glue_at: "AMIAmerican", "reservedSystem", "Inc.6145F", "1986$DATE", "1983PS",
// "NuBIOSB"); no message's template (a conversion of printf); no table of digits ("13457890",
// "256320384448512576640", "0-0105090") or of two runs in order ("1230.GHI-K"); no piece of
// a message (beginning with a word in lower case, one letter or a key's name before a blank,
// or a number joined to a word, "1780-Disk"; ending with a colon, '=' or a comma); no range
// ("640-1024K", "E8000h-EFFFFh"); not cut at the front (beginning with "Inc." or "Ltd.");
// no scrap of a code (one word of fewer than seven characters joined by '-' or '_', or
// with lower-case letters that read as no word); no form left blank (its digits nearly all
// zeros); no x86 code that reads as capitals ("ALALS"). The accented letters of code page
// 437 inside a name count as letters ("K\x94hlmann", in a bios_id). An empty text passes:
// a field may stay empty. The error says why a text breaks the rule.
base::Result<void> check_text_rule(std::string_view text);

// The same for a text at its offset in an image, and also: it is cut neither inside a word
// (a letter or digit next to it that goes on with its first or last word; a capitalised
// word, a lower-case letter before capitals or a maker's name may follow another letter) nor
// at a byte outside ASCII that goes on with its last word (a byte of 80h-FFh whose low seven
// bits are a letter of the case of its last letter: a string whose last byte has bit 7 set;
// or an accented letter of code page 437, 80h-A5h, after a letter). A text that ends where
// another one is glued to it, or begins where it is glued to the one before, is not cut.
base::Result<void> check_text_rule(const RomImage& rom, std::uint16_t offset,
                                   std::string_view text);

}  // namespace quarvel
