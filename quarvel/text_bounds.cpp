#include "quarvel/text_bounds.h"

#include <algorithm>
#include <array>

#include "quarvel/maker_names.h"

namespace quarvel {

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

namespace {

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

}  // namespace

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

namespace {

bool ends_with_copyright_word(std::string_view text) {
    std::string low = lower_case(text);
    for (std::string_view word : {"copyright", "copr", "copr."}) {
        if (low.size() >= word.size() && low.substr(low.size() - word.size()) == word) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::size_t glued_end(std::string_view text, std::size_t start, std::size_t end) {
    for (std::size_t at = start + 1; at < end; ++at) {
        if (glue_at(text, at)) {
            return at;
        }
    }
    return end;
}

std::size_t end_of_text(std::string_view text, std::size_t start) {
    std::size_t end = text.size();
    // Texts stored one after the other without a separator: the first ends where the
    // second begins ("(C)1985-1993,AMIAmerican", "Inc.6145F,Northbelt", "1986$DATE").
    end = glued_end(text, start, end);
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
    // AMI's core identifier ends there.
    if (std::size_t ami = text.substr(0, end).find(ami_core_mark);
        ami != std::string_view::npos && ami >= start && ami + ami_core_id_chars < end &&
        is_ami_core_id_at(text, ami)) {
        end = ami + ami_core_id_chars;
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

TextBounds text_bounds(std::string_view text) {
    std::size_t start = start_of_text(text);
    std::size_t end = end_of_text(text, start);
    while (start < end && text[start] == ' ') {
        ++start;
    }
    return {start, std::max(start, end)};
}

namespace {

// The letters of the word that ends right before `at`: where they begin.
std::size_t letters_start(std::string_view text, std::size_t at) {
    while (at > 0 && is_letter(text[at - 1])) {
        --at;
    }
    return at;
}

// A capital and two lower-case letters at `at`: a capitalised word ("All", "American").
bool capitalised_word_at(std::string_view text, std::size_t at) {
    return at + 3 <= text.size() && is_upper(text[at]) && is_lower(text[at + 1]) &&
           is_lower(text[at + 2]);
}

bool is_version_keyword(std::string_view word) {
    std::string low = lower_case(word);
    for (std::string_view keyword : {"ver", "vers", "version", "rev", "revision", "release"}) {
        if (low == keyword) {
            return true;
        }
    }
    return false;
}

// A year, 19xx or 20xx, in the four characters before `at`, no digit before it.
bool year_before(std::string_view text, std::size_t at) {
    if (at < 4 || (at > 4 && is_digit(text[at - 5]))) {
        return false;
    }
    return is_year(text.substr(at - 4, 4));
}

}  // namespace

bool glue_at(std::string_view text, std::size_t at) {
    if (at == 0 || at >= text.size()) {
        return false;
    }
    const char before = text[at - 1];
    const char c = text[at];
    if (c == '$') {
        return is_alnum(before) || before == '.';
    }
    if (!is_alnum(c)) {
        return false;
    }
    std::size_t word = letters_start(text, at);
    std::string_view letters = text.substr(word, at - word);
    if (capitalised_word_at(text, at)) {
        bool lower_word =
            letters.size() >= 3 && std::all_of(letters.begin(), letters.end(), is_lower);
        // After capitals, a word of four letters or more: "BIOSux" is one of capitals with
        // stray letters.
        bool capitals = letters.size() >= 2 && is_upper(text[at - 1]) && is_upper(text[at - 2]) &&
                        at + 4 <= text.size() && is_lower(text[at + 3]);
        if (lower_word || capitals) {
            return true;
        }
    }
    if (before == '.' && (is_upper(c) || is_digit(c))) {
        std::size_t stop = letters_start(text, at - 1);
        std::string_view stopped = text.substr(stop, at - 1 - stop);
        std::string rest = lower_case(text.substr(at, 19));
        if (stopped.size() >= 3 && !is_version_keyword(stopped) && rest != "all rights reserved") {
            return true;
        }
    }
    // A year and capitals: a word of capitals ("1986ATARI") or code bytes ("1983PS", "1983I");
    // a holder's name ("1995American Megatrends") or the rights may follow its year.
    if (year_before(text, at) && is_upper(c) && !(at + 1 < text.size() && is_lower(text[at + 1])) &&
        lower_case(text.substr(at, 19)) != "all rights reserved") {
        return true;
    }
    if (is_letter(c) && at >= bios_date_chars && is_bios_date(text.substr(at - 8, 8)) &&
        (at == bios_date_chars || !(is_digit(text[at - 9]) || text[at - 9] == '/'))) {
        return true;
    }
    // AMI's names of its BIOS begin a word: "OSPAMIBOOT ROM".
    if (is_letter(before) &&
        (text.compare(at, 7, "AMIBIOS") == 0 || text.compare(at, 7, "AMIBOOT") == 0)) {
        return true;
    }
    // A code byte or two glued to the word BIOS at the end of a word: "NuBIOSB".
    if (is_upper(c) && at >= 4 && text.substr(at - 4, 4) == "BIOS") {
        std::size_t end = at + 1;
        if (end < text.size() && is_upper(text[end])) {
            ++end;
        }
        if (end == text.size() || !is_alnum(text[end])) {
            return true;
        }
    }
    // A maker's name whose last word is a whole word of five letters or more ("Bochs
    // Project"; "Acer Inc" begins "Acer Incorporated"), and no plural "s".
    bool plural = c == 's' && (at + 1 == text.size() || !is_letter(text[at + 1]));
    if (is_lower(c) && !plural) {
        for (const MakerName& name : maker_name_table()) {
            if (name.named_in == NamedIn::unnamed) {
                continue;
            }
            std::size_t blank = name.text.rfind(' ');
            if (blank != std::string_view::npos && name.text.size() - blank - 1 >= 5 &&
                at >= name.text.size() &&
                text.substr(at - name.text.size(), name.text.size()) == name.text) {
                return true;
            }
        }
    }
    return false;
}

RomText within_bounds(const RomText& text) {
    TextBounds bounds = text_bounds(text.text);
    return {static_cast<std::uint16_t>(text.offset + bounds.start),
            text.text.substr(bounds.start, bounds.end - bounds.start)};
}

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

}  // namespace quarvel
