#include "quarvel/make_record.h"

#include <algorithm>
#include <vector>

#include "quarvel/field_texts.h"
#include "quarvel/maker_names.h"
#include "quarvel/rom_runs.h"
#include "quarvel/text_marks.h"
#include "quarvel/text_rule.h"

namespace quarvel {

namespace {

struct Candidate {
    RomText text;
    int score = 0;
};

// The texts as candidates, each with the score `score_of` gives it.
template <typename ScoreOf>
std::vector<Candidate> scored(std::vector<RomText> texts, ScoreOf score_of) {
    std::vector<Candidate> candidates;
    for (RomText& text : texts) {
        int score = score_of(text);
        candidates.push_back({std::move(text), score});
    }
    return candidates;
}

// The candidates of each kind of text that begins at a mark (marked_texts): a longer text
// first, and before others a copyright notice with a year or one that names its holder, a
// compatibility text that names IBM and a version text that a keyword names.
struct MarkedCandidates {
    std::vector<Candidate> copyright;
    std::vector<Candidate> compatibility;
    std::vector<Candidate> revision;
};

MarkedCandidates marked_candidates(const std::vector<RomText>& runs) {
    MarkedTexts texts = marked_texts(runs);
    auto longer_first = [](const RomText& text) {
        return 1000 + static_cast<int>(text.text.size());
    };
    return {scored(std::move(texts.copyright),
                   [&](const RomText& text) {
                       return longer_first(text) + (has_year(text.text) ? 300 : 0) +
                              (names_holder(text.text) ? 600 : 0);
                   }),
            scored(std::move(texts.compatibility),
                   [&](const RomText& text) {
                       return longer_first(text) +
                              (text.text.find("IBM") != std::string::npos ? 200 : 0);
                   }),
            scored(std::move(texts.revision), [&](const RomText& text) {
                bool keyword = find_version(lower_case(text.text), VersionReading::in_text).keyword;
                return longer_first(text) + (keyword ? 200 : 0);
            })};
}

// The part numbers (part_number_texts): longer ones first, and those of groups joined by
// '-' or '_' before them; one that a copyright notice follows first of all.
std::vector<Candidate> part_number_candidates(const RomImage& rom,
                                              const std::vector<RomText>& runs) {
    std::vector<Candidate> result;
    for (PartNumberText& part : part_number_texts(rom, runs)) {
        const std::string& word = part.text.text;
        auto joins =
            std::count_if(word.begin(), word.end(), [](char c) { return c == '-' || c == '_'; });
        int score = 1000 + static_cast<int>(word.size() + 20 * static_cast<std::size_t>(joins));
        score += part.before_notice ? 500 : 0;
        result.push_back({std::move(part.text), score});
    }
    return result;
}

// The messages (message_texts), the highest below the boot block first, then those in it.
std::vector<Candidate> message_candidates(const std::vector<RomText>& runs) {
    return scored(message_texts(runs), [](const RomText& text) {
        return text.offset < top_block_offset ? 100000 + text.offset : text.offset;
    });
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
    MarkedCandidates marked = marked_candidates(runs);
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
    std::vector<Candidate> identifiers =
        own_texts(rom, scored(ami_core_ids(runs), [](const RomText&) { return 900; }), places);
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
