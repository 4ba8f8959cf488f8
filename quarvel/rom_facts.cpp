#include "quarvel/rom_facts.h"

#include <algorithm>
#include <cstddef>

#include "quarvel/bios_version.h"
#include "quarvel/maker_names.h"
#include "quarvel/rom_runs.h"
#include "quarvel/rom_texts.h"
#include "quarvel/text_marks.h"

namespace quarvel {

namespace {

// --- Makers ----------------------------------------------------------------------------

// A name followed by "compatible" or "is a trademark" names the machine a BIOS imitates,
// not its maker ("IBM COMPATIBLE", "IBM-Compatible BIOS", "IBM is a trademark").
bool names_what_is_imitated(std::string_view low_text, std::size_t name_end) {
    std::string_view rest = std::string_view(low_text).substr(name_end);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '-' || rest.front() == '(' ||
                             rest.front() == 'r' || rest.front() == ')')) {
        // "IBM (R)compatible"
        if (rest.front() == 'r' && rest.substr(0, 2) != "r)") {
            break;
        }
        rest.remove_prefix(1);
    }
    for (std::string_view word : {"compatible", "at compatible", "pc compatible", "is a trademark",
                                  "is the registered", "vga compatible"}) {
        if (rest.substr(0, word.size()) == word) {
            return true;
        }
    }
    return false;
}

// One reason to believe a maker made this BIOS.
struct Claim {
    std::string maker;
    int weight = 0;
    std::uint16_t offset = 0;
};

bool is_corporate_suffix(std::string_view word) {
    std::string low = lower_case(word);
    while (!low.empty() && (low.back() == '.' || low.back() == ',')) {
        low.pop_back();
    }
    for (std::string_view suffix : {"inc", "incorporated", "corp", "corporation", "co", "ltd",
                                    "limited", "plc", "ag", "gmbh", "s.p.a", "company", "llc"}) {
        if (low == suffix) {
            return true;
        }
    }
    return false;
}

// The holder a copyright notice names when no known name is in it: the capitalised words
// after the mark and its years, without "Inc." and the like ("Micoms System" of "(C)
// Micoms System Ltd. 1985").
std::string generic_holder(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    auto next_word = [&]() -> std::string_view {
        while (i < text.size() && (text[i] == ' ' || text[i] == ',' || text[i] == '-')) {
            ++i;
        }
        std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != ',') {
            ++i;
        }
        return text.substr(start, i - start);
    };
    for (std::string_view word = next_word(); !word.empty(); word = next_word()) {
        std::string low = lower_case(word);
        bool number = std::all_of(word.begin(), word.end(), [](char c) {
            return is_digit(c) || c == '-' || c == '/' || c == ',' || c == '.';
        });
        if (words.empty() && (number || low == "by" || low == "thru" || low == "notice:" ||
                              low == "(c)" || low == "copyright")) {
            continue;
        }
        if (number || low == "all" || low == "version" || low.rfind("rev", 0) == 0 ||
            low == "anonymous" ||
            !(is_upper(word.front()) || word.front() == '&' || word.front() == '(')) {
            break;
        }
        words.emplace_back(word);
        if (words.size() == 4) {
            break;
        }
    }
    while (!words.empty() && is_corporate_suffix(words.back())) {
        words.pop_back();
    }
    std::string holder;
    for (const std::string& word : words) {
        if (word.front() == '(' && word.back() == ')' && word.size() > 2) {
            return word.substr(1, word.size() - 2);  // "(SVC) Silicon Valley Computer"
        }
        holder += holder.empty() ? word : " " + word;
    }
    while (!holder.empty() && (holder.back() == '.' || holder.back() == ',')) {
        holder.pop_back();
    }
    auto letters = std::count_if(holder.begin(), holder.end(), is_name_letter);
    return letters >= 2 ? holder : std::string();
}

// The maker a copyright notice names: the first known name in it, else its holder.
std::string notice_holder(std::string_view notice) {
    if (std::string_view maker = first_maker_named(notice); !maker.empty()) {
        return std::string(maker);
    }
    return generic_holder(notice);
}

// The copyright notices of a run: each names its holder after the mark and its years
// ("Copyright (C) 1984-94, Award Software, Inc."), or, when nothing follows, before it
// ("0003277 NCR COPR. 1984"). A notice that says it is not one ("NOT COPR. IBM") counts
// for nothing.
void add_copyright_claims(const PrintableRun& run, const PrintableRun* next_run,
                          std::vector<Claim>& claims) {
    const std::string& low = run.low;
    // Marks separated only by blanks, digits and punctuation are one notice.
    std::vector<CopyrightMark> notices;
    for (const CopyrightMark& mark : copyright_marks(low)) {
        if (!notices.empty()) {
            std::string_view between =
                std::string_view(low).substr(notices.back().end, mark.at - notices.back().end);
            if (std::none_of(between.begin(), between.end(), is_letter)) {
                notices.back().end = mark.end;
                continue;
            }
        }
        notices.push_back(mark);
    }
    for (std::size_t n = 0; n < notices.size(); ++n) {
        auto [start, end] = notices[n];
        std::size_t next = n + 1 < notices.size() ? notices[n + 1].at : run.text.size();
        std::size_t previous_end = n > 0 ? notices[n - 1].end : 0;
        std::string_view before_mark =
            std::string_view(low).substr(previous_end, start - previous_end);
        if (before_mark.size() >= 4 && before_mark.substr(before_mark.size() - 4) == "not ") {
            continue;
        }
        std::string_view after = std::string_view(run.text).substr(end, next - end);
        std::string holder = notice_holder(after);
        // The holder on the next line: "Copyright (C) 1984,1985,1986", CR LF, "Phoenix
        // Software Associates Ltd.".
        bool last_notice = n + 1 == notices.size();
        bool nothing_after = std::none_of(after.begin(), after.end(), is_letter);
        if (holder.empty() && nothing_after && last_notice && next_run != nullptr &&
            next_run->offset <= run.offset + run.text.size() + 4 &&
            copyright_mark(lower_case(next_run->text), BareCoprAtEnd::counts) ==
                std::string::npos) {
            holder = notice_holder(next_run->text);
        }
        if (holder.empty()) {
            std::size_t from = start > previous_end + 32 ? start - 32 : previous_end;
            std::string_view before = std::string_view(run.text).substr(from, start - from);
            holder = std::string(first_maker_named(before));
        }
        if (!holder.empty()) {
            claims.push_back({holder, 3 + place_weight(run.offset),
                              static_cast<std::uint16_t>(run.offset + start)});
        }
    }
}

// A sign-on that names its maker before the word BIOS ("PhoenixBIOS", "Award Modular BIOS",
// "QUADTEL AT BIOS", "AMSTRAD PC5086 - BIOS Version AM50V004"); and every mention of a BIOS
// maker, which weighs little alone.
void add_name_claims(const PrintableRun& run, std::vector<Claim>& claims) {
    const std::string& low = run.low;
    for (const MakerName& name : maker_name_table()) {
        if (name.facts == FactsMatch::unread) {
            continue;
        }
        for (std::size_t at = find_maker_name(run.text, low, name); at != std::string_view::npos;
             at = find_maker_name(run.text, low, name, at + name.text.size())) {
            std::size_t end = at + name.text.size();
            // "IS NOT COPR. IBM", "PHILIPS, NOT IBM BIOS": a name the text denies.
            std::string_view before =
                std::string_view(low).substr(at > 12 ? at - 12 : 0, at > 12 ? 12 : at);
            if (names_what_is_imitated(low, end) || before.find("not ") != std::string_view::npos) {
                continue;
            }
            // The name holds the word BIOS itself ("AMIBIOS", "SeaBIOS"), or the word
            // follows it in the same clause.
            std::size_t bios = low.find("bios", at);
            bool in_name = bios != std::string::npos && bios < end;
            bool sign_on =
                in_name || (bios != std::string::npos && bios <= end + 24 &&
                            low.substr(end, bios - end).find_first_of(".,;:") == std::string::npos);
            // Another name nearer the word BIOS is the one the sign-on gives.
            if (sign_on && !in_name) {
                std::string_view nearer =
                    first_maker_named(std::string_view(run.text).substr(end, bios - end));
                sign_on = nearer.empty() || nearer == name.maker;
            }
            auto offset = static_cast<std::uint16_t>(run.offset + at);
            if (sign_on) {
                claims.push_back({std::string(name.maker), 3 + place_weight(run.offset), offset});
            } else if (name.tier == MakerTier::bios_maker) {
                claims.push_back({std::string(name.maker), 1, offset});
            }
        }
    }
}

// The maker with the most weight among the BIOS makers when one of them signs or holds a
// copyright, else among the machine makers, else among the makers of parts. Equal weights
// go to the maker claimed first.
std::string choose_maker(const std::vector<Claim>& claims) {
    struct Total {
        std::string maker;
        int weight = 0;
        int strongest = 0;
        std::uint16_t first = 0xFFFF;
    };
    std::vector<Total> totals;
    for (const Claim& claim : claims) {
        auto it = std::find_if(totals.begin(), totals.end(),
                               [&](const Total& total) { return total.maker == claim.maker; });
        if (it == totals.end()) {
            totals.push_back({claim.maker, 0, 0, claim.offset});
            it = totals.end() - 1;
        }
        it->weight += claim.weight;
        it->strongest = std::max(it->strongest, claim.weight);
        it->first = std::min(it->first, claim.offset);
    }
    auto best_of = [&](auto&& admits) -> const Total* {
        const Total* best = nullptr;
        for (const Total& total : totals) {
            if (!admits(total)) {
                continue;
            }
            if (best == nullptr || total.weight > best->weight ||
                (total.weight == best->weight && total.first < best->first)) {
                best = &total;
            }
        }
        return best;
    };
    bool any_machine_maker = std::any_of(totals.begin(), totals.end(), [](const Total& total) {
        return tier_of(total.maker) == MakerTier::machine_maker;
    });
    if (const Total* best = best_of([&](const Total& total) {
            return tier_of(total.maker) == MakerTier::bios_maker &&
                   (total.strongest >= 3 || !any_machine_maker);
        })) {
        return best->maker;
    }
    for (MakerTier tier : {MakerTier::machine_maker, MakerTier::part_maker}) {
        if (const Total* best = best_of([&](const Total& total) {
                return tier_of(total.maker) == tier && total.strongest >= 3;
            })) {
            return best->maker;
        }
    }
    return {};
}

// --- Identification lines --------------------------------------------------------------

void find_id_string(const std::vector<PrintableRun>& runs, RomFacts& facts) {
    for (IdLine line : {IdLine::ami, IdLine::acer, IdLine::award}) {
        for (const PrintableRun& run : runs) {
            for (std::size_t at = 0; at + 10 < run.text.size(); ++at) {
                if (std::size_t end = id_line_end(line, run.text, at); end != std::string::npos) {
                    facts.id_string = {static_cast<std::uint16_t>(run.offset + at),
                                       run.text.substr(at, end - at)};
                    facts.id_date = id_line_date(line, facts.id_string.text);
                    return;
                }
            }
        }
    }
}

// --- Dates -----------------------------------------------------------------------------

constexpr std::size_t dates_max = 12;

// A date of a help text rather than of the image: "Example: 05/15/1989".
bool is_example_date(std::string_view text, std::size_t at) {
    constexpr std::size_t reach_chars = 16;
    std::size_t from = at > reach_chars ? at - reach_chars : 0;
    std::string before = lower_case(text.substr(from, at - from));
    return before.find("example") != std::string::npos || before.find("e.g.") != std::string::npos;
}

// The date as MM/DD/YY that begins at `at` with a year of two digits or of four (19xx,
// 20xx: "11/11/1992" is 11/11/92), standing alone among digits; empty when none does.
std::string date_at(std::string_view text, std::size_t at) {
    if ((at > 0 && is_digit(text[at - 1])) || !date_at_start(text.substr(at))) {
        return {};
    }
    std::size_t end = at + bios_date_chars;
    auto digit_at = [&text](std::size_t i) { return i < text.size() && is_digit(text[i]); };
    if (!digit_at(end)) {
        return std::string(text.substr(at, bios_date_chars));
    }
    if (digit_at(end + 1) && !digit_at(end + 2) && is_year(text.substr(at + 6, 4))) {
        return std::string(text.substr(at, 6)) + std::string(text.substr(end, 2));
    }
    return {};
}

std::vector<std::string> image_dates(const RomImage& rom, const std::vector<PrintableRun>& runs) {
    std::vector<std::string> dates;
    auto add = [&dates](std::string date) {
        if (dates.size() < dates_max &&
            std::find(dates.begin(), dates.end(), date) == dates.end()) {
            dates.push_back(std::move(date));
        }
    };
    std::string top = bios_date_text(rom);
    if (is_bios_date(top)) {
        add(top);
    }
    for (const PrintableRun& run : runs) {
        const std::string& text = run.text;
        for (std::size_t at = 0; at + bios_date_chars <= text.size(); ++at) {
            std::string date = date_at(text, at);
            if (!date.empty() && !is_example_date(text, at)) {
                add(std::move(date));
            }
        }
    }
    return dates;
}

}  // namespace

RomFacts read_rom_facts(const RomImage& rom, std::uint64_t image_bytes,
                        std::optional<std::uint8_t> image_sum) {
    RomFacts facts;
    facts.kind = rom_kind(rom);
    facts.model = machine_model_id(rom);
    facts.size = image_bytes;
    facts.checksum = image_sum;
    if (facts.kind == RomKind::half) {
        return facts;  // its texts are every other byte of the BIOS's
    }
    std::vector<PrintableRun> runs = bios_runs(rom);
    std::vector<Claim> claims;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        add_copyright_claims(runs[r], r + 1 < runs.size() ? &runs[r + 1] : nullptr, claims);
        add_name_claims(runs[r], claims);
    }
    facts.maker = choose_maker(claims);
    // The offsets of the maker's copyright notices and sign-ons.
    std::vector<std::uint16_t> notices;
    for (const Claim& claim : claims) {
        if (claim.maker == facts.maker && claim.weight >= 3) {
            notices.push_back(claim.offset);
        }
    }
    facts.version = read_bios_version(runs, facts.maker, notices);
    find_id_string(runs, facts);
    facts.dates = image_dates(rom, runs);
    return facts;
}

}  // namespace quarvel
