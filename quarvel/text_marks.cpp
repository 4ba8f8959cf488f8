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

bool dotted_number_at(std::string_view text, std::size_t at, LeadingDigits digits) {
    std::size_t i = at;
    while (i < text.size() && is_digit(text[i]) && (digits == LeadingDigits::any || i == at)) {
        ++i;
    }
    return i > at && i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1]);
}

namespace {

// How a reading finds a version number (see VersionReading).
struct VersionRules {
    // The letters that glue a mark to the word before it: ASCII, or the accented letters of
    // code page 437 too.
    bool accented_letters_glue = false;
    // A keyword glued to the word BIOS is a mark all the same ("biosversion").
    bool keyword_after_bios = false;
    bool vn_keyword = false;  // "vn" is a keyword too
    // What may stand between a keyword and its number: these characters, at most so many,
    // then at most so many letters ("version b3.11.03").
    std::string_view separators;
    std::size_t separators_max = 0;
    std::size_t letters_max = 0;
    // "v" right before a dotted number: whether a full stop may stand between ("v.2.0"),
    // how many digits the number may begin with, and whether it counts as a keyword.
    bool v_stop = false;
    LeadingDigits v_digits = LeadingDigits::one;
    bool v_keyword = false;
    bool r_before_number = false;      // "r" right before a dotted number ("r2.30")
    bool bios_before_number = false;   // "bios 2.39"
    bool dotted_number_alone = false;  // where no mark is found, a dotted number alone
};

constexpr std::size_t any_number = std::string_view::npos;

constexpr VersionRules in_text_rules{.separators = " .:",
                                     .separators_max = 1,
                                     .letters_max = 1,
                                     .v_keyword = true,
                                     .dotted_number_alone = true};

constexpr VersionRules sign_on_rules{.accented_letters_glue = true,
                                     .keyword_after_bios = true,
                                     .vn_keyword = true,
                                     .separators = " .:#-",
                                     .separators_max = any_number,
                                     .letters_max = 4,
                                     .v_stop = true,
                                     .v_digits = LeadingDigits::any,
                                     .bios_before_number = true};

constexpr VersionRules second_line_rules = [] {
    VersionRules rules = sign_on_rules;
    rules.r_before_number = true;
    return rules;
}();

const VersionRules& rules_of(VersionReading reading) {
    switch (reading) {
        case VersionReading::in_text:
            return in_text_rules;
        case VersionReading::sign_on:
            return sign_on_rules;
        case VersionReading::sign_on_second_line:
            break;
    }
    return second_line_rules;
}

// The length of the keyword that begins at `at`, or 0.
std::size_t keyword_length(std::string_view low, std::size_t at, const VersionRules& rules) {
    static constexpr std::array<std::string_view, 6> keywords = {"version", "release", "revision",
                                                                 "ver",     "rev",     "vn"};
    for (std::string_view keyword : keywords) {
        if (keyword == "vn" && !rules.vn_keyword) {
            break;
        }
        if (low.compare(at, keyword.size(), keyword) == 0) {
            return keyword.size();
        }
    }
    return 0;
}

// Where the number after a keyword that ends at `end` begins, or npos.
std::size_t keyword_number(std::string_view low, std::size_t end, const VersionRules& rules) {
    std::size_t i = end;
    for (std::size_t n = 0; n < rules.separators_max && i < low.size() &&
                            rules.separators.find(low[i]) != std::string_view::npos;
         ++n) {
        ++i;
    }
    for (std::size_t n = 0; n < rules.letters_max && i < low.size() && is_lower(low[i]); ++n) {
        ++i;
    }
    return i < low.size() && is_digit(low[i]) ? i : std::string_view::npos;
}

}  // namespace

VersionSpan find_version(std::string_view low, VersionReading reading) {
    const VersionRules& rules = rules_of(reading);
    auto span_from = [&low](std::size_t at, std::size_t number, bool keyword) {
        std::size_t end = low.find(' ', number);
        return VersionSpan{at, end == std::string_view::npos ? low.size() : end, keyword, number};
    };
    for (std::size_t at = 0; at < low.size(); ++at) {
        // A mark starts a word, but for a keyword glued to BIOS where the rules allow it.
        if (at > 0 &&
            (rules.accented_letters_glue ? is_name_letter(low[at - 1]) : is_letter(low[at - 1]))) {
            bool after_bios = rules.keyword_after_bios && low[at] == 'v' && at >= 4 &&
                              low.compare(at - 4, 4, "bios") == 0 && low.compare(at, 3, "ver") == 0;
            if (!after_bios) {
                continue;
            }
        }
        if (std::size_t length = keyword_length(low, at, rules); length > 0) {
            std::size_t number = keyword_number(low, at + length, rules);
            if (number != std::string_view::npos) {
                return span_from(at, number, true);
            }
            continue;
        }
        if (low[at] == 'v' || (rules.r_before_number && low[at] == 'r')) {
            std::size_t i = at + 1;
            if (rules.v_stop && i < low.size() && low[i] == '.') {
                ++i;
            }
            if (dotted_number_at(low, i, rules.v_digits)) {
                return span_from(at, i, rules.v_keyword);
            }
        }
        if (rules.bios_before_number && low.compare(at, 4, "bios") == 0 && at + 5 < low.size() &&
            low[at + 4] == ' ' && dotted_number_at(low, at + 5, LeadingDigits::any)) {
            return span_from(at, at + 5, false);
        }
    }
    if (rules.dotted_number_alone) {
        for (std::size_t i = 0; i < low.size(); ++i) {
            bool starts = i == 0 || !(is_digit(low[i - 1]) || low[i - 1] == '.');
            if (starts && dotted_number_at(low, i, LeadingDigits::one)) {
                return span_from(word_start(low, i), i, false);
            }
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
    VersionSpan version = find_version(low, VersionReading::in_text);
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
