#include "quarvel/bios_version.h"

#include <algorithm>
#include <cstddef>

#include "quarvel/maker_names.h"
#include "quarvel/text_marks.h"

namespace quarvel {

namespace {

// Words that make a text the version of something other than the BIOS: its setup, a
// utility, a part's own code, a standard it follows, a label of the setup screens. The
// BIOSes of Olivetti's own machines sign on as their "Resident Diagnostics", whose version
// is the BIOS's; in other BIOSes the diagnostics are a program of their own.
bool names_something_else(std::string_view low, std::string_view maker) {
    constexpr std::string_view banner = "resident diagnostics";
    std::string without_banner;
    if (maker == "Olivetti" && low.find(banner) != std::string_view::npos) {
        without_banner = low;
        for (std::size_t at = without_banner.find(banner); at != std::string::npos;
             at = without_banner.find(banner, at)) {
            without_banner.erase(at, banner.size());
        }
        low = without_banner;
    }
    for (std::string_view word :
         {"setup",          "utility",   "diagnos",     "formatter",
          "manager",        "scsi",      "vga",         "video",
          "epp ",           "pci rev",   "pci version", "plug and play bios extension",
          "keyboard",       "8042",      "dos ",        "cmos",
          "calculator",     "flash",     "sdms",        "pxe",
          "boot agent",     "ethernet",  "option rom",  "pm rom",
          "power manag",    "number:",   "version #",   "version:",
          "version number", "bios date", "rom ser",     "ms-dos",
          "smbios",         "acpi",      "vesa",        "dmi "}) {
        if (low.find(word) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Where a sign-on with a version begins in a piece of a run: back from the word BIOS or
// the version's mark over the words before it ("Award Modular BIOS"), up to a year or a
// byte no text holds ("C;BIOS Version 3.20"), without bytes that only happen to be
// printable before it: a lower-case letter glued to capitals ("eCQ8088/86 Modular
// BIOS"), or anything glued before a maker's name ("YPhoenixBIOS", "1^7^PhoenixBIOS",
// "FERSO PC-400 BIOS").
std::size_t sign_on_start(std::string_view text, std::size_t from) {
    std::size_t start = from;
    while (start > 0) {
        char before = text[start - 1];
        if (std::string_view(";\\?@^|~`{}[]<>\"").find(before) != std::string_view::npos) {
            break;
        }
        if (before == ' ') {
            std::size_t word_end = start - 1;
            while (word_end > 0 && text[word_end - 1] == ' ') {
                --word_end;
            }
            std::size_t word_start = word_end;
            while (word_start > 0 && text[word_start - 1] != ' ') {
                --word_start;
            }
            std::string_view word = text.substr(word_start, word_end - word_start);
            // A word that ends a sentence or a clause ("Reserved.", "Corporation,"), but
            // not an abbreviation ("Co.", "Ver.").
            bool ends_clause = word.size() > 4 &&
                               std::string_view(".,:").find(word.back()) != std::string_view::npos;
            if (word.empty() || is_year(word) || ends_clause ||
                copyright_mark(lower_case(word), BareCoprAtEnd::counts) != std::string::npos) {
                break;
            }
        }
        --start;
    }
    while (start < from && !is_alnum(text[start]) && text[start] != '(') {
        ++start;
    }
    if (start + 1 < text.size() && is_lower(text[start]) && is_upper(text[start + 1])) {
        ++start;
    }
    std::size_t first_word_end = std::min(text.find(' ', start), text.size());
    for (std::string_view name : {"Phoenix", "Award", "AMIBIOS", "Quadtel", "QUADTEL", "ERSO"}) {
        std::size_t at = text.find(name, start);
        // "DTK/ERSO/BIOS 2.39" names two makers; only a byte glued to a name goes.
        if (at != std::string_view::npos && at > start && at < first_word_end && at <= start + 4 &&
            text[at - 1] != '/') {
            return at;
        }
    }
    return start;
}

// Cuts a version text at a copyright mark or "All Rights", and drops the blanks and
// marks at its end, and a quote there that closes none ("PANDA386V V1.3 2/22/94'").
std::string version_words(std::string_view text) {
    std::string low = lower_case(text);
    std::size_t end = std::min(low.find("all rights"), text.size());
    if (std::size_t mark = copyright_mark(low, BareCoprAtEnd::counts);
        mark != std::string::npos && mark > 0) {
        end = std::min(end, mark);
    }
    text = text.substr(0, end);
    std::string result = trimmed(text);
    // Marks that end no text ("V1.26*").
    auto unpaired_quote = [&result]() {
        char last = result.back();
        return (last == '\'' || last == '"') && std::count(result.begin(), result.end(), last) % 2;
    };
    while (!result.empty() &&
           (std::string_view(",;:-.*+^~|{[<=@`_").find(result.back()) != std::string_view::npos ||
            unpaired_quote())) {
        result.pop_back();
        result = trimmed(result);
    }
    return result;
}

struct VersionCandidate {
    RomText text;
    int score = 0;
};

// The bytes between two runs.
std::size_t gap_between(const PrintableRun& before, const PrintableRun& after) {
    std::size_t end = before.offset + before.text.size();
    return after.offset >= end ? after.offset - end : 0;
}

// Whether a run is the maker's short name followed by a number, and nothing else or the
// word BIOS ("NCR4.6" just below the reset jump, "Bochs 2.7 BIOS - build: %s"); gives the
// text up to the number or the word BIOS.
std::string maker_number(std::string_view text, std::string_view maker) {
    std::size_t start = text.find_first_not_of(' ');
    if (maker.empty() || start == std::string_view::npos ||
        text.compare(start, maker.size(), maker) != 0) {
        return {};
    }
    std::size_t i = start + maker.size();
    if (i < text.size() && text[i] == ' ') {
        ++i;
    }
    if (!dotted_number_at(text, i, LeadingDigits::any)) {
        return {};
    }
    while (i < text.size() && (is_digit(text[i]) || text[i] == '.')) {
        ++i;
    }
    while (i < text.size() && is_letter(text[i])) {
        ++i;
    }
    constexpr std::string_view bios = " BIOS";
    if (text.compare(i, bios.size(), bios) == 0 &&
        (i + bios.size() == text.size() || !is_alnum(text[i + bios.size()]))) {
        i += bios.size();
    } else if (text.find_first_not_of(' ', i) != std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(start, i - start));
}

// What the run before a number may be: a sign-on naming a BIOS, a line that begins with
// the maker's name and a model ("Amstrad PC3086 ", "K (V1.2)": the memory size goes
// between), or Acer's BIOS ID line ("ACR29E00-I08-970610-R01-E5", "P6   200V2.1").
enum class ProductKind { none, sign_on, maker_line, id_line };

struct Product {
    const PrintableRun* run = nullptr;
    ProductKind kind = ProductKind::none;
};

// The product a run's number may give the version of: a short run up to three runs
// before it and at most a few lines away, perhaps past a copyright notice, the line "All
// Rights Reserved" or short codes.
Product product_before(const std::vector<PrintableRun>& runs, std::size_t r,
                       const std::string& maker) {
    constexpr std::size_t reach_bytes = 0xA0;
    for (std::size_t back = 1; back <= 3 && back <= r; ++back) {
        const PrintableRun& before = runs[r - back];
        if (gap_between(before, runs[r]) > reach_bytes) {
            break;
        }
        const std::string& low = before.low;
        std::string text = trimmed(before.text);
        auto unnumbered = [&low]() {
            return find_version(low, VersionReading::sign_on).at == std::string::npos;
        };
        // Not the notice of the machine the BIOS imitates ("IBM COMPATIBLE 286 BIOS").
        bool sign_on = before.text.size() <= 64 && low.find("bios") != std::string::npos &&
                       low.find("compatible") == std::string::npos &&
                       !names_something_else(low, maker) && unnumbered();
        if (sign_on) {
            return {&before, ProductKind::sign_on};
        }
        bool maker_line = !maker.empty() && text.size() <= 40 && text.rfind(maker, 0) == 0 &&
                          text.size() > maker.size() + 1 && text[maker.size()] == ' ' &&
                          copyright_mark(low, BareCoprAtEnd::counts) == std::string::npos &&
                          !names_something_else(low, maker) && unnumbered();
        if (maker_line) {
            return {&before, ProductKind::maker_line};
        }
        for (std::size_t at = 0; at + 10 < before.text.size(); ++at) {
            if (id_line_end(IdLine::acer, before.text, at) != std::string::npos) {
                return {&before, ProductKind::id_line};
            }
        }
        bool rights = low.find("all rights reserved") != std::string::npos;
        if (copyright_mark(low, BareCoprAtEnd::counts) == std::string::npos && !rights &&
            text.size() >= 12) {
            return {};
        }
    }
    return {};
}

// Whether the run just before is the first line of the BIOS's sign-on, whose next line
// holds the board's name and version: the maker's copyright notice or sign-on ("ROM BIOS
// (C)1990 American Megatrends Inc.,", "ARCHE TECHNOLOGIES INC   VER 1.1"), or the banner
// of Olivetti's BIOSes ("Resident Diagnostics", "Rev 1.44"). `notices` are the offsets of
// the maker's copyright notices and sign-ons.
bool after_sign_on_line(const std::vector<PrintableRun>& runs, std::size_t r,
                        const std::string& maker, const std::vector<std::uint16_t>& notices) {
    if (r == 0 || maker.empty() || gap_between(runs[r - 1], runs[r]) > 16) {
        return false;
    }
    const PrintableRun& before = runs[r - 1];
    if (maker == "Olivetti" && trimmed(before.low) == "resident diagnostics") {
        return true;
    }
    bool claimed = std::any_of(notices.begin(), notices.end(), [&](std::uint16_t offset) {
        return offset >= before.offset && offset < before.offset + before.text.size();
    });
    return claimed && !names_something_else(before.low, maker);  // not "AMI BIOS SETUP UTILITIES"
}

std::vector<VersionCandidate> marked_candidates(const std::vector<PrintableRun>& runs,
                                                const std::string& maker,
                                                const std::vector<std::uint16_t>& notices) {
    std::vector<VersionCandidate> candidates;
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const PrintableRun& run = runs[r];
        const PrintableRun* before = r > 0 ? &runs[r - 1] : nullptr;
        const std::string& low = run.low;
        bool second_line = after_sign_on_line(runs, r, maker, notices);
        // Each piece of a run from one copyright mark to the next is a text of its own.
        std::vector<std::size_t> cuts = {0};
        for (const CopyrightMark& mark : copyright_marks(low)) {
            if (mark.at > 0) {
                cuts.push_back(mark.at);
            }
        }
        cuts.push_back(run.text.size());
        for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
            std::string_view piece =
                std::string_view(run.text).substr(cuts[c], cuts[c + 1] - cuts[c]);
            std::string piece_low = lower_case(piece);
            bool first_line_next = second_line && c == 0;
            VersionSpan mark =
                find_version(piece_low, first_line_next ? VersionReading::sign_on_second_line
                                                        : VersionReading::sign_on);
            if (mark.at == std::string::npos || names_something_else(piece_low, maker)) {
                continue;
            }
            std::size_t bios = piece_low.find("bios");
            bool has_bios = bios != std::string::npos;
            std::size_t start = sign_on_start(piece, has_bios ? std::min(bios, mark.at) : mark.at);
            std::string text = version_words(piece.substr(start));
            auto offset = static_cast<std::uint16_t>(run.offset + cuts[c] + start);
            // A name and its number in two runs ("PhoenixBIOS(TM) ", "A486 Version 1.01"),
            // perhaps with a copyright between them; a number alone after a sign-on
            // ("PCI/ISA Pentium BIOS ", "48612    80486 66V1.2 04/13/94") is the
            // sign-on's version.
            bool before_names_other = before != nullptr && gap_between(*before, run) <= 16 &&
                                      names_something_else(before->low, maker);
            Product product = has_bios || c > 0 ? Product{} : product_before(runs, r, maker);
            std::size_t word_end = std::min(piece_low.find(' ', mark.at), piece.size());
            std::string number(piece.substr(mark.at, word_end - mark.at));
            if (product.kind == ProductKind::maker_line && mark.at <= 8 && !mark.keyword) {
                // "Amstrad PC3086 " and "K (V1.2)": the model and the number in brackets.
                std::erase_if(number, [](char ch) { return ch == '(' || ch == ')'; });
                text = trimmed(product.run->text) + " " + number;
                offset = product.run->offset;
                has_bios = true;
            } else if (product.kind == ProductKind::sign_on && mark.at <= 8 &&
                       product.run->text.size() <= 40) {
                std::string product_low = lower_case(product.run->text);
                std::size_t name = sign_on_start(product.run->text, product_low.find("bios"));
                text = trimmed(std::string_view(product.run->text).substr(name)) + " " + text;
                offset = static_cast<std::uint16_t>(product.run->offset + name);
                has_bios = true;
            } else if (product.run != nullptr && !mark.keyword) {
                text = number;
                offset = static_cast<std::uint16_t>(run.offset + mark.at);
                has_bios = true;
            }
            if (text.size() < 4 ||
                (!has_bios && !second_line && (!mark.keyword || before_names_other))) {
                continue;
            }
            int score = has_bios ? 4 : 0;
            if (!maker.empty() && first_maker_named(text) == maker) {
                score += 3;
            }
            score += place_weight(offset);
            // A doubled text is a copy, kept for the setup or a diagnostic screen.
            score -= run.doubled ? 1 : 0;
            // Near a notice of the maker's: "COPYRIGHT (C) OLIVETTI 02/25/89", "Version 1.25";
            // on the line after the sign-on's first line; or before the copyright notice of
            // the BIOS it numbers ("Version 7.71 (C) ADD-X 98").
            bool near_notice = std::any_of(notices.begin(), notices.end(), [&](std::uint16_t at) {
                return at <= offset && offset - at <= 0x40;
            });
            bool notice_after = mark.keyword && c + 2 < cuts.size();
            score += near_notice || second_line || notice_after ? 2 : 0;
            if (!has_bios && score < 2) {
                continue;
            }
            candidates.push_back({{offset, text}, score});
        }
    }
    return candidates;
}

// Whether a text is a version number alone: a dotted number, perhaps with a tail of
// its build after a dash or plus ("3.13", "1.16.2-debian-1.16.2-1"). Gives how many
// numbers the dotted part has, or 0.
std::size_t lone_number_parts(std::string_view text) {
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos || !is_digit(text[first])) {
        return 0;
    }
    std::string word = trimmed(text);
    std::size_t parts = 0;
    std::size_t i = 0;
    while (i < word.size() && is_digit(word[i])) {
        while (i < word.size() && is_digit(word[i])) {
            ++i;
        }
        ++parts;
        if (i + 1 < word.size() && word[i] == '.' && is_digit(word[i + 1])) {
            ++i;
        } else {
            break;
        }
    }
    if (parts < 2) {
        return 0;
    }
    if (i < word.size() && word[i] != '-' && word[i] != '+') {
        return 0;
    }
    bool tail = std::all_of(word.begin() + static_cast<std::ptrdiff_t>(i), word.end(), [](char c) {
        return is_alnum(c) || c == '-' || c == '+' || c == '.' || c == '~' || c == '_';
    });
    return tail ? parts : 0;
}

// A sign-on that prints its number from elsewhere: it ends in the word "version" with
// nothing after it but a blank or a format's place ("Philips ROM BIOS Version ",
// "SeaBIOS (version %s)"), and the image holds the number as a text alone ("3.13  ",
// "1.16.2-debian-1.16.2-1"); the one of most parts is the version. Gives the sign-on with
// the number, at the sign-on's place.
std::vector<VersionCandidate> printed_number_candidates(const std::vector<PrintableRun>& runs,
                                                        const std::string& maker) {
    const PrintableRun* number = nullptr;
    std::size_t most_parts = 0;
    for (const PrintableRun& run : runs) {
        std::size_t parts = lone_number_parts(run.text);
        if (parts > most_parts) {
            number = &run;
            most_parts = parts;
        }
    }
    std::vector<VersionCandidate> candidates;
    if (number == nullptr) {
        return candidates;
    }
    for (const PrintableRun& run : runs) {
        const std::string& low = run.low;
        std::size_t word = low.rfind("version");
        if (word == std::string::npos || low.find("bios") == std::string::npos ||
            names_something_else(low, maker)) {
            continue;
        }
        std::string_view rest = std::string_view(low).substr(word + 7);
        std::string tail = trimmed(rest);
        if (!(tail.empty() || tail == "%s)" || tail == "%s")) {
            continue;
        }
        std::size_t bios = low.find("bios");
        std::size_t start = sign_on_start(run.text, std::min(bios, word));
        std::string_view name = std::string_view(run.text).substr(start, word - start);
        std::string text = trimmed(name);
        bool bracketed = !text.empty() && text.back() == '(';
        if (bracketed) {
            text = trimmed(text.substr(0, text.size() - 1)) + " ";  // "SeaBIOS (version %s)"
        } else {
            text += " " + std::string(std::string_view(run.text).substr(word, 7)) + " ";
        }
        text += trimmed(number->text);
        int score = 4 + place_weight(run.offset);
        if (std::string_view known = first_maker_named(text); !known.empty() && known == maker) {
            score += 3;
        }
        candidates.push_back({{static_cast<std::uint16_t>(run.offset + start), text}, score});
    }
    return candidates;
}

// The BIOS's revision as its setup screen shows it: a label naming the BIOS and ending in
// "Revision :" or "Version :", and just after it a value of dotted parts ("AMIBIOS
// Revision   : ", "AA.05.00"). Gives the label's words with the value.
std::vector<VersionCandidate> labelled_value_candidates(const std::vector<PrintableRun>& runs,
                                                        const std::string& maker) {
    std::vector<VersionCandidate> candidates;
    for (std::size_t r = 0; r + 1 < runs.size(); ++r) {
        std::size_t last = runs[r].text.find_last_not_of(' ');
        if (last == std::string::npos || runs[r].text[last] != ':') {
            continue;
        }
        std::string label = trimmed(runs[r].text);
        std::string value = trimmed(runs[r + 1].text);
        if (label.empty() || label.back() != ':' || gap_between(runs[r], runs[r + 1]) > 2 ||
            value.size() > 16 || std::count(value.begin(), value.end(), '.') < 2 ||
            !std::all_of(value.begin(), value.end(),
                         [](char c) { return is_alnum(c) || c == '.'; })) {
            continue;
        }
        std::string words = trimmed(std::string_view(label).substr(0, label.size() - 1));
        std::string low = lower_case(words);
        bool names_version = low.ends_with(" revision") || low.ends_with(" version");
        if (!names_version || low.find("bios") == std::string::npos) {
            continue;
        }
        std::string text = words + " " + value;
        int score = 4 + place_weight(runs[r].offset);
        if (std::string_view known = first_maker_named(text); !known.empty() && known == maker) {
            score += 3;
        }
        auto offset = static_cast<std::uint16_t>(runs[r].offset + runs[r].text.find(words));
        candidates.push_back({{offset, text}, score});
    }
    return candidates;
}

// The initials of the holder a copyright notice names, before a number: "WELLS AMERICAN
// CORP. ALL RIGHTS RESERVED WAC 3.031" gives "WAC 3.031".
std::vector<VersionCandidate> holder_number_candidates(const std::vector<PrintableRun>& runs) {
    std::vector<VersionCandidate> candidates;
    for (const PrintableRun& run : runs) {
        for (const CopyrightMark& mark : copyright_marks(run.low)) {
            std::string initials;
            std::size_t i = mark.end;
            // The years, then the holder's capitalised words up to its end ("CORP.").
            while (i < run.text.size() && (is_digit(run.text[i]) || run.text[i] == ' ' ||
                                           run.text[i] == ',' || run.text[i] == '-')) {
                ++i;
            }
            while (i < run.text.size() && is_upper(run.text[i]) && initials.size() < 4) {
                initials.push_back(run.text[i]);
                std::size_t end = std::min(run.text.find(' ', i), run.text.size());
                bool last = run.text[end - 1] == '.' || run.text[end - 1] == ',';
                i = end + 1;
                if (last) {
                    break;
                }
            }
            if (initials.size() < 2) {
                continue;
            }
            std::string key = " " + initials + " ";
            std::size_t at = run.text.find(key, std::min(i, run.text.size()));
            if (at == std::string::npos ||
                !dotted_number_at(run.text, at + key.size(), LeadingDigits::any)) {
                continue;
            }
            std::size_t end = std::min(run.text.find(' ', at + key.size()), run.text.size());
            candidates.push_back({{static_cast<std::uint16_t>(run.offset + at + 1),
                                   run.text.substr(at + 1, end - at - 1)},
                                  2 + place_weight(run.offset)});
        }
    }
    return candidates;
}

std::vector<VersionCandidate> version_candidates(const std::vector<PrintableRun>& runs,
                                                 const std::string& maker,
                                                 const std::vector<std::uint16_t>& notices) {
    std::vector<VersionCandidate> candidates = marked_candidates(runs, maker, notices);
    for (const PrintableRun& run : runs) {
        std::string text = maker_number(run.text, maker);
        if (!text.empty()) {
            auto start = static_cast<std::uint16_t>(run.offset + run.text.find(maker));
            candidates.push_back({{start, text}, 7 + place_weight(run.offset)});
        }
    }
    for (auto more : {printed_number_candidates(runs, maker),
                      labelled_value_candidates(runs, maker), holder_number_candidates(runs)}) {
        candidates.insert(candidates.end(), more.begin(), more.end());
    }
    return candidates;
}

// AMI's compressed BIOSes carry only their core's version readably: "AMIBIOSC0626" is
// AMIBIOS 6.26.
RomText ami_core_version(const std::vector<PrintableRun>& runs) {
    for (const PrintableRun& run : runs) {
        std::size_t at = run.text.find(ami_core_mark);
        if (at == std::string::npos || !is_ami_core_id_at(run.text, at)) {
            continue;
        }
        std::string_view digits = std::string_view(run.text).substr(at + ami_core_mark.size(), 4);
        if (digits[0] != '0') {
            continue;
        }
        std::string version = "AMIBIOS ";
        version += digits[1];
        version += '.';
        version += digits.substr(2);
        return {static_cast<std::uint16_t>(run.offset + at), version};
    }
    return {};
}

}  // namespace

RomText read_bios_version(const std::vector<PrintableRun>& runs, const std::string& maker,
                          const std::vector<std::uint16_t>& notices) {
    std::vector<VersionCandidate> candidates = version_candidates(runs, maker, notices);
    const VersionCandidate* best = nullptr;
    for (const VersionCandidate& candidate : candidates) {
        if (best == nullptr || candidate.score > best->score) {
            best = &candidate;
        }
    }
    if (best != nullptr) {
        return best->text;
    }
    if (maker == "AMI") {
        return ami_core_version(runs);
    }
    return {};
}

}  // namespace quarvel
