#include "quarvel/text_rule.h"

#include <algorithm>
#include <string>
#include <vector>

#include "quarvel/rom_texts.h"

namespace quarvel {

namespace {

// A code: up to ten capitals and digits with at least one digit, which a letter may lead ("AF1P",
// "V09BB5WB", "i486DX2"), a number with up to three letters after it ("386sx", "00h"), or
// up to five capitals alone ("BCLK", "FDD").
bool is_code(std::string_view token) {
    bool has_digit = std::any_of(token.begin(), token.end(), is_digit);
    if (has_digit && token.size() <= 10 && std::all_of(token.begin() + 1, token.end(), [](char c) {
            return is_upper(c) || is_digit(c);
        })) {
        return true;
    }
    std::size_t digits = 0;
    while (digits < token.size() && is_digit(token[digits])) {
        ++digits;
    }
    if (digits > 0 && token.size() - digits <= 3 &&
        std::all_of(token.begin() + static_cast<std::ptrdiff_t>(digits), token.end(), is_letter)) {
        return true;
    }
    return token.size() <= 5 && std::all_of(token.begin(), token.end(), is_upper);
}

// A token of letters and digits that reads as part of a text: a word (is_word), a number, a
// code, or words, numbers and codes run together with at least one word among at most three
// parts ("PhoenixBIOS", "GLaBIOS", "Vect486VL").
bool is_readable_token(std::string_view token) {
    if (is_word(token) || is_code(token) || std::all_of(token.begin(), token.end(), is_digit)) {
        return true;
    }
    // The parts: one ends before a capital that follows a lower-case letter, before the last
    // of several capitals when a lower-case letter follows it, and where letters and digits
    // meet.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 1; i < token.size(); ++i) {
        bool after_lower = is_upper(token[i]) && is_lower(token[i - 1]);
        bool before_lower = is_upper(token[i]) && is_upper(token[i - 1]) && i + 1 < token.size() &&
                            is_lower(token[i + 1]);
        bool digit_edge = is_digit(token[i]) != is_digit(token[i - 1]);
        if (after_lower || before_lower || digit_edge) {
            parts.push_back(token.substr(start, i - start));
            start = i;
        }
    }
    parts.push_back(token.substr(start));
    if (parts.size() < 2 || parts.size() > 3) {
        return false;
    }
    return std::any_of(parts.begin(), parts.end(),
                       [](std::string_view part) { return part.size() >= 3 && is_word(part); });
}

// A version number alone: up to three letters, digits in groups joined by dots, and up to
// two letters ("V2.0", "1.10", "v4.51PG" is a code already).
bool is_bare_version(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && i < 3 && is_letter(text[i])) {
        ++i;
    }
    if (i < text.size() && text[i] == ' ') {
        ++i;
    }
    std::size_t digits_start = i;
    while (i < text.size() &&
           (is_digit(text[i]) ||
            (text[i] == '.' && i > digits_start && i + 1 < text.size() && is_digit(text[i + 1])))) {
        ++i;
    }
    if (i == digits_start) {
        return false;
    }
    std::size_t letters = 0;
    while (i < text.size() && is_letter(text[i])) {
        ++i;
        ++letters;
    }
    return i == text.size() && letters <= 2;
}

// A word as texts have them: is_word, with at least one vowel in five letters, which
// letters that code leaves seldom have ("jtikxd").
bool is_real_word(std::string_view token) {
    if (!is_word(token)) {
        return false;
    }
    auto letters = static_cast<std::size_t>(std::count_if(token.begin(), token.end(), is_letter));
    auto vowels = static_cast<std::size_t>(std::count_if(token.begin(), token.end(), [](char c) {
        return std::string_view("aeiouyAEIOUY").find(c) != std::string_view::npos;
    }));
    return vowels * 5 >= letters;
}

// A real word, or one run together with others in camel case ("SeaBIOS", "IntelDX4").
bool holds_real_word(std::string_view token) {
    if (is_real_word(token)) {
        return true;
    }
    std::size_t start = 0;
    for (std::size_t i = 1; i <= token.size(); ++i) {
        bool edge = i == token.size() || (is_upper(token[i]) && is_lower(token[i - 1])) ||
                    (is_upper(token[i]) && is_upper(token[i - 1]) && i + 1 < token.size() &&
                     is_lower(token[i + 1])) ||
                    is_digit(token[i]) != is_digit(token[i - 1]);
        if (edge) {
            if (i - start >= 3 && is_real_word(token.substr(start, i - start))) {
                return true;
            }
            start = i;
        }
    }
    return false;
}

// A part number: groups of letters and digits joined by '-', '_', '/' or '.' without a
// blank, at least five characters with two digits ("GA-5AA-T99", "28F002BX-T").
bool holds_part_number(std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = std::min(text.find(' ', start), text.size());
        std::string_view word = text.substr(start, end - start);
        std::size_t groups = 0;
        bool joined = std::all_of(word.begin(), word.end(), [](char c) {
            return is_alnum(c) || std::string_view("-_/.").find(c) != std::string_view::npos;
        });
        for (std::size_t i = 0; i < word.size(); ++i) {
            groups += is_alnum(word[i]) && (i == 0 || !is_alnum(word[i - 1])) ? 1 : 0;
        }
        auto digits = std::count_if(word.begin(), word.end(), is_digit);
        if (joined && groups >= 2 && digits >= 2 && word.size() >= 5) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// A text that goes on read from one chip of two ("AMSTRAD plc((CC))  CCooppyy"): eight
// characters or more at its end, each twice.
bool has_doubled_tail(std::string_view text) {
    for (std::size_t at = 0; at + 8 <= text.size(); ++at) {
        std::string_view tail = text.substr(at);
        if (tail.size() % 2 == 0 && tail[0] == tail[1] && is_doubled(tail)) {
            return true;
        }
    }
    return false;
}

// A table read with another one between its entries: every other character follows the one
// two before ("G7H8I9J").
bool is_interleaved_table(std::string_view text) {
    std::size_t rising = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        rising = text[i] == text[i - 2] + 1 ? rising + 1 : 0;
        if (rising >= 4) {
            return true;
        }
    }
    return false;
}

bool has_digit_run(std::string_view token, std::size_t length) {
    std::size_t run = 0;
    for (char c : token) {
        run = is_digit(c) ? run + 1 : 0;
        if (run >= length) {
            return true;
        }
    }
    return false;
}

// Marks that texts seldom hold and code often does.
bool is_seldom_mark(char c) {
    return std::string_view("{}|~^<>@;=+*?$%#[]`_").find(c) != std::string_view::npos;
}

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Whether the bytes `rest` after a text go on with its last word: a letter or digit after
// a letter or digit, but not a capitalised word, a maker's name or a capital after a
// lower-case letter, and nothing after AMI's identifier.
bool goes_on_after(std::string_view text, std::string_view rest) {
    char last = text.back();
    char next = rest.front();
    if (!is_alnum(last) || !is_alnum(next)) {
        return false;
    }
    if (is_upper(next) && (is_lower(last) || (rest.size() > 1 && is_lower(rest[1])))) {
        return false;
    }
    // The bytes after AMI's core identifier are data.
    if (std::size_t ami = text.rfind(ami_core_mark);
        ami != std::string_view::npos && text.size() == ami + ami_core_id_chars) {
        return false;
    }
    return known_start_at(rest, 0) == 0;
}

}  // namespace

base::Result<void> check_text_rule(std::string_view text) {
    if (text.empty()) {
        return {};  // no text: a field may stay empty
    }
    for (char c : text) {
        auto byte = static_cast<std::uint8_t>(c);
        if (!is_value_char(byte)) {
            return base::Error{quoted(text) + " holds the byte " + model_id_text(byte) + "h" +
                               ", which is no text character"};
        }
    }
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) {
        return base::Error{quoted(text) + " has a blank at its start or end"};
    }
    auto alnum = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), is_alnum));
    auto blanks = static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
    if (alnum < 3) {
        return base::Error{quoted(text) + " has fewer than three letters or digits"};
    }
    if ((alnum + blanks) * 5 < text.size() * 3) {
        return base::Error{quoted(text) + " is mostly marks, not letters and digits"};
    }
    std::size_t seldom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An underscore joining the groups of a part number ("001_01_RICHMOND") is no mark.
        bool joins = text[i] == '_' && i > 0 && i + 1 < text.size() && is_alnum(text[i - 1]) &&
                     is_alnum(text[i + 1]);
        seldom += is_seldom_mark(text[i]) && !joins ? 1 : 0;
    }
    if (seldom > 1 + text.size() / 12) {
        return base::Error{quoted(text) + " holds too many marks that texts seldom hold"};
    }
    if (is_table_like(text) || is_interleaved_table(text)) {
        return base::Error{quoted(text) + " is a table, a run of characters in order"};
    }
    if (is_doubled(text) || has_doubled_tail(text)) {
        return base::Error{quoted(text) +
                           " is a text read from one chip of two, each character twice"};
    }
    std::size_t readable = 0;
    std::size_t unreadable = 0;
    bool word_or_number = false;
    for (std::size_t i = 0; i < text.size();) {
        if (!is_alnum(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && is_alnum(text[end])) {
            ++end;
        }
        std::string_view token = text.substr(i, end - i);
        if (token.size() > 2) {
            (is_readable_token(token) ? readable : unreadable) += token.size();
            word_or_number = word_or_number || holds_real_word(token) || has_digit_run(token, 3);
        }
        i = end;
    }
    if (unreadable > readable) {
        return base::Error{quoted(text) + " is not mostly words, numbers and codes"};
    }
    if (!word_or_number && !is_bare_version(text) && !holds_part_number(text)) {
        return base::Error{quoted(text) + " holds no word and no number of three digits"};
    }
    return {};
}

base::Result<void> check_text_rule(const RomImage& rom, std::uint16_t offset,
                                   std::string_view text) {
    if (auto checked = check_text_rule(text); !checked) {
        return checked;
    }
    if (text.empty()) {
        return {};
    }
    std::size_t end = std::size_t{offset} + text.size();
    if (offset > 0 && end <= rom.size()) {
        char before = static_cast<char>(rom[offset - 1]);
        std::string_view rest = text;
        bool starts_word =
            is_upper(rest[0]) && (is_lower(before) || (rest.size() > 1 && is_lower(rest[1])));
        if (is_alnum(before) && is_alnum(rest[0]) && !starts_word && known_start_at(rest, 0) == 0) {
            return base::Error{quoted(text) + " is cut inside a word: \"" + std::string(1, before) +
                               "\" stands before it"};
        }
    }
    if (end < rom.size()) {
        std::uint8_t next = rom[end];
        std::string following;
        for (std::size_t i = end; i < rom.size() && i < end + 12; ++i) {
            following.push_back(static_cast<char>(rom[i]));
        }
        if (goes_on_after(text, following)) {
            return base::Error{quoted(text) + " is cut inside a word: \"" +
                               std::string(1, following[0]) + "\" follows it"};
        }
        char last = text.back();
        auto low = static_cast<char>(next & 0x7F);
        bool high_bit_end = next >= 0x80 && ((is_lower(last) && is_lower(low)) ||
                                             (is_upper(last) && is_upper(low)));
        // Code page 437 writes the accented letters at 80h-A5h ("dr" and 81h, "drücken").
        bool accented = is_letter(last) && next >= 0x80 && next <= 0xA5;
        if (high_bit_end || accented) {
            return base::Error{quoted(text) +
                               " is cut at a byte outside ASCII that goes on with its last word"};
        }
    }
    return {};
}

}  // namespace quarvel
