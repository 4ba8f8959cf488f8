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

// A version or revision number in a lower-case text: "version", "release", "revision",
// "ver" or "rev" right before a digit (a blank, dot or colon may stand between), "v" right
// before a dotted number (v4.20), or a dotted number alone (2.7). Gives where its word
// starts and where the number's word ends.
struct VersionSpan {
    std::size_t at = std::string::npos;
    std::size_t end = std::string::npos;
    bool keyword = false;
    std::size_t number = std::string::npos;  // where the number starts
};

VersionSpan find_version(std::string_view low);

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
