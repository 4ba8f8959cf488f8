#include "quarvel/text_marks.h"

#include <algorithm>
#include <array>

#include "quarvel/maker_names.h"
#include "quarvel/rom_texts.h"

namespace quarvel {

namespace {

// The length of the copyright mark that begins at `at` in a lower-case text, or 0.
std::size_t copyright_mark_length(std::string_view low, std::size_t at) {
    if (low.compare(at, 9, "copyright") == 0) {
        return 9;
    }
    if (low.compare(at, 3, "(c)") == 0) {
        return 3;
    }
    if (low.compare(at, 4, "copr") == 0 &&
        (at + 4 == low.size() || low[at + 4] == '.' || low[at + 4] == ' ')) {
        return low.compare(at, 5, "copr.") == 0 ? 5 : 4;
    }
    return 0;
}

// The first characters of the marks.
constexpr std::string_view mark_starts = "c(";

}  // namespace

std::vector<CopyrightMark> copyright_marks(std::string_view low) {
    std::vector<CopyrightMark> marks;
    for (std::size_t at = low.find_first_of(mark_starts); at != std::string_view::npos;
         at = low.find_first_of(mark_starts, at + 1)) {
        if (std::size_t length = copyright_mark_length(low, at); length > 0) {
            marks.push_back({at, at + length});
            at += length - 1;
        }
    }
    return marks;
}

std::size_t copyright_mark(std::string_view low, BareCoprAtEnd bare_copr) {
    for (std::size_t at = low.find_first_of(mark_starts); at != std::string_view::npos;
         at = low.find_first_of(mark_starts, at + 1)) {
        std::size_t length = copyright_mark_length(low, at);
        if (length == 0) {
            continue;
        }
        // A bare "copr" at the end stands last: no other mark follows it.
        bool bare_at_end = length == 4 && at + 4 == low.size();
        return bare_at_end && bare_copr == BareCoprAtEnd::does_not_count ? std::string_view::npos
                                                                         : at;
    }
    return std::string_view::npos;
}

namespace {

bool dotted_number_at(std::string_view low, std::size_t i) {
    return i + 2 < low.size() && is_digit(low[i]) && low[i + 1] == '.' && is_digit(low[i + 2]);
}

}  // namespace

VersionSpan find_version(std::string_view low) {
    static constexpr std::array<std::string_view, 6> keywords = {"version", "release", "revision",
                                                                 "ver",     "rev",     "v"};
    auto span_from = [&low](std::size_t at, std::size_t number, bool keyword) {
        std::size_t end = low.find(' ', number);
        return VersionSpan{at, end == std::string_view::npos ? low.size() : end, keyword, number};
    };
    for (std::size_t i = 0; i < low.size(); ++i) {
        if (i > 0 && is_letter(low[i - 1])) {
            continue;  // a keyword starts a word
        }
        for (std::string_view keyword : keywords) {
            if (low.substr(i, keyword.size()) != keyword) {
                continue;
            }
            std::size_t j = i + keyword.size();
            if (keyword == "v") {
                if (dotted_number_at(low, j)) {
                    return span_from(i, j, true);
                }
                continue;
            }
            if (j < low.size() && (low[j] == ' ' || low[j] == '.' || low[j] == ':')) {
                ++j;
            }
            // "Version C1.10": a letter may lead the number.
            std::size_t k = (j < low.size() && is_letter(low[j])) ? j + 1 : j;
            if (k < low.size() && is_digit(low[k])) {
                return span_from(i, k, true);
            }
        }
    }
    for (std::size_t i = 0; i < low.size(); ++i) {
        bool starts = i == 0 || !(is_digit(low[i - 1]) || low[i - 1] == '.');
        if (starts && dotted_number_at(low, i)) {
            return span_from(word_start(low, i), i, false);
        }
    }
    return {};
}

std::vector<TextMark> text_marks(std::string_view text) {
    std::string low = lower_case(text);
    std::vector<TextMark> marks;
    if (std::size_t at = copyright_mark(low, BareCoprAtEnd::does_not_count);
        at != std::string::npos) {
        marks.push_back({at, TextKind::copyright});
    }
    if (std::size_t at = low.find("compatib"); at != std::string::npos) {
        // The word before, and IBM before that: "IBM AT Compatible", "PC Compatible".
        std::size_t before = previous_word(low, word_start(low, at));
        std::size_t ibm = previous_word(low, before);
        bool names_ibm = ibm < before && low.compare(ibm, 4, "ibm ") == 0;
        marks.push_back({names_ibm ? ibm : before, TextKind::compatibility});
    }
    // A dotted number without a keyword is a version right after a maker's capitals
    // ("NCR2.3") or the word BIOS ("PC BIOS 2.7"); elsewhere it is a size or a value in a
    // message ("Drive is 1.44MB", "Default value : 30.0 and 0.25"), or chance in the
    // printable bytes of code ("m0.4", "(8.3").
    VersionSpan version = find_version(low);
    bool after_capitals = false;
    if (version.at != std::string::npos && !version.keyword) {
        std::string_view name = text.substr(version.at, version.number - version.at);
        after_capitals = name.size() >= 2 && std::all_of(name.begin(), name.end(), is_upper) &&
                         !maker_named_in(name).empty();
        // "DTK/ERSO/BIOS 2.39": the number of a BIOS named right before it.
        std::string_view before = std::string_view(low).substr(0, version.at);
        while (!before.empty() && before.back() == ' ') {
            before.remove_suffix(1);
        }
        after_capitals =
            after_capitals || (before.size() >= 4 && before.substr(before.size() - 4) == "bios");
    }
    if (version.at != std::string::npos && (version.keyword || after_capitals)) {
        // Up to two words of name before the number ("PC BIOS V3.08"), not past the end of
        // a clause or sentence ("Quadtel Corp. Version 3.07", "Reserved. Rev:B03") or the
        // blanks that pad a field ("ARCHE TECHNOLOGIES INC   VER 1.1").
        std::size_t at = version.at;
        for (int words = 0; words < 2 && at > 0; ++words) {
            std::size_t before = previous_word(low, at);
            std::size_t word_end = at;
            while (word_end > before && low[word_end - 1] == ' ') {
                --word_end;
            }
            bool name = before < at && is_letter(low[before]) && at - word_end < 3 &&
                        std::string_view(".,;:").find(low[word_end - 1]) == std::string_view::npos;
            for (const TextMark& other : marks) {
                name = name && !(other.at >= before && other.at < at);
            }
            if (!name) {
                break;
            }
            at = before;
        }
        marks.push_back({at, TextKind::revision, version.end});
    }
    std::sort(marks.begin(), marks.end(),
              [](const TextMark& a, const TextMark& b) { return a.at < b.at; });
    return marks;
}

}  // namespace quarvel
