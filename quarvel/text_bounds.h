// Where a text begins and ends inside a run of printable bytes: the neighbouring bytes that
// only happen to be printable are no part of it, and a text stored right after another one
// without a separator is a text of its own. The record builder bounds its texts so, and the
// text rule refuses a text that holds two.
#pragma once

#include <cstddef>
#include <string_view>

#include "quarvel/rom_texts.h"

namespace quarvel {

// Where a found text begins and ends inside the run of printable bytes it stands in.
struct TextBounds {
    std::size_t start = 0;
    std::size_t end = 0;
};

// The length of the maker's name or copyright mark that begins at `at`, or 0: "IBM",
// "AMI" (alone or as AMIBIOS, AMIBOOT), "Award", "Phoenix", "Copyright", "(C)". A string
// that begins with one is a string of its own, whatever stands before it.
std::size_t known_start_at(std::string_view text, std::size_t at);

// Whether a text of its own begins at `at`, run on to the one before it without a blank
// between them, as strings stored one after the other read: a capitalised word after a
// word in lower case ("reservedSystem"), or one of four letters or more after two capitals
// or more ("AMIAmerican"); a
// capital or a digit right after the full stop of a word of three letters or more
// ("Inc.486-BIOS", "Inc.6145F"), unless it begins the notice's "All Rights Reserved" or
// the word is a version keyword ("Rev.2.1"); capitals after a year ("1983PS", "1983I"),
// but for the notice's "ALL RIGHTS RESERVED", and a letter after a date ("01/20/92IBM"); the '$'
// that ends a DOS string after a letter, digit or full stop ("1986$DATE"); AMI's AMIBIOS or
// AMIBOOT after a letter ("OSPAMIBOOT"); one or two capitals glued to the word BIOS at the
// end of a word ("NuBIOSB", a code byte); and a lower-case letter
// right after a maker's name of several words that ends in a whole word ("Bochs Projectno").
bool glue_at(std::string_view text, std::size_t at);

// Where the text that begins at `start` ends before `end` at the first text glued to it
// (glue_at), or `end`.
std::size_t glued_end(std::string_view text, std::size_t start, std::size_t end);

// Where the text itself begins in a run of printable bytes (see text_bounds).
std::size_t start_of_text(std::string_view text);

// Where the text that begins at `start` ends in a run of printable bytes (see text_bounds).
std::size_t end_of_text(std::string_view text, std::size_t start);

// The part of a found text that is the text itself (text_bounds), at its own address.
RomText within_bounds(const RomText& text);

// How much of a run from `start` a text of at most `max_chars` takes: where the limit falls
// inside a word, the text ends at the word before it, without a comma or blank after it
// ("..., 1 Long Street" rather than "..., 1 Long Street, Somewher").
std::size_t whole_words_length(std::string_view run, std::size_t start, std::size_t max_chars);

// The part of a run of printable bytes that is the text itself, without the neighbouring
// bytes that only happen to be printable: at the start a length byte, a byte before a word
// that no word begins with ("}Invalid", "C;BIOS"), a letter glued to a word ("oRev",
// "ETaper") or to a maker's name or copyright that begins inside the first word
// ("SoftwareIBM", "YPhoenixBIOS", "Z)AMIBOOT"); at the end a string run on at such a known
// start or at a capitalised word glued to capitals ("COMPATIBLEIBM IS", "BIOSParity"), the
// bytes after an AMIBIOSC identifier, a byte no text ends with ("1.00.*"), lower-case
// letters glued to capitals ("BIOSux") and one character after a sentence ("BIOS. 7").
TextBounds text_bounds(std::string_view text);

}  // namespace quarvel
