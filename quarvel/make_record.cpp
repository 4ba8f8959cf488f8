#include "quarvel/make_record.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

namespace quarvel {

namespace {

constexpr std::uint16_t date_offset = bios_date_offset;
constexpr std::size_t date_chars = bios_date_chars;
constexpr std::size_t shaped_min_chars = text_min_chars;
constexpr std::size_t particular_min_chars = 8;
constexpr std::size_t particular_max_chars = 40;

struct Candidate {
    RomText text;
    int score = 0;
};

int length_score(const RomText& text) {
    return static_cast<int>(text.text.size());
}

// COMPATIBLE 486 BIOS COPYRIGHT Award Software Inc."), and each field takes its own part:
// from its mark to the next mark of another kind.
enum class TextKind { copyright, compatibility, revision };
struct Mark {
    std::size_t at = 0;
    TextKind kind = TextKind::copyright;
    std::size_t end = std::string::npos;  // where the text must end, npos: at the next mark
};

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
