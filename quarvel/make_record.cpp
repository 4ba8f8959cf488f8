#include "make_record.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace quarvel {

namespace {

constexpr std::uint16_t date_offset = 0xFFF5;
constexpr std::size_t date_chars = 8;
constexpr std::size_t shaped_min_chars = 4;
constexpr std::size_t particular_min_chars = 8;
constexpr std::size_t particular_max_chars = 40;

bool is_value_char(std::uint8_t c) {
    return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_letter(char c) {
    return is_upper(c) || is_lower(c);
}
bool is_alnum(char c) {
    return is_letter(c) || is_digit(c);
}
char lower(char c) {
    return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c) {
    return is_lower(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string lower_case(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), lower);
    return result;
}

// The text of `run` from `start`, at most `max_chars`, without blanks at either end.
RomText sub_text(const RomText& run, std::size_t start, std::size_t max_chars) {
    std::string_view text = std::string_view(run.text).substr(start, max_chars);
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t last = text.find_last_not_of(' ');
    return {static_cast<std::uint16_t>(run.offset + start + first),
            std::string(text.substr(first, last - first + 1))};
}

// Maximal runs of value characters from `start` up to (not including) the date.
std::vector<RomText> value_runs(const RomImage& rom, std::uint16_t start) {
    std::vector<RomText> runs;
    RomText current;
    auto close_run = [&]() {
        RomText trimmed = sub_text(current, 0, current.text.size());
        if (trimmed.text.size() >= shaped_min_chars) {
            runs.push_back(std::move(trimmed));
        }
        current = {};
    };
    for (std::uint32_t offset = start; offset < date_offset; ++offset) {
        std::uint8_t c = rom[offset];
        if (is_value_char(c)) {
            if (current.text.empty()) {
                current.offset = static_cast<std::uint16_t>(offset);
            }
            current.text.push_back(static_cast<char>(c));
        } else if (!current.text.empty()) {
            close_run();
        }
    }
    if (!current.text.empty()) {
        close_run();
    }
    return runs;
}

// A text stored with its odd and even bytes from one chip each, read from one of them
// twice ("((cc)) CCOOPPYY"): most characters repeat at once.
bool is_doubled(std::string_view text) {
    if (text.size() < 8) {
        return false;
    }
    std::size_t pairs = 0;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        pairs += text[i] == text[i + 1] ? 1 : 0;
    }
    return pairs * 10 >= (text.size() / 2) * 8;
}

std::size_t distinct_chars(std::string_view text) {
    std::array<bool, 256> seen{};
    std::size_t count = 0;
    for (char c : text) {
        auto& s = seen[static_cast<std::uint8_t>(c)];
        count += s ? 0 : 1;
        s = true;
    }
    return count;
}

bool has_year(std::string_view text) {
    for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
        bool digits = is_digit(text[i]) && is_digit(text[i + 1]) && is_digit(text[i + 2]) &&
                      is_digit(text[i + 3]);
        bool bounded =
            (i == 0 || !is_digit(text[i - 1])) && (i + 4 == text.size() || !is_digit(text[i + 4]));
        if (digits && bounded &&
            ((text[i] == '1' && text[i + 1] == '9') || (text[i] == '2' && text[i + 1] == '0'))) {
            return true;
        }
    }
    return false;
}

struct Candidate {
    RomText text;
    int score = 0;
};

int length_score(const RomText& text) {
    return static_cast<int>(text.text.size());
}

// Tables stand in every BIOS alike and tell nothing: five characters in a row that each
// follow (or precede) the one before (hexadecimal digits, the alphabet), or a piece of the
// keyboard's scan code maps, which follow the keys' order instead.
bool is_table_like(std::string_view text) {
    std::size_t rising = 1;
    std::size_t falling = 1;
    for (std::size_t i = 1; i < text.size(); ++i) {
        rising = text[i] == text[i - 1] + 1 ? rising + 1 : 1;
        falling = text[i] == text[i - 1] - 1 ? falling + 1 : 1;
        if (rising >= 5 || falling >= 5) {
            return true;
        }
    }
    static constexpr std::array<std::string_view, 10> keyboard_rows = {
        "1234", "qwer", "QWER", "asdf", "ASDF", "zxcv", "ZXCV", "!@#$", "789-456", "uiop"};
    return std::any_of(keyboard_rows.begin(), keyboard_rows.end(), [&](std::string_view row) {
        return text.find(row) != std::string_view::npos;
    });
}

// Where each kind of text begins inside a run. A run often holds several ("IBM
// COMPATIBLE 486 BIOS COPYRIGHT Award Software Inc."), and each field takes its own part:
// from its mark to the next mark of another kind.
enum class TextKind { copyright, compatibility, revision };
struct Mark {
    std::size_t at = 0;
    TextKind kind = TextKind::copyright;
    std::size_t end = std::string::npos;  // where the text must end, npos: at the next mark
};

std::size_t word_start(std::string_view text, std::size_t at) {
    while (at > 0 && text[at - 1] != ' ') {
        --at;
    }
    return at;
}

// The start of the word before the one at `at`, or `at` when there is none.
std::size_t previous_word(std::string_view text, std::size_t at) {
    std::size_t i = at;
    while (i > 0 && text[i - 1] == ' ') {
        --i;
    }
    return i == 0 ? word_start(text, at) : word_start(text, i);
}

std::size_t copyright_mark(std::string_view low) {
    static constexpr std::array<std::string_view, 4> keywords = {"copyright", "copr.", "(c)",
                                                                 "copr "};
    std::size_t at = std::string::npos;
    for (std::string_view keyword : keywords) {
        at = std::min(at, low.find(keyword));
    }
    return at;
}

// A word of a message: three or more letters in one case or capitalised, with a vowel,
// perhaps with digits before or after it ("Memory", "ROM", "AMIBIOSC0600", and "3Gate"
// where a length byte precedes the text). The printable bytes that code and tables leave
// seldom form one ("RI<Fjbfrv1^", "e9a8]/2J.t").
bool is_word(std::string_view token) {
    std::size_t first = 0;
    while (first < token.size() && is_digit(token[first])) {
        ++first;
    }
    std::size_t end = first;
    while (end < token.size() && is_letter(token[end])) {
        ++end;
    }
    std::size_t letters = end - first;
    if (letters < 3 ||
        !std::all_of(token.begin() + static_cast<std::ptrdiff_t>(end), token.end(), is_digit)) {
        return false;
    }
    std::string_view word = token.substr(first, letters);
    auto uppers = static_cast<std::size_t>(std::count_if(word.begin(), word.end(), is_upper));
    bool one_case = uppers == 0 || uppers == letters || (uppers == 1 && is_upper(word.front()));
    return one_case && lower_case(word).find_first_of("aeiouy") != std::string::npos;
}

// How many characters of a text belong to its words.
std::size_t word_chars(std::string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (!is_letter(text[i]) && !is_digit(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && (is_letter(text[end]) || is_digit(text[end]))) {
            ++end;
        }
        if (is_word(text.substr(i, end - i))) {
            count += end - i;
        }
        i = end;
    }
    return count;
}

// A message: a text that is mostly words.
bool is_message(std::string_view text) {
    std::size_t words = word_chars(text);
    return words >= 4 && words * 2 >= text.size();
}

// The length of the maker's name or copyright mark that begins at `at`, or 0: "IBM",
// "AMI" (alone or as AMIBIOS, AMIBOOT), "Award", "Phoenix", "Copyright", "(C)". A string
// that begins with one is a string of its own, whatever stands before it.
std::size_t known_start_at(std::string_view text, std::size_t at) {
    static constexpr std::array<std::string_view, 9> starts = {
        "Copyright", "COPYRIGHT", "(C)", "(c)", "Phoenix", "Award", "AMIBIOS", "AMIBOOT", "IBM"};
    std::string_view rest = text.substr(at);
    for (std::string_view start : starts) {
        if (rest.substr(0, start.size()) == start) {
            // The capitals of IBM stand alone, not inside a longer word of capitals.
            bool alone = start != "IBM" || rest.size() == 3 || !is_letter(rest[3]);
            if (alone) {
                return start.size();
            }
        }
    }
    if (rest.substr(0, 3) == "AMI" && (rest.size() == 3 || !is_letter(rest[3]))) {
        return 3;
    }
    return 0;
}

// True when the bytes before a known start in the first word are no part of it: at most
// two bytes, three that are not all letters, a text read from one chip of two
// ("RREESSEERRVVEEDD"), or a word in lower case run into a start in capitals
// ("SoftwareIBM"). A copyright sign before it belongs to it ("(C)AMI").
bool is_stray_prefix(std::string_view prefix, char first) {
    if (prefix.find('(') != std::string_view::npos) {
        return false;
    }
    if (prefix.size() <= 2 || is_doubled(prefix)) {
        return true;
    }
    if (prefix.size() == 3 && !std::all_of(prefix.begin(), prefix.end(), is_letter)) {
        return true;
    }
    return is_lower(prefix.back()) && is_upper(first);
}

// The letters and digits from `at`.
std::string_view alnum_token(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && is_alnum(text[end])) {
        ++end;
    }
    return text.substr(at, end - at);
}

// A capital followed by at least three lower-case letters ("Taper", "Award").
bool capitalised_at(std::string_view text, std::size_t at) {
    return at + 4 <= text.size() && is_upper(text[at]) && is_lower(text[at + 1]) &&
           is_lower(text[at + 2]) && is_lower(text[at + 3]);
}

std::size_t start_of_text(std::string_view text) {
    std::size_t first_word = std::min(text.find(' '), text.size());
    for (std::size_t at = 1; at < first_word; ++at) {
        if (known_start_at(text, at) > 0 && is_stray_prefix(text.substr(0, at), text[at])) {
            return at;
        }
    }
    // A Pascal string's length byte that reads as a digit: "0Die Bildschirm ..." holds
    // 48 characters after it.
    if (text.size() > 2 && is_digit(text[0]) && is_letter(text[1]) &&
        static_cast<std::uint8_t>(text[0]) == text.size() - 1) {
        return 1;
    }
    // One letter glued to a word: "oRev", "rLEFT" (a lower-case letter before capitals),
    // "ETaper" (any letter before a capitalised word).
    if (text.size() > 1 && is_letter(text[0]) && is_upper(text[1])) {
        std::string_view rest = alnum_token(text, 1);
        if ((is_lower(text[0]) && is_word(rest)) || capitalised_at(text, 1)) {
            return 1;
        }
    }
    // At most two letters and a mark that begins no word, before a letter: "}Invalid",
    // "C;BIOS".
    static constexpr std::string_view cannot_begin = ")]}>,;!?|~^`_=";
    for (std::size_t at = 0; at < 3 && at + 1 < text.size(); ++at) {
        if (cannot_begin.find(text[at]) != std::string_view::npos) {
            return is_letter(text[at + 1]) ? at + 1 : 0;
        }
        if (!is_letter(text[at])) {
            break;
        }
    }
    return 0;
}

bool ends_with_copyright_word(std::string_view text) {
    std::string low = lower_case(text);
    for (std::string_view word : {"copyright", "copr", "copr."}) {
        if (low.size() >= word.size() && low.substr(low.size() - word.size()) == word) {
            return true;
        }
    }
    return false;
}

std::size_t end_of_text(std::string_view text, std::size_t start) {
    std::size_t end = text.size();
    // A string run on after a word or a full stop, beyond the text's first word: at a known
    // start ("COMPATIBLEIBM IS", "Inc.AMIBIOSP"), or a capitalised word glued to capitals
    // ("BIOSParity").
    std::size_t blank = text.find(' ', start);
    for (std::size_t at = blank == std::string_view::npos ? end : blank + 1; at < end; ++at) {
        char before = text[at - 1];
        if (!(is_alnum(before) || before == '.')) {
            continue;
        }
        bool sign = text[at] == '(';
        if (known_start_at(text, at) > 0 &&
            !(sign && ends_with_copyright_word(text.substr(start, at - start)))) {
            end = at;
            break;
        }
        if (capitalised_at(text, at) && at >= 3 && is_upper(text[at - 1]) &&
            is_upper(text[at - 2]) && is_upper(text[at - 3])) {
            end = at;
            break;
        }
    }
    // AMI's BIOS identifier, AMIBIOSC and four digits, ends there.
    if (std::size_t ami = text.substr(0, end).find("AMIBIOSC");
        ami != std::string_view::npos && ami >= start && ami + 12 < end) {
        std::string_view digits = text.substr(ami + 8, 4);
        if (std::all_of(digits.begin(), digits.end(), is_digit)) {
            end = ami + 12;
        }
    }
    while (end > start && text[end - 1] == ' ') {
        --end;
    }
    // A byte that ends no text, glued to it: "1.00.*", "CHECK 1+".
    static constexpr std::string_view cannot_end = "+*^~|{[<=@`_(";
    if (end >= start + 2 && cannot_end.find(text[end - 1]) != std::string_view::npos &&
        text[end - 2] != ' ') {
        --end;
    }
    // Lower-case letters glued to a word of capitals: "BIOSux" (a plural "ROMs" stays).
    std::size_t lowers = 0;
    while (end - lowers > start && is_lower(text[end - lowers - 1])) {
        ++lowers;
    }
    if ((lowers == 1 && text[end - 1] != 's') || lowers == 2) {
        std::size_t capitals_end = end - lowers;
        if (capitals_end >= start + 3 && is_upper(text[capitals_end - 1]) &&
            is_upper(text[capitals_end - 2]) && is_upper(text[capitals_end - 3])) {
            end = capitals_end;
        }
    }
    // One character after the end of a sentence: "BIOS. 7", "Project.r". A full stop
    // after a short word is an abbreviation ("Ver. 2").
    if (end >= start + 3) {
        std::size_t mark = text[end - 2] == ' ' ? end - 3 : end - 2;
        bool sentence = false;
        if (mark > start && text[mark] == '!') {
            sentence = true;
        } else if (mark >= start + 4 && text[mark] == '.') {
            std::string_view word = text.substr(mark - 4, 4);
            sentence = std::all_of(word.begin(), word.end(), is_letter);
        }
        if (sentence && text[end - 1] != ' ') {
            end = mark + 1;
        }
    }
    return end;
}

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

bool dotted_number_at(std::string_view low, std::size_t i) {
    return i + 2 < low.size() && is_digit(low[i]) && low[i + 1] == '.' && is_digit(low[i + 2]);
}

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

std::vector<Mark> marks_of(std::string_view text) {
    std::string low = lower_case(text);
    std::vector<Mark> marks;
    if (std::size_t at = copyright_mark(low); at != std::string::npos) {
        marks.push_back({at, TextKind::copyright});
    }
    if (std::size_t at = low.find("compatib"); at != std::string::npos) {
        marks.push_back({previous_word(low, word_start(low, at)), TextKind::compatibility});
    }
    // A dotted number without a keyword is a version in a message ("PC BIOS 2.7") or right
    // after a maker's capitals ("NCR2.3"); in the printable bytes of code ("m0.4", "(8.3")
    // it is chance.
    VersionSpan version = find_version(low);
    bool after_capitals = false;
    if (version.at != std::string::npos && !version.keyword) {
        std::string_view name = text.substr(version.at, version.number - version.at);
        after_capitals = name.size() >= 2 && std::all_of(name.begin(), name.end(), is_upper);
    }
    if (version.at != std::string::npos &&
        (version.keyword || after_capitals || is_message(text))) {
        // Up to two words of name before the number ("PC BIOS V3.08").
        std::size_t at = version.at;
        for (int words = 0; words < 2 && at > 0; ++words) {
            std::size_t before = previous_word(low, at);
            bool name = before < at && is_letter(low[before]);
            for (const Mark& other : marks) {
                name = name && !(other.at >= before && other.at < at);
            }
            if (!name) {
                break;
            }
            at = before;
        }
        marks.push_back({at, TextKind::revision, version.end});
    }
    std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) { return a.at < b.at; });
    return marks;
}

// The part of a found text that is the text itself (text_bounds), at its own address.
RomText within_bounds(const RomText& text) {
    TextBounds bounds = text_bounds(text.text);
    return {static_cast<std::uint16_t>(text.offset + bounds.start),
            text.text.substr(bounds.start, bounds.end - bounds.start)};
}

// How much of a run from `start` a text of at most `max_chars` takes: where the limit falls
// inside a word, the text ends at the word before it, without a comma or blank after it
// ("..., 1 Long Street" rather than "..., 1 Long Street, Somewher").
std::size_t whole_words_length(std::string_view run, std::size_t start, std::size_t max_chars) {
    std::size_t length = std::min(max_chars, run.size() - start);
    if (start + length == run.size() || !is_alnum(run[start + length - 1]) ||
        !is_alnum(run[start + length])) {
        return length;
    }
    std::size_t blank = run.substr(start, length).rfind(' ');
    if (blank == std::string_view::npos || blank < length / 2) {
        return length;
    }
    while (blank > 0 && (run[start + blank - 1] == ' ' || run[start + blank - 1] == ',' ||
                         run[start + blank - 1] == ';')) {
        --blank;
    }
    return blank;
}

// The texts of one kind: each run's part from the kind's mark to the next mark. The run
// is taken from where its text begins, so that a mark is found in a word whose first
// letter is a stray byte ("oRev 1.00").
std::vector<Candidate> marked_candidates(const std::vector<RomText>& all_runs, TextKind kind) {
    std::vector<Candidate> result;
    for (const RomText& whole_run : all_runs) {
        if (is_doubled(whole_run.text) || is_table_like(whole_run.text)) {
            continue;
        }
        std::size_t start = start_of_text(whole_run.text);
        const RomText run{static_cast<std::uint16_t>(whole_run.offset + start),
                          whole_run.text.substr(start)};
        std::vector<Mark> marks = marks_of(run.text);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (marks[i].kind != kind) {
                continue;
            }
            std::size_t end = run.text.size();
            for (std::size_t j = i + 1; j < marks.size(); ++j) {
                if (marks[j].at > marks[i].at) {
                    end = marks[j].at;
                    break;
                }
            }
            end = std::min(end, marks[i].end);
            RomText text = within_bounds(sub_text(
                run, marks[i].at,
                whole_words_length(run.text.substr(0, end), marks[i].at, made_text_max_chars)));
            if (text.text.size() < shaped_min_chars) {
                continue;
            }
            int score = 1000 + length_score(text);
            if (kind == TextKind::copyright && has_year(text.text)) {
                score += 300;
            }
            if (kind == TextKind::compatibility && text.text.find("IBM") != std::string::npos) {
                score += 200;
            }
            if (kind == TextKind::revision && find_version(lower_case(text.text)).keyword) {
                score += 200;
            }
            result.push_back({text, score});
        }
    }
    return result;
}

bool is_part_number_char(char c) {
    return is_digit(c) || is_letter(c) || c == '-' || c == '_' || c == '/' || c == '.';
}

// Years and dates written with dashes (1985-1992, 01-01-1980): groups of two or four
// digits, at most three of them.
bool is_year_or_date(std::string_view word) {
    std::size_t groups = 0;
    std::size_t length = 0;
    for (std::size_t i = 0; i <= word.size(); ++i) {
        if (i < word.size() && is_digit(word[i])) {
            ++length;
            continue;
        }
        if (i < word.size() && word[i] != '-' && word[i] != '/' && word[i] != ',') {
            return false;
        }
        if (length != 2 && length != 4) {
            return false;
        }
        ++groups;
        length = 0;
    }
    return groups <= 3;
}

// A part number: a word of letters, digits and - _ / . with at least three digits that is
// either seven or more digits alone (5700051) or groups joined by '-' or '_'
// (40-0100-001259-00101111, 001_01_RICHMOND); a date or a dotted number is not one.
int part_number_score(std::string_view word) {
    if (word.size() < 5 || word.size() > made_text_max_chars) {
        return 0;
    }
    std::size_t digits = 0;
    std::size_t joins = 0;
    for (char c : word) {
        digits += is_digit(c) ? 1 : 0;
        joins += (c == '-' || c == '_') ? 1 : 0;
    }
    if (digits < 3 || !(is_digit(word.front()) || is_letter(word.front())) ||
        !(is_digit(word.back()) || is_letter(word.back()))) {
        return 0;
    }
    if (distinct_chars(word) < 4 || is_table_like(word) || is_doubled(word) ||
        is_year_or_date(word)) {
        return 0;
    }
    bool all_digits = digits == word.size();
    if (!(all_digits && word.size() >= 7) && joins == 0) {
        return 0;
    }
    if (word.size() == date_chars && is_bios_date(word)) {
        return 0;
    }
    return 1000 + static_cast<int>(word.size() + 20 * joins);
}

std::vector<Candidate> part_number_candidates(const std::vector<RomText>& runs) {
    std::vector<Candidate> result;
    for (const RomText& run : runs) {
        if (is_doubled(run.text)) {
            continue;
        }
        const std::string& text = run.text;
        std::size_t i = 0;
        while (i < text.size()) {
            if (!is_part_number_char(text[i])) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < text.size() && is_part_number_char(text[end])) {
                ++end;
            }
            std::string_view word = std::string_view(text).substr(i, end - i);
            // A word glued to its neighbours by a letter is not a part number on its own.
            if (int score = part_number_score(word); score > 0) {
                result.push_back(
                    {{static_cast<std::uint16_t>(run.offset + i), std::string(word)}, score});
            }
            i = end;
        }
    }
    return result;
}

// The top 8 KiB of a BIOS hold its boot block and entry code, which builds of one BIOS
// share; the body below changes from build to build.
constexpr std::uint16_t boot_block_offset = 0xE000;

// Texts that stand in for a field the image offers no text of its shape for, of two kinds.
// Messages (texts that are mostly words) a user can read, and a related BIOS that carries
// the same message scores near the image; but builds of one BIOS share their messages at
// the same places. The printable runs that code leaves differ: once two builds part, the
// code after that point stands elsewhere, so a run high in the body is the one most
// likely to tell this build from its siblings. Without such a run, the run with the most
// different characters is taken.
struct StandIns {
    std::vector<Candidate> messages;
    std::vector<Candidate> code_runs;
};

StandIns stand_in_candidates(const std::vector<RomText>& runs) {
    StandIns result;
    for (const RomText& run : runs) {
        if (run.text.size() < particular_min_chars || is_doubled(run.text) ||
            is_table_like(run.text)) {
            continue;
        }
        RomText text = sub_text(run, 0, particular_max_chars);
        if (is_message(text.text)) {
            text = sub_text(run, 0, whole_words_length(run.text, 0, particular_max_chars));
        }
        std::size_t distinct = distinct_chars(text.text);
        if (distinct < 6) {
            continue;
        }
        if (is_message(text.text)) {
            text = within_bounds(text);
            if (text.text.size() < particular_min_chars) {
                continue;
            }
            int score = static_cast<int>(word_chars(text.text) * 10 + text.text.size());
            result.messages.push_back({std::move(text), score});
        } else {
            // A maker's text that code bytes follow ("AMIBIOSC0626y8") ends where the text
            // does.
            if (known_start_at(text.text, 0) > 0) {
                text = within_bounds(text);
                if (text.text.size() < particular_min_chars) {
                    continue;
                }
            }
            int score = static_cast<int>(distinct * 10 + text.text.size());
            if (text.offset < boot_block_offset && distinct >= particular_min_chars) {
                score = 100000 + text.offset;
            }
            result.code_runs.push_back({std::move(text), score});
        }
    }
    return result;
}

bool overlaps(const RomText& a, const RomText& b) {
    if (a.text.empty() || b.text.empty()) {
        return false;
    }
    std::size_t a_end = a.offset + a.text.size();
    std::size_t b_end = b.offset + b.text.size();
    return a.offset < b_end && b.offset < a_end;
}

// The best candidate that shares no byte with a text already chosen: two fields over the
// same bytes tell no more than one.
RomText pick(const std::vector<Candidate>& candidates, const std::vector<RomText>& chosen) {
    const Candidate* best = nullptr;
    for (const Candidate& candidate : candidates) {
        bool free = std::none_of(chosen.begin(), chosen.end(), [&](const RomText& other) {
            return overlaps(candidate.text, other);
        });
        if (free && (best == nullptr || candidate.score > best->score)) {
            best = &candidate;
        }
    }
    return best == nullptr ? RomText{} : best->text;
}

RomText find_date(const RomImage& rom, const std::vector<RomText>& runs) {
    RomText at_top{date_offset, {}};
    for (std::size_t i = 0; i < date_chars; ++i) {
        at_top.text.push_back(static_cast<char>(rom[date_offset + i]));
    }
    if (is_bios_date(at_top.text)) {
        return at_top;
    }
    for (const RomText& run : runs) {
        for (std::size_t i = 0; i + date_chars <= run.text.size(); ++i) {
            if (is_bios_date(std::string_view(run.text).substr(i, date_chars))) {
                return sub_text(run, i, date_chars);
            }
        }
    }
    // No date anywhere: the value characters at FFF5h, or failing those one character
    // that reads the same from the ROM (a byte outside 20h-7Fh reads as FAh).
    std::string printable;
    for (std::size_t i = 0; i < date_chars && is_value_char(rom[date_offset + i]); ++i) {
        printable.push_back(static_cast<char>(rom[date_offset + i]));
    }
    if (!printable.empty()) {
        return {date_offset, printable};
    }
    for (std::uint32_t i = 0; i < 65536; ++i) {
        auto offset = static_cast<std::uint16_t>(date_offset + i);
        std::uint8_t c = machine_char(rom[offset]);
        if (c != '"' && c != '\\') {
            return {offset, std::string(1, static_cast<char>(c))};
        }
    }
    return {date_offset, {}};
}

}  // namespace

std::uint16_t image_range_start(const RomImage& rom, std::size_t image_bytes) {
    if (image_bytes > 0 && image_bytes < rom.size()) {
        return static_cast<std::uint16_t>(rom.size() - image_bytes);
    }
    for (std::size_t top = 2048; top < rom.size(); top *= 2) {
        std::size_t start = rom.size() - top;
        if (std::all_of(rom.begin(), rom.begin() + static_cast<std::ptrdiff_t>(start),
                        [](std::uint8_t b) { return b == 0xFF; })) {
            return static_cast<std::uint16_t>(start);
        }
    }
    return 0;
}

bool is_bios_date(std::string_view text) {
    if (text.size() != date_chars || text[2] != '/' || text[5] != '/') {
        return false;
    }
    for (std::size_t i : {0, 1, 3, 4, 6, 7}) {
        if (!is_digit(text[i])) {
            return false;
        }
    }
    int month = (text[0] - '0') * 10 + (text[1] - '0');
    int day = (text[3] - '0') * 10 + (text[4] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

TextBounds text_bounds(std::string_view text) {
    std::size_t start = start_of_text(text);
    std::size_t end = end_of_text(text, start);
    while (start < end && text[start] == ' ') {
        ++start;
    }
    return {start, std::max(start, end)};
}

FoundTexts find_signature_texts(const RomImage& rom, std::uint16_t range_start) {
    std::vector<RomText> runs = value_runs(rom, range_start);
    FoundTexts found;
    found.date = find_date(rom, runs);
    std::vector<RomText> chosen = {found.date};
    auto choose = [&chosen](const std::vector<Candidate>& candidates) {
        RomText text = pick(candidates, chosen);
        if (!text.text.empty()) {
            chosen.push_back(text);
        }
        return text;
    };
    found.copyright = choose(marked_candidates(runs, TextKind::copyright));
    found.compatibility = choose(marked_candidates(runs, TextKind::compatibility));
    found.part_number = choose(part_number_candidates(runs));
    found.oem_revision = choose(marked_candidates(runs, TextKind::revision));

    // One field without a text of its shape takes a run of code, so that the record tells
    // this build from its siblings: the part number, else the compatibility text, which
    // say least about the BIOS. The others take messages (either kind when the image has
    // none of the other).
    StandIns stand_ins = stand_in_candidates(runs);
    for (RomText* field :
         {&found.part_number, &found.compatibility, &found.oem_revision, &found.copyright}) {
        if (field->text.empty()) {
            *field = choose(stand_ins.code_runs);
            if (field->text.empty()) {
                *field = choose(stand_ins.messages);
            }
            break;
        }
    }
    for (RomText* field :
         {&found.part_number, &found.oem_revision, &found.compatibility, &found.copyright}) {
        if (field->text.empty()) {
            *field = choose(stand_ins.messages);
        }
        if (field->text.empty()) {
            *field = choose(stand_ins.code_runs);
        }
    }
    return found;
}

std::string linear_address_text(std::uint16_t offset) {
    char text[8];
    std::snprintf(text, sizeof text, "F%04X", static_cast<unsigned>(offset));
    return text;
}

records::SignatureRecord make_record(const RomImage& rom, std::uint16_t range_start,
                                     const RecordLabels& labels) {
    FoundTexts found = find_signature_texts(rom, range_start);
    std::string range_address = linear_address_text(range_start);
    auto address_of = [&range_address](const RomText& text) {
        return text.text.empty() ? range_address : linear_address_text(text.offset);
    };

    records::SignatureRecord record;
    record.pc = database_safe_text(labels.image_name, made_text_max_chars);
    for (const RomText* name : {&found.oem_revision, &found.part_number, &found.copyright}) {
        if (!name->text.empty()) {
            record.bios_id = name->text;
            break;
        }
    }
    record.source = "quarvel --make-record";
    record.bios_id_date = found.date.text;
    record.bios_sig_file = labels.key;
    record.addr_date = address_of(found.date);
    record.date = found.date.text;
    record.addr_model = linear_address_text(model_id_offset);
    record.model = machine_model_id(rom);
    record.addr_part_number = address_of(found.part_number);
    record.part_number = found.part_number.text;
    record.addr_compatibility = address_of(found.compatibility);
    record.compatibility = found.compatibility.text;
    record.addr_copyright = address_of(found.copyright);
    record.copyright = found.copyright.text;
    record.addr_oem_revision = address_of(found.oem_revision);
    record.oem_revision = found.oem_revision.text;
    record.addr_crc = range_address;
    record.crc = crc_text(rom_crc(rom, range_address));
    return record;
}

std::string default_record_key(std::string_view file_name) {
    std::size_t slash = file_name.find_last_of('/');
    std::string_view base =
        slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    std::size_t dot = base.find_last_of('.');
    if (dot != std::string_view::npos && dot > 0) {
        base = base.substr(0, dot);
    }
    std::string key;
    for (char c : base.substr(0, 8)) {
        key.push_back((is_digit(c) || is_letter(c) || c == '-' || c == '_') ? upper(c) : '_');
    }
    return key.empty() ? "ROM" : key;
}

std::optional<std::string> record_key_problem(std::string_view key) {
    if (key.empty()) {
        return "the key is empty";
    }
    if (key.size() > 8) {
        return "the key \"" + std::string(key) + "\" is longer than 8 characters";
    }
    // The form of the family tree's keys ("IBM-001", "AT&T1-04"), which the records of the
    // tree's BIOSes carry.
    for (char c : key) {
        if (!(is_upper(c) || is_digit(c) || c == '-' || c == '_' || c == '&')) {
            return "the key \"" + std::string(key) +
                   "\" holds a character other than a capital letter, a digit, '-', '_' or '&'";
        }
    }
    return std::nullopt;
}

std::string database_safe_text(std::string_view text, std::size_t max_chars) {
    std::string result;
    for (char c : text.substr(0, max_chars)) {
        result.push_back(is_value_char(static_cast<std::uint8_t>(c)) ? c : '_');
    }
    return result;
}

}  // namespace quarvel
