#include "quarvel/make_record.h"

#include <algorithm>
#include <vector>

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

// The texts of each kind: each run's part from the kind's mark (text_marks) to the next
// mark. The run is taken from where its text begins, so that a mark is found in a word
// whose first letter is a stray byte ("oRev 1.00").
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
            // Three blanks in a row pad a text to its field; what follows is another text
            // ("COPR. IBM 1981, 1985    PARITY CHECK 1").
            std::size_t padding = run.text.find("   ", marks[i].at);
            if (kind != TextKind::revision && padding < end) {
                end = padding;
            }
            RomText text = within_bounds(sub_text(
                run, marks[i].at,
                whole_words_length(run.text.substr(0, end), marks[i].at, made_text_max_chars)));
            if (text.text.size() < text_min_chars) {
                continue;
            }
            int score = 1000 + static_cast<int>(text.text.size());
            if (kind == TextKind::copyright && has_year(text.text)) {
                score += 300;
            }
            if (kind == TextKind::compatibility && text.text.find("IBM") != std::string::npos) {
                score += 200;
            }
            if (kind == TextKind::revision && find_version(lower_case(text.text)).keyword) {
                score += 200;
            }
            result.of(kind).push_back({text, score});
        }
    }
    return result;
}

// Longer part numbers first, and those of groups joined by '-' or '_' before them.
int part_number_score(std::string_view word) {
    if (word.size() > made_text_max_chars || !is_part_number(word)) {
        return 0;
    }
    auto joins =
        std::count_if(word.begin(), word.end(), [](char c) { return c == '-' || c == '_'; });
    return 1000 + static_cast<int>(word.size() + 20 * static_cast<std::size_t>(joins));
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
                // A part number that a copyright notice follows is the ROM's own
                // ("5700051 COPR. IBM 1981").
                if (copyright_mark(lower_case(std::string_view(text).substr(end))) <= 2) {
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

// The top 8 KiB of a BIOS hold its boot block and entry code, which builds of one BIOS
// share; the body below changes from build to build.
constexpr std::uint16_t boot_block_offset = 0xE000;
constexpr std::size_t message_min_chars = 8;

// The messages of the image (texts that are mostly words, two of them at least), the highest below
// the boot block first, then those in it.
std::vector<Candidate> message_candidates(const std::vector<RomText>& runs) {
    std::vector<Candidate> result;
    for (const RomText& run : runs) {
        if (run.text.size() < message_min_chars || is_doubled(run.text) ||
            is_table_like(run.text) || !is_message(run.text)) {
            continue;
        }
        RomText text =
            within_bounds(sub_text(run, 0, whole_words_length(run.text, 0, made_text_max_chars)));
        if (text.text.size() < message_min_chars || !is_message(text.text) ||
            real_words(text.text) < 2) {
            continue;
        }
        int score = text.offset < boot_block_offset ? 100000 + text.offset : text.offset;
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

// A range of offsets in the segment, its end excluded.
struct Place {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// Where IBM-compatible BIOSes keep the same tables, because programs read them there, each
// with the first bytes by which it is told: the baud rate divisors (1047 for 110 baud), the
// diskette parameters (step rate and head unload, motor wait, 512-byte sectors), the video
// parameter table with its regen lengths, columns and mode bytes (the 40-column CRTC
// values), the 8x8 character font (a blank, then the face), and the reset jump, date and
// model byte. A text in such a table tells nothing about whose BIOS it is. A BIOS that keeps
// no table there (one whose body is packed, for instance) has texts of its own in the place.
// (The keyboard's scan code tables move from BIOS to BIOS; the text rule knows them.)
struct SharedTable {
    Place place;
    std::uint16_t mark_offset = 0;
    std::string_view mark;  // the bytes that tell it; empty: always there
};

constexpr SharedTable shared_tables[] = {
    {{0xE729, 0xE739}, 0xE729, std::string_view("\x17\x04", 2)},
    {{0xEFC7, 0xEFD2}, 0xEFC9, std::string_view("\x25\x02", 2)},
    {{0xF0A4, 0xF0FC}, 0xF0A4, std::string_view("\x38\x28\x2D\x0A", 4)},
    {{0xFA6E, 0xFE6E}, 0xFA6E, std::string_view("\0\0\0\0\0\0\0\0\x7E\x81\xA5\x81", 12)},
    {{0xFFF0, 0x10000}, 0, {}},
};

bool holds_at(const RomImage& rom, std::uint16_t offset, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (rom[static_cast<std::uint16_t>(offset + i)] != static_cast<std::uint8_t>(bytes[i])) {
            return false;
        }
    }
    return true;
}

// IBM's Cassette BASIC, which IBM's PCs and XTs and some clones carry at F6000h-FDFFFh: its
// texts are the same in every BIOS that carries it.
std::optional<Place> rom_basic_place(const RomImage& rom) {
    constexpr Place basic{0x6000, 0xE000};
    constexpr std::string_view banner = "Personal Computer Basic";
    auto begin = rom.begin() + basic.start;
    auto end = rom.begin() + basic.end;
    auto found = std::search(begin, end, banner.begin(), banner.end(), [](std::uint8_t a, char b) {
        return a == static_cast<std::uint8_t>(b);
    });
    return found == end ? std::nullopt : std::optional<Place>(basic);
}

// The places whose texts other BIOSes carry alike.
std::vector<Place> foreign_places(const RomImage& rom) {
    std::vector<Place> places;
    for (const SharedTable& table : shared_tables) {
        bool there = table.mark.empty() || holds_at(rom, table.mark_offset, table.mark);
        if (there) {
            places.push_back(table.place);
        }
    }
    if (auto basic = rom_basic_place(rom)) {
        places.push_back(*basic);
    }
    return places;
}

bool in_places(const RomText& text, const std::vector<Place>& places) {
    std::uint32_t end = std::uint32_t{text.offset} + static_cast<std::uint32_t>(text.text.size());
    return std::any_of(places.begin(), places.end(), [&](const Place& place) {
        return text.offset < place.end && place.start < end;
    });
}

// The mark of compatibility that BIOSes of many makers put at FE00Eh, where IBM's AT BIOS
// has its part number and notice: "IBM COMPATIBLE" alone, or with a full stop or "BIOS".
constexpr std::uint16_t compatibility_mark_offset = 0xE00E;

bool is_compatibility_mark(const RomText& text) {
    if (text.offset != compatibility_mark_offset) {
        return false;
    }
    std::string low = lower_case(text.text);
    if (low.size() < 14 ||
        (low.substr(0, 14) != "ibm compatible" && low.substr(0, 14) != "ibm-compatible")) {
        return false;
    }
    std::string_view rest = std::string_view(low).substr(14);
    return rest.empty() || rest == "." || rest == " bios" || rest == " bios.";
}

// Keeps the candidates that are texts of this BIOS's own: they keep the text rule at their
// place and stand in no place whose texts other BIOSes carry alike.
std::vector<Candidate> own_texts(const RomImage& rom, std::vector<Candidate> candidates,
                                 const std::vector<Place>& places) {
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

// A version text of the BIOS itself rather than of its setup or diagnostics program.
int revision_bonus(std::string_view text, std::string_view maker) {
    std::string low = lower_case(text);
    int bonus = 0;
    if (low.find("bios") != std::string::npos ||
        (!maker.empty() && maker_named_in(text) == maker)) {
        bonus += 400;
    }
    for (std::string_view other :
         {"setup", "diagnostic", "configuration", "program", "utility", "manager"}) {
        if (low.find(other) != std::string::npos) {
            bonus -= 600;
        }
    }
    return bonus;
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
    std::vector<Place> places = foreign_places(rom);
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
    // IBM's notice, which clones copy, gains nothing over a notice that names no maker.
    for (Candidate& candidate : copyrights) {
        if (!found.maker.empty() && found.maker != "IBM" &&
            maker_named_in(candidate.text.text) == found.maker) {
            candidate.score += 500;
        }
    }
    found.copyright = choose(copyrights);

    // The maker's identification line, which the facts name, else a part number.
    std::vector<Candidate> part_numbers = own_texts(rom, part_number_candidates(runs), places);
    for (Candidate& candidate : part_numbers) {
        if (stands_in(candidate.text, facts.id_string)) {
            candidate.score += 3000;
        }
    }
    found.part_number = choose(part_numbers);

    // The BIOS's own version text, else AMI's core identifier.
    std::vector<Candidate> revisions = own_texts(rom, std::move(marked.revision), places);
    for (Candidate& candidate : revisions) {
        candidate.score += revision_bonus(candidate.text.text, found.maker);
        if (stands_in(candidate.text, facts.version)) {
            candidate.score += 3000;
        }
    }
    std::vector<Candidate> identifiers = own_texts(rom, ami_identifiers(runs), places);
    revisions.insert(revisions.end(), identifiers.begin(), identifiers.end());
    found.oem_revision = choose(revisions);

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

std::string bios_id_of(const FoundTexts& found, const RomFacts& facts) {
    // The version text names the BIOS, else the identification line or IBM's part number;
    // the maker goes first unless the text names it already. Without either, the maker and
    // the BIOS date, by which makers such as AMI name their cores.
    auto usable = [](const std::string& text) { return !text.empty() && check_text_rule(text); };
    std::string name = usable(facts.version.text)         ? facts.version.text
                       : !found.oem_revision.text.empty() ? found.oem_revision.text
                       : usable(facts.id_string.text)     ? facts.id_string.text
                                                          : std::string();
    // IBM names its ROMs by part number ("5700051").
    std::string_view part = found.part_number.text;
    bool ibm_part = part.size() == 7 && std::count_if(part.begin(), part.end(), is_digit) >= 5;
    if (name.empty() && ibm_part) {
        name = found.part_number.text;
    }
    std::string id;
    if (name.empty()) {
        id = !found.maker.empty()            ? found.maker + " BIOS " + found.date.text
             : !found.copyright.text.empty() ? found.copyright.text
                                             : "BIOS " + found.date.text;
    } else if (found.maker.empty() || maker_named_in(name) == found.maker ||
               lower_case(name).find(lower_case(found.maker)) != std::string::npos) {
        id = name;
    } else {
        id = found.maker + " " + name;
    }
    return database_safe_text(id, made_text_max_chars);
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

std::string database_safe_text(std::string_view text, std::size_t max_chars) {
    std::string result;
    for (char c : text.substr(0, max_chars)) {
        result.push_back(is_value_char(static_cast<std::uint8_t>(c)) ? c : '_');
    }
    return result;
}

}  // namespace quarvel
