#include "quarvel/field_texts.h"

#include <algorithm>

#include "quarvel/maker_names.h"
#include "quarvel/rom_runs.h"
#include "quarvel/text_bounds.h"

namespace quarvel {

namespace {

// The words of a copyright notice that name no holder: its marks and the rights sentence.
bool is_notice_word(std::string_view word) {
    std::string low = lower_case(word);
    for (std::string_view notice : {"copyright", "copr", "c", "all", "rights", "reserved", "by"}) {
        if (low == notice) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool names_holder(std::string_view notice) {
    for (std::size_t i = 0; i < notice.size();) {
        std::size_t end = i;
        while (end < notice.size() && is_letter(notice[end])) {
            ++end;
        }
        if (end - i >= 2 && !is_notice_word(notice.substr(i, end - i))) {
            return true;
        }
        i = end == i ? i + 1 : end;
    }
    return false;
}

namespace {

// A number of a notice that is no year: three digits or more that are not 19xx or 20xx
// (the "6145" of "6145F,Northbelt Parkway", the "33211" of "PO Box 33211").
bool is_address_number(std::string_view token) {
    for (std::size_t i = 0; i < token.size();) {
        std::size_t end = i;
        while (end < token.size() && is_digit(token[end])) {
            ++end;
        }
        std::string_view digits = token.substr(i, end - i);
        if (digits.size() >= 3 && !is_year(digits)) {
            return true;
        }
        i = end == i ? i + 1 : end;
    }
    return false;
}

// Where a copyright notice that begins at `mark` in `run` ends, at most at `end`: after
// its "All Rights Reserved" and the full stop that ends it; at three blanks that pad it to
// its field once it names its holder or a year ("COPR. IBM 1981, 1985    PARITY CHECK 1",
// but "COPYRIGHT (C)   OLIVETTI 1985"); and before an address that follows its holder
// ("American Megatrends Inc.,6145F,Northbelt Parkway", "Microid Research  PO Box 33211").
std::size_t notice_end(std::string_view run, std::size_t mark, std::size_t end) {
    std::string low = lower_case(run);
    constexpr std::string_view rights = "all rights reserved";
    if (std::size_t at = low.find(rights, mark); at < end) {
        std::size_t after = at + rights.size();
        end = std::min(end, after < run.size() && run[after] == '.' ? after + 1 : after);
    }
    for (std::size_t pad = run.find("   ", mark); pad < end; pad = run.find("   ", pad)) {
        std::string_view before = run.substr(mark, pad - mark);
        if (names_holder(before) || has_year(before)) {
            end = pad;
            break;
        }
        while (pad < run.size() && run[pad] == ' ') {
            ++pad;
        }
    }
    bool holder = false;
    std::size_t clause = mark;
    for (std::size_t i = mark; i < end;) {
        if (!is_alnum(run[i])) {
            bool separates = run[i] == ',' || run[i] == '.' ||
                             (run[i] == ' ' && i + 1 < run.size() && run[i + 1] == ' ');
            if (separates) {
                clause = i + 1;
            }
            ++i;
            continue;
        }
        std::size_t token_end = i;
        while (token_end < end && is_alnum(run[token_end])) {
            ++token_end;
        }
        std::string_view token = run.substr(i, token_end - i);
        if (holder && is_address_number(token)) {
            end = clause;
            break;
        }
        holder = holder || names_holder(token);
        i = token_end;
    }
    while (end > mark && (run[end - 1] == ' ' || run[end - 1] == ',')) {
        --end;
    }
    return end;
}

// The end of the last clause of `run` that ends after `start` and by `limit`: after a
// full stop or before a comma or two blanks that a blank or a word follows; `start` when
// there is none.
std::size_t clause_end(std::string_view run, std::size_t start, std::size_t limit) {
    std::size_t end = start;
    for (std::size_t i = start + 1; i < limit && i + 1 < run.size(); ++i) {
        if (run[i] == '.' && run[i + 1] == ' ') {
            end = i + 1;
        } else if ((run[i] == ',' || (run[i] == ' ' && run[i + 1] == ' ')) && run[i - 1] != ' ') {
            end = i;
        }
    }
    return end;
}

// Where the maker's name stands right before a copyright mark in a run, for a notice that
// names no holder after its mark ("AMIBIOS (C)1985-1991", "NCR COPR. 1984"): the start of
// the last one to three words before it, words without digits, that name a maker, or
// `mark` when none does.
std::size_t holder_before(std::string_view run, std::size_t mark) {
    std::size_t at = mark;
    for (int words = 0; words < 3 && at > 0; ++words) {
        std::size_t before = previous_word(run, at);
        // A name has no digits: "DTK/ERSO/BIOS 2.39 (C) 1986" is a version before it.
        std::string_view word = run.substr(before, at - before);
        if (before >= at || std::any_of(word.begin(), word.end(), is_digit)) {
            break;
        }
        at = before;
        std::string_view name = run.substr(at, mark - at);
        if (!maker_named_in(name).empty()) {
            return at;
        }
    }
    return mark;
}

}  // namespace

bool names_a_program(std::string_view text) {
    std::string low = lower_case(text);
    for (std::string_view program :
         {"setup", "diagnostic", "cmos", "configuration", "program", "utility", "manager"}) {
        if (low.find(program) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool follows_a_program(const std::vector<RomText>& runs, const RomText& notice) {
    constexpr std::uint32_t reach_bytes = 0x80;
    for (const RomText& run : runs) {
        std::uint32_t end = run.offset + static_cast<std::uint32_t>(run.text.size());
        if (run.offset < notice.offset && end + reach_bytes >= notice.offset) {
            std::string_view before = std::string_view(run.text).substr(
                0, std::min<std::size_t>(run.text.size(), notice.offset - run.offset));
            std::string low = lower_case(before);
            if (names_a_program(before) || low.find("extension") != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

bool names_a_standard(std::string_view word) {
    std::string low = lower_case(word);
    for (std::string_view standard :
         {"smbios", "dmi", "pci", "apm", "acpi", "pnp", "vesa", "vbe", "edd", "usb", "escd"}) {
        if (low == standard) {
            return true;
        }
    }
    return false;
}

std::string_view word_before_number(std::string_view text) {
    VersionSpan version = find_version(lower_case(text), VersionReading::in_text);
    if (version.number == std::string::npos) {
        return {};
    }
    std::size_t end = version.number;
    while (end > 0 && !is_alnum(text[end - 1])) {
        --end;
    }
    std::size_t start = end;
    while (start > 0 && is_alnum(text[start - 1])) {
        --start;
    }
    return text.substr(start, end - start);
}

std::vector<RomText>& MarkedTexts::of(TextKind kind) {
    switch (kind) {
        case TextKind::copyright:
            return copyright;
        case TextKind::compatibility:
            return compatibility;
        case TextKind::revision:
            break;
    }
    return revision;
}

MarkedTexts marked_texts(const std::vector<RomText>& all_runs) {
    MarkedTexts result;
    for (const RomText& whole_run : all_runs) {
        if (is_doubled(whole_run.text) || is_table_like(whole_run.text)) {
            continue;
        }
        std::size_t start = start_of_text(whole_run.text);
        const RomText run{static_cast<std::uint16_t>(whole_run.offset + start),
                          whole_run.text.substr(start)};
        std::vector<TextMark> marks = text_marks(run.text);
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const TextKind kind = marks[i].kind;
            std::size_t end = run.text.size();
            for (std::size_t j = i + 1; j < marks.size(); ++j) {
                if (marks[j].at > marks[i].at) {
                    end = marks[j].at;
                    break;
                }
            }
            end = std::min(end, marks[i].end);
            std::size_t at = marks[i].at;
            if (kind == TextKind::copyright) {
                end = notice_end(run.text, at, end);
                // Where another text is glued to it ("The Bochs Projectno PCI device").
                end = at + end_of_text(std::string_view(run.text).substr(at, end - at), 0);
                if (!names_holder(std::string_view(run.text).substr(at, end - at))) {
                    at = holder_before(run.text, at);
                }
                // A notice longer than a field ends at a clause within it, not inside a
                // sentence; without a clause's end it is no field's text.
                if (end - at > made_text_max_chars) {
                    end = clause_end(run.text, at, at + made_text_max_chars);
                    if (end == at) {
                        continue;
                    }
                }
            } else if (std::size_t padding = run.text.find("   ", at);
                       kind == TextKind::compatibility && padding < end) {
                // Three blanks in a row pad a text to its field; what follows is another text.
                end = padding;
            }
            RomText text = within_bounds(sub_text(
                run, at, whole_words_length(run.text.substr(0, end), at, made_text_max_chars)));
            if (text.text.size() < text_min_chars) {
                continue;
            }
            if (kind == TextKind::revision) {
                std::size_t line = at >= 40 ? at - 40 : 0;
                if (names_a_program(std::string_view(run.text).substr(line, end - line)) ||
                    names_a_standard(word_before_number(text.text))) {
                    continue;
                }
            }
            result.of(kind).push_back(std::move(text));
        }
    }
    return result;
}

namespace {

// A group of a part number that shows it is none: a capitalised word of a message or an
// address ("Suite-120", "Uhr-8742-Fehler"), a speed or size ("486DX2-50MHz"), or an I/O
// or memory address of three hexadecimal digits or more with its "H" ("378H-IRQ7").
bool is_foreign_group(std::string_view group) {
    for (std::string_view unit : {"MHz", "KB", "MB", "Mb", "Kb"}) {
        if (group.size() > unit.size() && group.substr(group.size() - unit.size()) == unit &&
            is_digit(group[group.size() - unit.size() - 1])) {
            return true;
        }
    }
    bool letters = !group.empty() && std::all_of(group.begin(), group.end(), is_letter);
    bool capitalised = group.size() >= 3 && is_upper(group[0]) &&
                       std::all_of(group.begin() + 1, group.end(), is_lower);
    if (letters && capitalised) {
        return true;
    }
    if (group.size() >= 4 && group.back() == 'H') {
        std::string_view digits = group.substr(0, group.size() - 1);
        return std::any_of(digits.begin(), digits.end(), is_digit) &&
               std::all_of(digits.begin(), digits.end(),
                           [](char c) { return is_digit(c) || (c >= 'A' && c <= 'F'); });
    }
    return false;
}

// A part number of a field's length in which no group shows it is none.
bool is_part_number_word(std::string_view word) {
    if (word.size() > made_text_max_chars || !is_part_number(word)) {
        return false;
    }
    for (std::size_t i = 0; i < word.size();) {
        std::size_t end = i;
        while (end < word.size() && is_alnum(word[end])) {
            ++end;
        }
        if (end > i && is_foreign_group(word.substr(i, end - i))) {
            return false;
        }
        i = end == i ? i + 1 : end;
    }
    return true;
}

// Whether a run holds a word that begins with `prefix`.
bool holds_word_beginning(std::string_view text, std::string_view prefix) {
    for (std::size_t at = text.find(prefix); at != std::string_view::npos;
         at = text.find(prefix, at + 1)) {
        if (at == 0 || !is_alnum(text[at - 1])) {
            return true;
        }
    }
    return false;
}

// An entry of a list of choices (a setup option's values, a table of disk or processor
// types): a run a few bytes before or after it holds a word that begins as it does, or
// begins as its own run does ("486DX2-WB" beside "486DX4-WB", "LXT-200A" beside
// "LXT-535A", "QUANTUM LP52A  950509105" beside "QUANTUM LP84A  9808094XX").
bool is_list_entry(const std::vector<RomText>& runs, std::size_t r, std::string_view word) {
    constexpr std::uint32_t reach_bytes = 16;
    std::string_view prefix = word.substr(0, 3);
    const RomText& run = runs[r];
    for (std::size_t n : {r - 1, r + 1}) {
        if (n >= runs.size()) {
            continue;  // r - 1 wraps around for the first run
        }
        const RomText& other = runs[n];
        std::uint32_t gap = n < r ? run.offset - (other.offset + other.text.size())
                                  : other.offset - (run.offset + run.text.size());
        bool alike = holds_word_beginning(other.text, prefix) ||
                     (run.text.size() >= 4 && other.text.compare(0, 4, run.text, 0, 4) == 0);
        if (gap <= reach_bytes && alike) {
            return true;
        }
    }
    return false;
}

constexpr std::size_t message_min_chars = 8;

}  // namespace

std::vector<PartNumberText> part_number_texts(const RomImage& rom,
                                              const std::vector<RomText>& runs) {
    std::vector<PartNumberText> result;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const RomText& run = runs[r];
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
            // A word of two texts run together is two words ("Inc.486-BIOS").
            end = glued_end(text, i, end);
            std::string_view word = std::string_view(text).substr(i, end - i);
            // The first word of a message is none: a word of it follows ("101-ROM Error",
            // "101-I/O ROM Error", "T000384 KB Shadow RAM Good"), but a maker's name or
            // notice may ("5700051 COPR. IBM", "0003277 NCR COPR. 1984"). Nor is a word
            // after a copyright mark, which belongs to the notice or its address
            // ("Norcross,GA-30071").
            std::string_view next = std::string_view(text).substr(std::min(end + 1, text.size()));
            std::size_t next_letters = 0;
            while (next_letters < next.size() && is_letter(next[next_letters])) {
                ++next_letters;
            }
            std::string_view next_word = next.substr(0, next_letters);
            bool message =
                end < text.size() && text[end] == ' ' && next_word.size() >= 2 &&
                maker_named_in(next_word).empty() &&
                copyright_mark(lower_case(next.substr(0, 9)), BareCoprAtEnd::does_not_count) != 0;
            std::size_t own_start = 0;  // where the text that holds the word begins
            for (std::size_t at = 1; at <= i; ++at) {
                own_start = glue_at(text, at) ? at : own_start;
            }
            bool in_notice =
                copyright_mark(lower_case(std::string_view(text).substr(own_start, i - own_start)),
                               BareCoprAtEnd::does_not_count) != std::string::npos;
            // A word that a byte of packed data cuts: the text goes on after one byte
            // outside ASCII ("EPC-210", FFh, "2").
            std::size_t after = std::size_t{run.offset} + end;
            bool packed = end == text.size() && after + 1 < rom.size() && rom[after] >= 0x80 &&
                          is_alnum(static_cast<char>(rom[after + 1]));
            bool none = message || in_notice || packed || is_list_entry(runs, r, word);
            if (!none && is_part_number_word(word)) {
                bool before_notice = copyright_mark(lower_case(std::string_view(text).substr(end)),
                                                    BareCoprAtEnd::does_not_count) <= 2;
                result.push_back({{static_cast<std::uint16_t>(run.offset + i), std::string(word)},
                                  before_notice});
            }
            i = end;
        }
    }
    return result;
}

std::vector<RomText> message_texts(const std::vector<RomText>& runs) {
    std::vector<RomText> result;
    for (const RomText& run : runs) {
        if (run.text.size() < message_min_chars || is_doubled(run.text) ||
            is_table_like(run.text)) {
            continue;
        }
        RomText text =
            within_bounds(sub_text(run, 0, whole_words_length(run.text, 0, made_text_max_chars)));
        if (text.text.size() < message_min_chars || real_words(text.text) < 2) {
            continue;
        }
        result.push_back(std::move(text));
    }
    return result;
}

std::vector<RomText> ami_core_ids(const std::vector<RomText>& runs) {
    std::vector<RomText> result;
    for (const RomText& run : runs) {
        for (std::size_t at = run.text.find(ami_core_mark); at != std::string::npos;
             at = run.text.find(ami_core_mark, at + 1)) {
            if (is_ami_core_id_at(run.text, at)) {
                result.push_back(sub_text(run, at, ami_core_id_chars));
            }
        }
    }
    return result;
}

}  // namespace quarvel
