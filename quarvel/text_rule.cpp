#include "quarvel/text_rule.h"

#include <algorithm>
#include <string>
#include <vector>

#include "quarvel/rom_texts.h"
#include "quarvel/text_bounds.h"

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

// The text with each accented letter of code page 437 (80h-A5h) that stands between
// letters, inside a name ("K\x94hlmann"), as a letter of ASCII, so that the name reads as
// a word; other bytes stay as they are.
std::string with_name_letters(std::string_view text) {
    auto accented = [](char c) {
        auto byte = static_cast<std::uint8_t>(c);
        return byte >= 0x80 && byte <= 0xA5;
    };
    std::string result(text);
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (accented(text[i]) && is_letter(text[i - 1]) &&
            (is_letter(text[i + 1]) || accented(text[i + 1]))) {
            result[i] = 'a';
        }
    }
    return result;
}

// A conversion of printf ("%d", "%02x", "%s"): the text is a message's template.
bool holds_conversion(std::string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && (is_digit(text[j]) || text[j] == 'l')) {
            ++j;
        }
        if (j < text.size() &&
            std::string_view("diuxXscp").find(text[j]) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Whether the digits from `at` split into numbers of two to four digits, each larger than
// the one before and a multiple of the first (`first`, 0 for none yet), three at least
// counting the `count` before: sizes in a table ("25610242048": 256, 1024, 2048).
bool splits_into_multiples(std::string_view digits, std::size_t at, unsigned first, unsigned count,
                           unsigned last = 0) {
    if (at == digits.size()) {
        return count >= 3;
    }
    if (digits[at] == '0') {
        return false;
    }
    unsigned value = 0;
    for (std::size_t width = 1; width <= 4 && at + width <= digits.size(); ++width) {
        value = value * 10 + static_cast<unsigned>(digits[at + width - 1] - '0');
        if (width < 2 || value <= last || (first != 0 && value % first != 0)) {
            continue;
        }
        if (splits_into_multiples(digits, at + width, first == 0 ? value : first, count + 1,
                                  value)) {
            return true;
        }
    }
    return false;
}

// A table of digits: six or more that only rise ("13457890", the last may wrap to 0), four
// numbers of two to four digits or more that rise, written without a blank
// ("256320384448512576640"), or multiples of the first (splits_into_multiples), or digits and marks
// among which every other character is the same one ("0-0105090": an entry of a table between the
// bytes of another).
bool is_digit_table(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        if (!is_digit(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && is_digit(text[end])) {
            ++end;
        }
        std::string_view digits = text.substr(i, end - i);
        std::size_t rising = 1;
        for (std::size_t k = 1; k < digits.size(); ++k) {
            bool wraps = k + 1 == digits.size() && digits[k] == '0' && digits[k - 1] == '9';
            rising = digits[k] > digits[k - 1] || wraps ? rising + 1 : 1;
            if (rising >= 6) {
                return true;
            }
        }
        if (splits_into_multiples(digits, 0, 0, 0)) {
            return true;
        }
        for (std::size_t width = 2; width <= 4; ++width) {
            if (digits.size() % width != 0 || digits.size() / width < 4) {
                continue;
            }
            bool rises = true;
            for (std::size_t k = width; k < digits.size() && rises; k += width) {
                rises = digits.substr(k, width) > digits.substr(k - width, width);
            }
            if (rises) {
                return true;
            }
        }
        i = end;
    }
    // Tokens of digits and marks only.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = std::min(text.find(' ', i), text.size());
        std::string_view token = text.substr(i, end - i);
        bool no_letters = std::none_of(token.begin(), token.end(), is_letter);
        // Every other character, or every other pair of them ("034203440300": words of a
        // table with the same high byte).
        for (std::size_t width = 1; width <= 2 && no_letters; ++width) {
            const std::size_t min_size = width == 1 ? 7 : 12;
            const std::size_t min_same = width == 1 ? 4 : 3;
            for (std::size_t first = 0; first < 2 * width && token.size() >= min_size;
                 first += width) {
                std::size_t same = 0;
                bool all_same = true;
                for (std::size_t k = first; k + width <= token.size(); k += 2 * width) {
                    all_same = all_same && token.substr(k, width) == token.substr(first, width);
                    ++same;
                }
                if (all_same && same >= min_same && distinct_chars(token) >= 3) {
                    return true;
                }
            }
        }
        i = end + 1;
    }
    return false;
}

// Two runs of three characters or more that each follow the one before ("1230.GHI-K",
// a piece of the keypad's table).
bool holds_two_rising_runs(std::string_view text) {
    std::size_t runs = 0;
    std::size_t rising = 1;
    for (std::size_t i = 1; i < text.size(); ++i) {
        bool follows = is_alnum(text[i]) && is_alnum(text[i - 1]) && text[i] == text[i - 1] + 1;
        rising = follows ? rising + 1 : 1;
        runs += rising == 3 ? 1 : 0;
    }
    return runs >= 2;
}

// A group of a code: letters and digits between the marks that join them.
std::vector<std::string_view> code_groups(std::string_view token) {
    std::vector<std::string_view> groups;
    for (std::size_t i = 0; i < token.size();) {
        if (!is_alnum(token[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < token.size() && is_alnum(token[end])) {
            ++end;
        }
        groups.push_back(token.substr(i, end - i));
        i = end;
    }
    return groups;
}

bool is_number_group(std::string_view group) {
    return !group.empty() && std::all_of(group.begin(), group.end(), is_digit);
}

// Letters only, lower-case ones among them: a word of a message ("Disk", "inch").
bool is_lower_case_word(std::string_view group) {
    return group.size() >= 3 && std::all_of(group.begin(), group.end(), is_letter) &&
           std::any_of(group.begin(), group.end(), is_lower);
}

// Hexadecimal or decimal digits, perhaps with "h" or a unit of size after them ("E8000h",
// "1024K", "64KB", "16M").
bool is_range_end(std::string_view group) {
    for (std::string_view unit : {"KB", "MB", "GB", "Mb", "K", "k", "M", "h", "H"}) {
        if (group.size() > unit.size() && group.substr(group.size() - unit.size()) == unit) {
            group.remove_suffix(unit.size());
            break;
        }
    }
    return !group.empty() && std::all_of(group.begin(), group.end(), [](char c) {
        return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    });
}

// A range of two numbers, sizes or addresses: "640-1024K", "E8000h-EFFFFh", "0-65535",
// "15M-16M".
bool is_range(std::string_view text) {
    std::size_t dash = text.find('-');
    if (dash == std::string_view::npos || text.find('-', dash + 1) != std::string_view::npos) {
        return false;
    }
    std::string_view first = text.substr(0, dash);
    std::string_view second = text.substr(dash + 1);
    return is_range_end(first) && is_range_end(second) &&
           std::any_of(text.begin(), text.end(), is_digit);
}

// The first word of a message cut out of the middle of a sentence: a word in lower case
// ("are AT-compatible.", "with pattern:"), or one letter or a key's name before a blank
// ("K RAM Failed at offset:", "F2 for setup"), where "A" and "I" are words.
std::string_view fragment_start(std::string_view text) {
    std::size_t letters = 0;
    while (letters < text.size() && is_letter(text[letters])) {
        ++letters;
    }
    bool lower_word =
        letters >= 2 && is_lower(text[0]) && (letters == text.size() || !is_digit(text[letters]));
    if (lower_word) {
        return "begins inside a sentence, with a word in lower case";
    }
    std::size_t token = std::min(text.find(' '), text.size());
    bool key =
        token < text.size() &&
        ((token == 1 && is_letter(text[0]) && text[0] != 'A' && text[0] != 'I' && text[0] != 'a') ||
         (token == 2 && is_upper(text[0]) && is_digit(text[1])));
    if (key) {
        return "begins with a letter cut from its number or a key's name";
    }
    return {};
}

// A number joined to a word of a message by a hyphen: a POST error code or a quantity
// cut from its sentence ("1780-Disk", "5.25-inch", "101/102-key").
bool is_number_and_word(std::string_view token) {
    for (std::size_t dash = token.find('-'); dash != std::string_view::npos;
         dash = token.find('-', dash + 1)) {
        std::vector<std::string_view> before = code_groups(token.substr(0, dash));
        std::vector<std::string_view> after = code_groups(token.substr(dash + 1));
        if (!before.empty() && !after.empty() && is_number_group(before.back()) &&
            is_lower_case_word(after.front()) &&
            token.find_first_of("-_/.", dash + 1 + after.front().size()) ==
                std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// A word that ends a company's name ("Inc.", "Ltd."): a text that begins with it was cut
// from the name before it.
bool begins_with_company_suffix(std::string_view text) {
    for (std::string_view suffix :
         {"Inc", "INC", "Ltd", "LTD", "Corp", "CORP", "Co.", "CO.", "plc", "GmbH"}) {
        if (text.substr(0, suffix.size()) == suffix &&
            (text.size() == suffix.size() || !is_alnum(text[suffix.size()]))) {
            return true;
        }
    }
    return false;
}

// One word of letters and digits joined by '-' or '_' that is no code: fewer than seven
// characters ("04-4N", "92e-7"), or a group of lower-case letters that is no word
// ("6V666-t", "nh_0I94").
bool is_code_scrap(std::string_view text) {
    if (text.find(' ') != std::string_view::npos ||
        text.find_first_of("-_") == std::string_view::npos) {
        return false;
    }
    if (text.size() < 7) {
        return true;
    }
    for (std::string_view group : code_groups(text)) {
        bool lower_only = std::all_of(group.begin(), group.end(), is_lower);
        if (lower_only && !is_real_word(group)) {
            return true;
        }
    }
    return false;
}

// A form left blank: a word of ten characters or more whose digits are nearly all zeros
// ("30H-0-0000-00-00-0000-00-00-000", a line to be filled in).
bool is_blank_form(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = std::min(text.find(' ', i), text.size());
        std::string_view token = text.substr(i, end - i);
        auto digits = std::count_if(token.begin(), token.end(), is_digit);
        auto zeros = std::count(token.begin(), token.end(), '0');
        if (token.size() >= 10 && zeros >= 8 && zeros * 5 >= digits * 4) {
            return true;
        }
        i = end + 1;
    }
    return false;
}

// A word of capitals that begins with a pair of letters twice ("ALALS"): x86 code (inc cx,
// dec sp) that reads as letters.
bool begins_with_repeated_pair(std::string_view token) {
    return token.size() >= 4 && std::all_of(token.begin(), token.end(), is_upper) &&
           token[0] == token[2] && token[1] == token[3] && token[0] != token[1];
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
    // The bytes after it are a text of their own run on to it, or it ends a copyright
    // notice's sentence ("ALL RIGHTS RESERVEDATARI PC").
    if (std::string joined = std::string(text) + std::string(rest); glue_at(joined, text.size())) {
        return false;
    }
    constexpr std::string_view rights = "all rights reserved";
    if (text.size() >= rights.size() &&
        lower_case(text.substr(text.size() - rights.size())) == rights) {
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

base::Result<void> check_text_rule(std::string_view given) {
    if (given.empty()) {
        return {};  // no text: a field may stay empty
    }
    const std::string named = with_name_letters(given);
    const std::string_view text = named;
    for (char c : text) {
        auto byte = static_cast<std::uint8_t>(c);
        if (!is_value_char(byte)) {
            return base::Error{quoted(given) + " holds the byte " + model_id_text(byte) + "h" +
                               ", which is no text character"};
        }
    }
    if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) {
        return base::Error{quoted(given) + " has a blank at its start or end"};
    }
    auto alnum = static_cast<std::size_t>(std::count_if(text.begin(), text.end(), is_alnum));
    auto blanks = static_cast<std::size_t>(std::count(text.begin(), text.end(), ' '));
    if (alnum < 3) {
        return base::Error{quoted(given) + " has fewer than three letters or digits"};
    }
    if ((alnum + blanks) * 5 < text.size() * 3) {
        return base::Error{quoted(given) + " is mostly marks, not letters and digits"};
    }
    std::size_t seldom = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An underscore joining the groups of a part number ("001_01_RICHMOND") is no mark.
        bool joins = text[i] == '_' && i > 0 && i + 1 < text.size() && is_alnum(text[i - 1]) &&
                     is_alnum(text[i + 1]);
        seldom += is_seldom_mark(text[i]) && !joins ? 1 : 0;
    }
    if (seldom > 1 + text.size() / 12) {
        return base::Error{quoted(given) + " holds too many marks that texts seldom hold"};
    }
    if (is_table_like(text) || is_interleaved_table(text)) {
        return base::Error{quoted(given) + " is a table, a run of characters in order"};
    }
    if (is_doubled(text) || has_doubled_tail(text)) {
        return base::Error{quoted(given) +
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
        return base::Error{quoted(given) + " is not mostly words, numbers and codes"};
    }
    if (!word_or_number && !is_bare_version(text) && !holds_part_number(text)) {
        return base::Error{quoted(given) + " holds no word and no number of three digits"};
    }
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (glue_at(text, i)) {
            return base::Error{quoted(given) + " runs two texts together: \"" +
                               std::string(text.substr(i)) +
                               "\" is glued to what stands before it"};
        }
    }
    if (holds_conversion(text)) {
        return base::Error{quoted(given) + " is a message's template, with a conversion of printf"};
    }
    if (is_digit_table(text) || holds_two_rising_runs(text)) {
        return base::Error{quoted(given) + " is a table of digits or characters in order"};
    }
    if (std::string_view why = fragment_start(text); !why.empty()) {
        return base::Error{quoted(given) + " " + std::string(why)};
    }
    if (text.back() == ':' || text.back() == '=') {
        return base::Error{quoted(given) + " ends with a label that a value follows"};
    }
    if (text.back() == ',' || text.back() == ';') {
        return base::Error{quoted(given) + " ends inside a sentence"};
    }
    std::string_view first_token = text.substr(0, std::min(text.find(' '), text.size()));
    if (is_range(text)) {
        return base::Error{quoted(given) + " is a range of numbers or addresses"};
    }
    if (is_number_and_word(first_token)) {
        return base::Error{quoted(given) +
                           " begins with a number joined to a word: a code or a quantity cut from "
                           "its message"};
    }
    if (begins_with_company_suffix(text)) {
        return base::Error{quoted(given) +
                           " begins with the end of a company's name: it is cut "
                           "at the front"};
    }
    if (is_blank_form(text)) {
        return base::Error{quoted(given) + " is a form left blank, its digits nearly all zeros"};
    }
    if (is_code_scrap(text)) {
        return base::Error{quoted(given) +
                           " is no code: too short, or with letters that read as "
                           "no word"};
    }
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i;
        while (end < text.size() && is_alnum(text[end])) {
            ++end;
        }
        if (end > i && begins_with_repeated_pair(text.substr(i, end - i))) {
            return base::Error{quoted(given) + " holds x86 code that reads as letters"};
        }
        i = end == i ? i + 1 : end;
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
        // A text of its own run on to the one before it ("1986" and "ALL RIGHTS").
        std::string preceding;
        for (std::size_t i = offset >= 12 ? offset - 12u : 0; i < offset; ++i) {
            preceding.push_back(static_cast<char>(rom[i]));
        }
        bool glued = glue_at(preceding + std::string(text), preceding.size());
        if (is_alnum(before) && is_alnum(rest[0]) && !starts_word && !glued &&
            known_start_at(rest, 0) == 0) {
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
