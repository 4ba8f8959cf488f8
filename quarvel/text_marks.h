// The marks where the texts of a BIOS image begin: copyright marks, version numbers and the
// words that say what a BIOS is compatible with. The facts reader and the record builder
// find them here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

// A copyright mark in a lower-case text, from `at` up to `end`.
struct CopyrightMark {
    std::size_t at = 0;
    std::size_t end = 0;
};

// Every copyright mark of a lower-case text, in order: "copyright", "(c)", "copr." and
// "copr" before a blank or at the text's end.
std::vector<CopyrightMark> copyright_marks(std::string_view low);

// Whether a bare "copr" that ends a text counts as a mark. The facts count it ("NCR COPR" at
// the end of a run); the record builder's readings do not.
enum class BareCoprAtEnd { counts, does_not_count };

// Where the first copyright mark of a lower-case text stands, or npos.
std::size_t copyright_mark(std::string_view low, BareCoprAtEnd bare_copr);

// Whether the digits before the dot of a dotted number may be one or any number.
enum class LeadingDigits { one, any };

// Whether a dotted number begins at `at`: digits (one, or any number), a full stop and a
// digit ("2.7", "12.34").
bool dotted_number_at(std::string_view text, std::size_t at, LeadingDigits digits);

// The two readings of a version number, which find its mark by different rules.
enum class VersionReading {
    // A version or revision number in a text of a record's field: "version", "release",
    // "revision", "ver" or "rev" right before a digit (one blank, dot or colon and one
    // letter may stand between: "Version C1.10"), "v" right before a dotted number of one
    // leading digit (v4.20), or where no such mark stands, a dotted number alone (2.7).
    // Each mark starts a word of ASCII letters.
    in_text,
    // The mark of a BIOS's version in a sign-on, as the facts read it: "version", "release",
    // "revision", "ver", "rev" or "vn" before a number, with any blanks, dots, colons, '#'
    // and dashes between and up to four letters leading the number ("Version B3.11.03",
    // "Version AM50V004"), also glued to the word BIOS ("BIOSVERSION 3.32P"); "v" right
    // before a dotted number, perhaps after a dot ("v4.50G", "V.2.0", "33V1.2"); or "bios"
    // right before one ("DTK/ERSO/BIOS 2.39"). Only a keyword says it is a version. Each mark
    // starts a word, whose letters include the accented ones of code page 437.
    sign_on,
    // The same on the line after the sign-on's first line, and also "r" right before a dotted
    // number ("Vi15G R2.30"), which elsewhere marks as often the revision of a part.
    sign_on_second_line,
};

// A version number found in a lower-case text: where its mark's word starts, where the
// number's word ends, whether a keyword says it is a version (not only the number's shape),
// and where the number starts.
struct VersionSpan {
    std::size_t at = std::string::npos;
    std::size_t end = std::string::npos;
    bool keyword = false;
    std::size_t number = std::string::npos;
};

// The first version number in a lower-case text, as the reading finds it; `at` is npos
// where there is none.
VersionSpan find_version(std::string_view low, VersionReading reading);

// The kinds of text that a run may hold several of, each beginning at its mark.
enum class TextKind { copyright, compatibility, revision };

struct TextMark {
    std::size_t at = 0;
    TextKind kind = TextKind::copyright;
    std::size_t end = std::string::npos;  // where the text must end, npos: at the next mark
};

// Where each kind of text begins inside a run, in the order they stand. A run often holds
// several ("IBM COMPATIBLE 486 BIOS COPYRIGHT Award Software Inc."): the first copyright
// mark; the word before the one that holds "compatib" (with "IBM" before it: "IBM AT
// Compatible"); and a version number (find_version)
// with up to two words of name before it (not past a clause's end or padding), where a
// keyword says it is one or it follows a maker's capitals or the word BIOS.
std::vector<TextMark> text_marks(std::string_view text);

}  // namespace quarvel
