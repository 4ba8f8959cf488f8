#include "quarvel/rom_texts.h"

#include <algorithm>
#include <array>

namespace quarvel {

// Copies the bytes as they are, so the result may be no date at all; is_bios_date makes that
// check.
std::string bios_date_text(const RomImage& rom) {
    auto date = rom.begin() + bios_date_offset;
    return std::string(date, date + bios_date_chars);
}

namespace {

// The part of a text without blanks at either end; empty where it holds only blanks.
std::string_view without_blanks(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    std::size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string trimmed(std::string_view text) {
    return std::string(without_blanks(text));
}

RomText sub_text(const RomText& run, std::size_t start, std::size_t max_chars) {
    std::string_view text = std::string_view(run.text).substr(start, max_chars);
    std::string_view kept = without_blanks(text);
    if (kept.empty()) {
        return {};
    }
    auto first = static_cast<std::size_t>(kept.data() - text.data());
    return {static_cast<std::uint16_t>(run.offset + start + first), std::string(kept)};
}

// Detects text in which each character appears twice, as in "RREESSEERRVVEEDD". Pairs are counted
// from the first character on, so doubled text shifted by one place is not matched, and the last
// character of an odd length is ignored.
bool is_doubled(std::string_view text) {
    if (text.size() < 8) {
        return false;
    }
    std::size_t pairs = 0;
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        pairs += text[i] == text[i + 1] ? 1 : 0;
    }
    // At least 80 percent of the pairs must match, in whole numbers: ten characters make five
    // pairs, and four equal ones suffice (40 >= 40). With eight characters all four are needed, as
    // three give 30 against 32.
    return pairs * 10 >= (text.size() / 2) * 8;
}

std::string undoubled(std::string_view text) {
    std::string once;
    for (std::size_t i = 0; i < text.size(); ++i) {
        once.push_back(text[i]);
        if (i + 1 < text.size() && text[i + 1] == text[i]) {
            ++i;
        }
    }
    return once;
}

std::size_t distinct_chars(std::string_view text) {
    std::array<bool, 256> seen{};
    std::size_t count = 0;
    for (char c : text) {
        // The cast keeps bytes from 80h up from becoming negative indexes where char is signed.
        auto& s = seen[static_cast<std::uint8_t>(c)];
        count += s ? 0 : 1;
        s = true;
    }
    return count;
}

bool is_year(std::string_view word) {
    return word.size() == 4 && std::all_of(word.begin(), word.end(), is_digit) &&
           (word.substr(0, 2) == "19" || word.substr(0, 2) == "20");
}

bool has_year(std::string_view text) {
    for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
        bool bounded =
            (i == 0 || !is_digit(text[i - 1])) && (i + 4 == text.size() || !is_digit(text[i + 4]));
        if (bounded && is_year(text.substr(i, 4))) {
            return true;
        }
    }
    return false;
}

// Recognises character tables and keyboard layouts, which are printable but say nothing. Five
// neighbouring codes going up or down are enough, as in "ABCDE" or "54321"; a keyboard row counts
// wherever it occurs, so "1234" matches with just four.
bool is_table_like(std::string_view text) {
    std::size_t rising = 1;
    std::size_t falling = 1;
    for (std::size_t i = 1; i < text.size(); ++i) {
        // Both counters include the current character, so they fall back to 1 rather than 0 when a
        // sequence breaks.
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

std::size_t word_start(std::string_view text, std::size_t at) {
    while (at > 0 && text[at - 1] != ' ') {
        --at;
    }
    return at;
}

// Gives the start of the word before the one that begins at `at`: in "PC BIOS 2.7", position 8
// leads to 3. With nothing but blanks in front, or nothing at all, it returns `at` itself, which
// text_marks reads as no earlier word. From the middle of a word it gives that word's own start.
std::size_t previous_word(std::string_view text, std::size_t at) {
    std::size_t i = at;
    while (i > 0 && text[i - 1] == ' ') {
        --i;
    }
    return i == 0 ? word_start(text, at) : word_start(text, i);
}

// Accepts optional digits, at least three letters, then optional digits, as in "386BIOS2". The
// letters must be all lower case, all capitals, or capitalised, and must hold a vowel or y; this
// turns away most chance letters from code, such as "XTRZ" or "aBcD".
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

// Adds up the lengths of the letter-and-digit tokens that pass is_word, with their digits
// included. Punctuation separates tokens, so "2.7" is two tokens and adds nothing.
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

// Words must make up at least half of the text. "Keyboard error 3" has 13 of 16 characters in
// words and passes; "PC BIOS 2.7" has 4 of 11 and does not.
bool is_message(std::string_view text) {
    std::size_t words = word_chars(text);
    return words >= 4 && words * 2 >= text.size();
}

bool is_ami_core_id_at(std::string_view text, std::size_t at) {
    // The length test comes first, so the comparison and the cut below stay inside the text.
    if (at + ami_core_id_chars > text.size() ||
        text.compare(at, ami_core_mark.size(), ami_core_mark) != 0) {
        return false;
    }
    std::string_view digits =
        text.substr(at + ami_core_mark.size(), ami_core_id_chars - ami_core_mark.size());
    return std::all_of(digits.begin(), digits.end(), is_digit);
}

bool is_part_number_char(char c) {
    return is_digit(c) || is_letter(c) || c == '-' || c == '_' || c == '/' || c == '.';
}

namespace {

// Years and dates written with dashes (1985-1992, 01-01-1980): groups of two or four
// digits, at most three of them.
bool is_year_or_date(std::string_view word) {
    std::size_t groups = 0;
    std::size_t length = 0;
    // The extra turn at word.size() closes the last group. An empty group has length 0 and so
    // fails, which rules out doubled or trailing separators.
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

}  // namespace

bool is_part_number(std::string_view word) {
    if (word.size() < 5) {
        return false;
    }
    std::size_t digits = 0;
    std::size_t joins = 0;
    for (char c : word) {
        digits += is_digit(c) ? 1 : 0;
        joins += (c == '-' || c == '_') ? 1 : 0;
    }
    if (digits < 3 || !(is_digit(word.front()) || is_letter(word.front())) ||
        !(is_digit(word.back()) || is_letter(word.back()))) {
        return false;
    }
    if (distinct_chars(word) < 4 || is_table_like(word) || is_doubled(word) ||
        is_year_or_date(word)) {
        return false;
    }
    bool all_digits = digits == word.size();
    // IBM's part numbers: seven characters, two digits, a capital and four digits
    // ("61X9266").
    bool ibm_style = word.size() == 7 && is_digit(word[0]) && is_digit(word[1]) &&
                     is_upper(word[2]) && digits == 6;
    bool number = all_digits && word.size() >= 7;
    if (!number && !ibm_style && joins == 0) {
        return false;
    }
    if (word.size() == bios_date_chars && is_bios_date(word)) {
        return false;
    }
    // Two digits in a row somewhere, and a telephone number is none ("404-263-8181").
    bool digit_pair = false;
    for (std::size_t i = 1; i < word.size(); ++i) {
        digit_pair = digit_pair || (is_digit(word[i]) && is_digit(word[i - 1]));
    }
    bool telephone = word.size() == 12 && word[3] == '-' && word[7] == '-' && digits == 10;
    return digit_pair && !telephone;
}

// Counts words made of letters alone, where word_chars measures tokens with their digits.
// "BIOS2ROM" gives two words here but is no word for is_word.
std::size_t real_words(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (end < text.size() && is_letter(text[end])) {
            ++end;
        }
        if (end - i >= 3 && is_word(text.substr(i, end - i)) &&
            lower_case(text.substr(i, end - i)).find_first_of("aeiouy") != std::string::npos) {
            ++count;
        }
        // Steps over a character that is no letter; without the + 1 the loop would stay in place.
        i = end == i ? i + 1 : end;
    }
    return count;
}

// Checks the form MM/DD/YY with month 1 to 12 and day 1 to 31, whatever the month; the year may be
// any two digits. The size test comes first because the places are read directly.
bool is_bios_date(std::string_view text) {
    if (text.size() != bios_date_chars || text[2] != '/' || text[5] != '/') {
        return false;
    }
    constexpr std::size_t digit_places[] = {0, 1, 3, 4, 6, 7};
    for (std::size_t i : digit_places) {
        if (!is_digit(text[i])) {
            return false;
        }
    }
    int month = (text[0] - '0') * 10 + (text[1] - '0');
    int day = (text[3] - '0') * 10 + (text[4] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool date_at_start(std::string_view text) {
    return text.size() >= bios_date_chars && is_bios_date(text.substr(0, bios_date_chars));
}

namespace {

// A character of an identification line; an accented letter stands only inside a word
// of a run (byte_runs).
bool is_id_char(char c) {
    return is_alnum(c) || is_cp437_letter(c) || c == '-' || c == '/' || c == '.' || c == '&' ||
           c == '+' || c == '_' || c == ' ';
}

// AMI's BIOS ID: "40-0101-001107-00001111-060692-OPWB4SXB", fields of 2, 4, 6, 8 and 6
// characters (the fifth the date, MMDDYY) and the chipset's name.
bool ami_id_at(std::string_view text, std::size_t at, std::size_t& end) {
    static constexpr std::array<std::size_t, 5> widths = {2, 4, 6, 8, 6};
    std::size_t i = at;
    for (std::size_t field = 0; field < widths.size(); ++field) {
        for (std::size_t k = 0; k < widths[field]; ++k, ++i) {
            if (i >= text.size() || !(is_upper(text[i]) || is_digit(text[i]))) {
                return false;
            }
        }
        if (i >= text.size() || text[i] != '-') {
            return false;
        }
        ++i;
    }
    std::string_view date = text.substr(at + 2 + 1 + 4 + 1 + 6 + 1 + 8 + 1, 6);
    if (!std::all_of(date.begin(), date.end(), is_digit)) {
        return false;
    }
    std::size_t name = i;
    while (i < text.size() && is_id_char(text[i]) && text[i] != ' ') {
        ++i;
    }
    end = i;
    return i > name;
}

// Award's part-number line: its date, then dash-separated fields ("07/21/94-OPTI-802G-
// 2C4UKJ11-00").
bool award_id_at(std::string_view text, std::size_t at, std::size_t& end) {
    if (!date_at_start(text.substr(at)) || at + bios_date_chars >= text.size() ||
        text[at + bios_date_chars] != '-') {
        return false;
    }
    if (at > 0 && (is_alnum(text[at - 1]) || text[at - 1] == '/')) {
        return false;
    }
    std::size_t i = at + bios_date_chars + 1;
    while (i < text.size() && is_id_char(text[i]) && text[i] != ' ') {
        ++i;
    }
    end = i;
    return i >= at + bios_date_chars + 4;
}

// Acer's BIOS ID: "ACR35E00-I07-980217-R01-D1", the third field the date as YYMMDD.
bool acer_id_at(std::string_view text, std::size_t at, std::size_t& end) {
    static constexpr std::string_view shape = "ACRxxxxx-xxx-999999-Rxx-xx";
    if (at + shape.size() > text.size() || text.compare(at, 3, "ACR") != 0) {
        return false;
    }
    for (std::size_t i = 3; i < shape.size(); ++i) {
        char c = text[at + i];
        bool fits = shape[i] == 'x'   ? is_upper(c) || is_digit(c)
                    : shape[i] == '9' ? is_digit(c)
                                      : c == shape[i];
        if (!fits) {
            return false;
        }
    }
    end = at + shape.size();
    return true;
}

}  // namespace

std::size_t id_line_end(IdLine line, std::string_view text, std::size_t at) {
    std::size_t end = 0;
    bool found = line == IdLine::ami    ? ami_id_at(text, at, end)
                 : line == IdLine::acer ? acer_id_at(text, at, end)
                                        : award_id_at(text, at, end);
    return found ? end : std::string_view::npos;
}

std::string id_line_date(IdLine line, std::string_view text) {
    auto date_of = [](std::string_view month, std::string_view day, std::string_view year) {
        return std::string(month) + "/" + std::string(day) + "/" + std::string(year);
    };
    switch (line) {
        case IdLine::ami:
            return date_of(text.substr(24, 2), text.substr(26, 2), text.substr(28, 2));
        case IdLine::acer:
            return date_of(text.substr(15, 2), text.substr(17, 2), text.substr(13, 2));
        case IdLine::award:
            break;
    }
    return std::string(text.substr(0, bios_date_chars));
}

}  // namespace quarvel
