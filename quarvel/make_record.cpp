#include "quarvel/make_record.h"

#include <algorithm>
#include <vector>

#include "quarvel/maker_names.h"
#include "quarvel/rom_runs.h"
#include "quarvel/text_bounds.h"
#include "quarvel/text_marks.h"
#include "quarvel/text_rule.h"

namespace quarvel {

namespace {

struct Candidate {
    RomText text;
    int score = 0;
};

// The candidates of each kind of text that begins at a mark.
struct MarkedTexts {
    std::vector<Candidate> copyright;
    std::vector<Candidate> compatibility;
    std::vector<Candidate> revision;

    std::vector<Candidate>& of(TextKind kind) {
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
};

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

// Whether a notice names whose it is: a word of two letters or more besides its marks,
// years and rights sentence ("(C)1985-1993,AMI"; not "COPYRIGHT (C)", "COPR. 1984").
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

// A number of a notice that is no year: three digits or more that are not 19xx or 20xx
// (the "6145" of "6145F,Northbelt Parkway", the "33211" of "PO Box 33211").
bool is_address_number(std::string_view token) {
    for (std::size_t i = 0; i < token.size();) {
        std::size_t end = i;
        while (end < token.size() && is_digit(token[end])) {
            ++end;
        }
        std::string_view digits = token.substr(i, end - i);
        bool year =
            digits.size() == 4 && (digits.substr(0, 2) == "19" || digits.substr(0, 2) == "20");
        if (digits.size() >= 3 && !year) {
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

// The words that name a program of the BIOS other than itself: its setup, diagnostics or
// power manager. A version in the same line is the program's.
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

// A notice of a program or module of the BIOS rather than of the BIOS itself: a text that
// names a setup, diagnostics or extension program stands right before it ("Plug and Play
// BIOS Extensions - Version", "Copyright (C) 1993 Intel Corporation", "Copyright (C)
// 1993-1994 American Megatrends Inc.").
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

// The names of standards, whose versions a BIOS states ("SMBIOS 3.0", "APM 1.2"): no
// version of the BIOS.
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

// The word right before a version's number, or an empty one: "SMBIOS" of "SMBIOS 3.0".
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

// The texts of each kind: each run's part from the kind's mark (text_marks) to the next
// mark. The run is taken from where its text begins, so that a mark is found in a word
// whose first letter is a stray byte ("oRev 1.00"). A copyright notice ends as notice_end
// says and begins at the maker's name before its mark where none follows it; a version
// in a line that names a program of the BIOS, or of a standard, is none of the BIOS's.
MarkedTexts marked_candidates(const std::vector<RomText>& all_runs) {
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
            int score = 1000 + static_cast<int>(text.text.size());
            if (kind == TextKind::copyright) {
                score += (has_year(text.text) ? 300 : 0) + (names_holder(text.text) ? 600 : 0);
            }
            if (kind == TextKind::compatibility && text.text.find("IBM") != std::string::npos) {
                score += 200;
            }
            if (kind == TextKind::revision) {
                std::size_t line = at >= 40 ? at - 40 : 0;
                if (names_a_program(std::string_view(run.text).substr(line, end - line)) ||
                    names_a_standard(word_before_number(text.text))) {
                    continue;
                }
                score +=
                    find_version(lower_case(text.text), VersionReading::in_text).keyword ? 200 : 0;
            }
            result.of(kind).push_back({text, score});
        }
    }
    return result;
}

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

// Longer part numbers first, and those of groups joined by '-' or '_' before them.
int part_number_score(std::string_view word) {
    if (word.size() > made_text_max_chars || !is_part_number(word)) {
        return 0;
    }
    for (std::size_t i = 0; i < word.size();) {
        std::size_t end = i;
        while (end < word.size() && is_alnum(word[end])) {
            ++end;
        }
        if (end > i && is_foreign_group(word.substr(i, end - i))) {
            return 0;
        }
        i = end == i ? i + 1 : end;
    }
    auto joins =
        std::count_if(word.begin(), word.end(), [](char c) { return c == '-' || c == '_'; });
    return 1000 + static_cast<int>(word.size() + 20 * static_cast<std::size_t>(joins));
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

std::vector<Candidate> part_number_candidates(const RomImage& rom,
                                              const std::vector<RomText>& runs) {
    std::vector<Candidate> result;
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
            for (std::size_t at = i + 1; at < end; ++at) {
                if (glue_at(text, at)) {
                    end = at;
                    break;
                }
            }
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
            if (int score = none ? 0 : part_number_score(word); score > 0) {
                // A part number that a copyright notice follows is the ROM's own
                // ("5700051 COPR. IBM 1981").
                if (copyright_mark(lower_case(std::string_view(text).substr(end)),
                                   BareCoprAtEnd::does_not_count) <= 2) {
                    score += 500;
                }
                result.push_back(
                    {{static_cast<std::uint16_t>(run.offset + i), std::string(word)}, score});
            }
            i = end;
        }
    }
    return result;
}

constexpr std::size_t message_min_chars = 8;

// The messages of the image (texts with two words at least, "SMC669 Boot Block FDC
// IRQ/DRQ"), the highest below the boot block first, then those in it.
std::vector<Candidate> message_candidates(const std::vector<RomText>& runs) {
    std::vector<Candidate> result;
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
        int score = text.offset < top_block_offset ? 100000 + text.offset : text.offset;
        result.push_back({std::move(text), score});
    }
    return result;
}

// A found text that is part of a text the image's facts name, at its place.
bool stands_in(const RomText& text, const RomText& named) {
    if (text.text.empty() || named.text.empty() || text.offset < named.offset) {
        return false;
    }
    std::size_t at = text.offset - named.offset;
    return at + text.text.size() <= named.text.size() &&
           named.text.compare(at, text.text.size(), text.text) == 0;
}

// A text tells an image apart when the image does not hold it at the same place.
bool tells_apart(const RomText& text, const RomImage& other) {
    for (std::size_t i = 0; i < text.text.size(); ++i) {
        if (other[static_cast<std::uint16_t>(text.offset + i)] !=
            static_cast<std::uint8_t>(text.text[i])) {
            return true;
        }
    }
    return false;
}

int told_apart(const RomText& text, const std::vector<const RomImage*>& alike) {
    return static_cast<int>(std::count_if(alike.begin(), alike.end(), [&](const RomImage* other) {
        return tells_apart(text, *other);
    }));
}

// A text that tells an image apart outweighs any difference of shape between candidates.
constexpr int told_apart_bonus = 100000;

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
    RomText at_top{bios_date_offset, bios_date_text(rom)};
    if (is_bios_date(at_top.text)) {
        return at_top;
    }
    for (const RomText& run : runs) {
        for (std::size_t i = 0; i + bios_date_chars <= run.text.size(); ++i) {
            if (is_bios_date(std::string_view(run.text).substr(i, bios_date_chars))) {
                return sub_text(run, i, bios_date_chars);
            }
        }
    }
    // No date anywhere: the value characters at FFF5h, or failing those one character
    // that reads the same from the ROM (a byte outside 20h-7Fh reads as FAh).
    std::string printable;
    for (std::size_t i = 0; i < bios_date_chars && is_value_char(rom[bios_date_offset + i]); ++i) {
        printable.push_back(static_cast<char>(rom[bios_date_offset + i]));
    }
    if (!printable.empty()) {
        return {bios_date_offset, printable};
    }
    for (std::uint32_t i = 0; i < 65536; ++i) {
        auto offset = static_cast<std::uint16_t>(bios_date_offset + i);
        std::uint8_t c = machine_char(rom[offset]);
        if (c != '"' && c != '\\') {
            return {offset, std::string(1, static_cast<char>(c))};
        }
    }
    return {bios_date_offset, {}};
}

// Keeps the candidates that are texts of this BIOS's own: they keep the text rule at their
// place and stand in no place whose texts other BIOSes carry alike.
std::vector<Candidate> own_texts(const RomImage& rom, std::vector<Candidate> candidates,
                                 const std::vector<OffsetRange>& places) {
    std::erase_if(candidates, [&](const Candidate& candidate) {
        return in_places(candidate.text, places) || is_compatibility_mark(candidate.text) ||
               !check_text_rule(rom, candidate.text.offset, candidate.text.text);
    });
    return candidates;
}

// AMI's core identifiers.
std::vector<Candidate> ami_identifiers(const std::vector<RomText>& runs) {
    std::vector<Candidate> result;
    for (const RomText& run : runs) {
        for (std::size_t at = run.text.find(ami_core_mark); at != std::string::npos;
             at = run.text.find(ami_core_mark, at + 1)) {
            if (is_ami_core_id_at(run.text, at)) {
                result.push_back({sub_text(run, at, ami_core_id_chars), 900});
            }
        }
    }
    return result;
}

// A version text that names the BIOS or its maker goes before one that names neither.
int revision_bonus(std::string_view text, std::string_view maker) {
    std::string low = lower_case(text);
    bool names_bios =
        low.find("bios") != std::string::npos || (!maker.empty() && maker_named_in(text) == maker);
    return names_bios ? 400 : 0;
}

// The facts' text where it stands as one run of bytes, as a candidate: where the facts
// put it together from two runs ("Commodore 80386SX BIOS Rev. 1.04" and a part number
// further on), the part that stands at its address, if that holds its version number
// still. None for a program's or a standard's version.
std::vector<Candidate> facts_text(const RomImage& rom, const RomText& text, int score) {
    if (text.text.empty() || names_a_program(text.text) ||
        names_a_standard(word_before_number(text.text))) {
        return {};
    }
    std::size_t same = 0;
    while (same < text.text.size() && rom[static_cast<std::uint16_t>(text.offset + same)] ==
                                          static_cast<std::uint8_t>(text.text[same])) {
        ++same;
    }
    RomText standing = sub_text(text, 0, same);
    bool whole = same == text.text.size();
    if (standing.offset != text.offset ||
        (!whole && find_version(lower_case(standing.text), VersionReading::in_text).number ==
                       std::string::npos)) {
        return {};
    }
    return {{standing, score}};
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

FoundTexts find_signature_texts(const RomImage& rom, std::uint16_t range_start,
                                std::span<const RomImage> unlike, const RomFacts& facts) {
    std::vector<RomText> runs = value_runs(rom, range_start);
    std::vector<OffsetRange> places = foreign_places(rom);
    FoundTexts found;
    found.date = find_date(rom, runs);

    // The images the record must not identify and whose texts it has not yet told apart:
    // those of the same model byte and the same date text.
    std::vector<const RomImage*> alike;
    for (const RomImage& other : unlike) {
        if (other[model_id_offset] == rom[model_id_offset] && !tells_apart(found.date, other)) {
            alike.push_back(&other);
        }
    }
    std::vector<RomText> chosen = {found.date};
    auto choose = [&](std::vector<Candidate> candidates) {
        for (Candidate& candidate : candidates) {
            candidate.score += told_apart_bonus * told_apart(candidate.text, alike);
        }
        RomText text = pick(candidates, chosen);
        if (!text.text.empty()) {
            chosen.push_back(text);
            std::erase_if(alike, [&](const RomImage* other) { return tells_apart(text, *other); });
        }
        return text;
    };

    // The copyright notice of the BIOS's own maker, whole; notices of other makers that it
    // carries for compatibility are not its own.
    MarkedTexts marked = marked_candidates(runs);
    std::vector<Candidate> copyrights = own_texts(rom, std::move(marked.copyright), places);
    found.maker = facts.maker;
    std::erase_if(copyrights, [&](const Candidate& candidate) {
        std::string_view maker = maker_named_in(candidate.text.text);
        return !found.maker.empty() && !maker.empty() && maker != found.maker;
    });
    for (Candidate& candidate : copyrights) {
        if (!found.maker.empty() && maker_named_in(candidate.text.text) == found.maker) {
            candidate.score += 1500;
        }
        if (follows_a_program(runs, candidate.text)) {
            candidate.score -= 1000;
        }
        // Where a BIOS signs on: at the start of its image, or in its top 8 KiB, beside its
        // entry points.
        if (candidate.text.offset < range_start + 0x100u ||
            candidate.text.offset >= top_block_offset) {
            candidate.score += 300;
        }
    }
    found.copyright = choose(copyrights);

    // The maker's identification line, which the facts name, else a part number.
    std::vector<Candidate> part_numbers = part_number_candidates(rom, runs);
    // A part of the version text is none: the version names the BIOS better.
    std::erase_if(part_numbers, [&](const Candidate& candidate) {
        return stands_in(candidate.text, facts.version);
    });
    std::vector<Candidate> id_string = facts_text(rom, facts.id_string, 1000);
    part_numbers.insert(part_numbers.end(), id_string.begin(), id_string.end());
    part_numbers = own_texts(rom, std::move(part_numbers), places);
    for (Candidate& candidate : part_numbers) {
        if (stands_in(candidate.text, facts.id_string)) {
            candidate.score += 3000;
        }
    }
    found.part_number = choose(part_numbers);

    // The BIOS's own version text, the facts' first, else AMI's core identifier.
    std::vector<Candidate> revisions = own_texts(rom, std::move(marked.revision), places);
    bool found_in_facts = std::any_of(revisions.begin(), revisions.end(), [&](const Candidate& c) {
        return stands_in(c.text, facts.version);
    });
    if (!found_in_facts) {
        std::vector<Candidate> version =
            own_texts(rom, facts_text(rom, facts.version, 2000), places);
        revisions.insert(revisions.end(), version.begin(), version.end());
    }
    for (Candidate& candidate : revisions) {
        candidate.score += revision_bonus(candidate.text.text, found.maker);
        if (stands_in(candidate.text, facts.version)) {
            candidate.score += 3000;
        }
    }
    std::vector<Candidate> identifiers = own_texts(rom, ami_identifiers(runs), places);
    revisions.insert(revisions.end(), identifiers.begin(), identifiers.end());
    found.oem_revision = choose(revisions);

    // A compatibility text says with what: one word alone ("Compatible", a setup option's
    // value) says nothing.
    std::erase_if(marked.compatibility, [](const Candidate& candidate) {
        return candidate.text.text.find(' ') == std::string::npos;
    });
    std::vector<Candidate> compatibilities =
        own_texts(rom, std::move(marked.compatibility), places);
    found.compatibility = choose(compatibilities);

    // Images still alike: a field without a text of its shape takes a message of the BIOS
    // that tells some apart, the compatibility text first and then the part number, which
    // say least about the BIOS. Builds of one BIOS share their messages, but once two builds
    // part, the messages after that point stand elsewhere.
    std::vector<Candidate> messages = own_texts(rom, message_candidates(runs), places);
    for (RomText* field : {&found.compatibility, &found.part_number}) {
        if (field->text.empty() && !alike.empty()) {
            std::vector<Candidate> telling = messages;
            std::erase_if(telling, [&](const Candidate& candidate) {
                return told_apart(candidate.text, alike) == 0;
            });
            *field = choose(telling);
        }
    }
    // A record with no text but its date would match every image of its model: it takes the
    // messages of the BIOS, the highest in its body first.
    if (found.part_number.text.empty() && found.compatibility.text.empty() &&
        found.copyright.text.empty() && found.oem_revision.text.empty()) {
        found.compatibility = choose(messages);
        found.part_number = choose(messages);
    }
    // Images still alike: the compatibility text, which says least of the four, gives way to
    // a message that tells some of them apart.
    if (!alike.empty()) {
        std::erase_if(chosen, [&](const RomText& text) {
            return text.offset == found.compatibility.offset &&
                   text.text == found.compatibility.text;
        });
        std::vector<Candidate> telling = compatibilities;
        telling.insert(telling.end(), messages.begin(), messages.end());
        std::erase_if(telling, [&](const Candidate& candidate) {
            return told_apart(candidate.text, alike) == 0;
        });
        if (!telling.empty()) {
            found.compatibility = choose(telling);
        } else if (!found.compatibility.text.empty()) {
            chosen.push_back(found.compatibility);
        }
    }
    return found;
}

FoundTexts find_signature_texts(const RomImage& rom, std::uint16_t range_start,
                                std::span<const RomImage> unlike) {
    return find_signature_texts(rom, range_start, unlike, read_rom_facts(rom, 0, std::nullopt));
}

namespace {

// Whether `name` holds the maker's name, or its first word as a word of its own ("Quarvel
// AT BIOS" of "Quarvel Soft"), in any case.
bool names_word_of(std::string_view name, std::string_view maker) {
    std::string low = lower_case(name);
    std::string low_maker = lower_case(maker);
    if (low.find(low_maker) != std::string::npos) {
        return true;
    }
    std::string first = low_maker.substr(0, low_maker.find(' '));
    for (std::size_t at = low.find(first); first.size() >= 3 && at != std::string::npos;
         at = low.find(first, at + 1)) {
        std::size_t end = at + first.size();
        if ((at == 0 || !is_letter(low[at - 1])) && (end == low.size() || !is_letter(low[end]))) {
            return true;
        }
    }
    return false;
}

}  // namespace

// A version text that is only a short number and the words that say it is one ("V2.1",
// "BIOS Version 1.02", "R2.30"): it names no product, so many boards share it. A number of
// several parts ("1.00.04.AF1P") names a build and is no bare version.
bool is_bare_version(std::string_view text) {
    std::string low = lower_case(text);
    std::size_t at = 0;
    while (at < low.size()) {
        std::size_t end = std::min(low.find(' ', at), low.size());
        std::string_view word = std::string_view(low).substr(at, end - at);
        while (!word.empty() && (word.back() == '.' || word.back() == ':')) {
            word.remove_suffix(1);
        }
        bool number =
            !word.empty() &&
            (is_digit(word[0]) || (word.size() > 1 && (word[0] == 'v' || word[0] == 'r') &&
                                   (is_digit(word[1]) || (word[1] == '.' && word.size() > 2))));
        bool mark = word.empty() || word == "bios" || word == "version" || word == "ver" ||
                    word == "rev" || word == "revision" || word == "release";
        if ((!number && !mark) || (number && std::count(word.begin(), word.end(), '.') > 1)) {
            return false;
        }
        at = end + 1;
    }
    return true;
}

std::string bios_id_of(const FoundTexts& found, const RomFacts& facts) {
    // The facts' version names the BIOS, else their identification line, else IBM's part
    // number; the maker goes first unless the text names it already. A bare version number
    // gives way to the identification line, which names the board's own build. Without
    // any, the maker and the BIOS date, by which makers such as AMI name their cores.
    auto usable = [](const RomText& text) {
        return !text.text.empty() && check_text_rule(text.text).has_value();
    };
    bool version_first =
        usable(facts.version) && !(is_bare_version(facts.version.text) && usable(facts.id_string));
    std::string name = version_first             ? facts.version.text
                       : usable(facts.id_string) ? facts.id_string.text
                                                 : std::string();
    // IBM names its ROMs by part number ("5700051").
    std::string_view part = found.part_number.text;
    bool ibm_part = part.size() == 7 && std::count_if(part.begin(), part.end(), is_digit) >= 5;
    if (name.empty() && ibm_part && facts.maker == "IBM") {
        name = found.part_number.text;
    }
    std::string id;
    const std::string& maker = facts.maker;
    if (name.empty()) {
        id = (maker.empty() ? "" : maker + " ") + "BIOS " + found.date.text;
    } else if (maker.empty() || maker_named_in(name) == maker || names_word_of(name, maker)) {
        id = name;
    } else {
        id = maker + " " + name;
    }
    return database_name_text(id, made_text_max_chars);
}

std::string board_bios_date(const FoundTexts& found, const RomFacts& facts) {
    return is_bios_date(facts.id_date) ? facts.id_date : found.date.text;
}

records::SignatureRecord make_record(const RomImage& rom, std::uint16_t range_start,
                                     const RecordLabels& labels, std::span<const RomImage> unlike,
                                     const RomFacts& facts) {
    FoundTexts found = find_signature_texts(rom, range_start, unlike, facts);
    std::string range_address = linear_address_text(range_start);
    auto address_of = [&range_address](const RomText& text) {
        return text.text.empty() ? range_address : linear_address_text(text.offset);
    };

    records::SignatureRecord record;
    record.pc = database_safe_text(labels.image_name, made_text_max_chars);
    record.bios_id = bios_id_of(found, facts);
    record.source = "quarvel --make-record";
    record.bios_id_date = board_bios_date(found, facts);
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

records::SignatureRecord make_record(const RomImage& rom, std::uint16_t range_start,
                                     const RecordLabels& labels, std::span<const RomImage> unlike) {
    return make_record(rom, range_start, labels, unlike, read_rom_facts(rom, 0, std::nullopt));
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

base::Result<void> check_record_key(std::string_view key) {
    if (key.empty()) {
        return base::Error{"the key is empty"};
    }
    if (key.size() > 8) {
        return base::Error{"the key \"" + std::string(key) + "\" is longer than 8 characters"};
    }
    // The form of the family tree's keys ("IBM-001", "AT&T1-04"), which the records of the
    // tree's BIOSes carry.
    for (char c : key) {
        if (!(is_upper(c) || is_digit(c) || c == '-' || c == '_' || c == '&')) {
            return base::Error{
                "the key \"" + std::string(key) +
                "\" holds a character other than a capital letter, a digit, '-', '_' or '&'"};
        }
    }
    return {};
}

std::string database_name_text(std::string_view text, std::size_t max_chars) {
    std::string result = database_safe_text(text, max_chars);
    for (std::size_t i = 1; i + 1 < result.size(); ++i) {
        auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte >= 0x80 && byte <= 0xA5 && is_letter(text[i - 1])) {
            result[i] = text[i];
        }
    }
    return result;
}

std::string database_safe_text(std::string_view text, std::size_t max_chars) {
    std::string result;
    for (char c : text.substr(0, max_chars)) {
        result.push_back(is_value_char(static_cast<std::uint8_t>(c)) ? c : '_');
    }
    return result;
}

}  // namespace quarvel
