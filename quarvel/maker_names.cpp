#include "quarvel/maker_names.h"

#include <string>

#include "quarvel/rom_texts.h"

namespace quarvel {

namespace {

using enum MakerTier;
using enum FactsMatch;
using enum NamedIn;

// Each row: the name as the texts write it, its maker's short name, the maker's tier, how the
// facts find it and how maker_named_in does. The facts read most names in any case;
// maker_named_in reads them as written, so that it holds the ways of writing a name that it
// knows.
constexpr MakerName maker_names[] = {
    {"American Megatrends", "AMI", bios_maker, word, any_place},
    {"AMERICAN MEGATRENDS", "AMI", bios_maker, unread, any_place},
    {"AMIBIOS", "AMI", bios_maker, anywhere_as_written, any_place},
    {"AMIBOOT", "AMI", bios_maker, anywhere_as_written, any_place},
    {"A.M.I.", "AMI", bios_maker, word_as_written, any_place},
    {"AMI", "AMI", bios_maker, word_as_written, whole_word},
    {"Award Software", "Award", bios_maker, unread, any_place},
    {"AWARD SOFTWARE", "Award", bios_maker, unread, any_place},
    {"Award Modular", "Award", bios_maker, unread, any_place},
    {"Award", "Award", bios_maker, word, whole_word},
    {"Phoenix", "Phoenix", bios_maker, anywhere, any_place},
    {"PHOENIX", "Phoenix", bios_maker, unread, any_place},
    {"Microid Research", "MR BIOS", bios_maker, word, any_place},
    {"MICROID RESEARCH", "MR BIOS", bios_maker, unread, any_place},
    {"MR BIOS", "MR BIOS", bios_maker, word_as_written, any_place},
    {"MRI", "MR BIOS", bios_maker, unread, whole_word},
    {"Quadtel", "Quadtel", bios_maker, word, any_place},
    {"QUADTEL", "Quadtel", bios_maker, unread, any_place},
    {"SystemSoft", "SystemSoft", bios_maker, word, any_place},
    {"Insyde", "Insyde", bios_maker, word, any_place},
    {"General Software", "General Software", bios_maker, word, any_place},
    {"Chips & Technologies", "C&T", bios_maker, word, any_place},
    {"Chips and Technologies", "C&T", bios_maker, word, any_place},
    {"CHIPS AND TECHNOLOGIES", "C&T", bios_maker, unread, any_place},
    {"CHIPS SCAT", "C&T", bios_maker, word_as_written, any_place},
    {"Datatech Enterprises", "DTK", bios_maker, word, any_place},
    {"DTK", "DTK", bios_maker, word_as_written, whole_word},
    {"Datatech", "DTK", bios_maker, unread, any_place},
    {"ERSO", "ERSO", bios_maker, word_as_written, whole_word},
    {"Central Point Software", "Central Point", bios_maker, word, any_place},
    {"PattersonLabs", "Patterson Labs", bios_maker, word, any_place},
    {"Patterson Lab", "Patterson Labs", bios_maker, anywhere, any_place},
    {"GLaBIOS", "GLaBIOS", bios_maker, anywhere_as_written, any_place},
    {"SeaBIOS", "SeaBIOS", bios_maker, anywhere_as_written, any_place},
    {"Bochs Project", "Bochs", bios_maker, anywhere, any_place},
    {"Bochs", "Bochs", bios_maker, unread, any_place},
    {"COMPAQ", "Compaq", machine_maker, word, any_place},
    {"Compaq", "Compaq", machine_maker, unread, any_place},
    {"Olivetti", "Olivetti", machine_maker, word, any_place},
    {"OLIVETTI", "Olivetti", machine_maker, unread, any_place},
    {"Acer Inc", "Acer", machine_maker, unread, any_place},
    {"ACER INC", "Acer", machine_maker, unread, any_place},
    {"Acer INC", "Acer", machine_maker, unread, any_place},
    {"Acer", "Acer", machine_maker, word, unnamed},
    {"Tandon", "Tandon", machine_maker, word, any_place},
    {"TANDON", "Tandon", machine_maker, unread, any_place},
    {"Tandy", "Tandy", machine_maker, word, any_place},
    {"TANDY", "Tandy", machine_maker, unread, any_place},
    {"Zenith", "Zenith", machine_maker, word, any_place},
    {"ZENITH", "Zenith", machine_maker, unread, any_place},
    {"AT&T", "AT&T", machine_maker, unread, any_place},
    {"Amstrad", "Amstrad", machine_maker, word, any_place},
    {"AMSTRAD", "Amstrad", machine_maker, unread, any_place},
    {"Commodore", "Commodore", machine_maker, word, any_place},
    {"COMMODORE", "Commodore", machine_maker, unread, any_place},
    {"Hewlett-Packard", "HP", machine_maker, word, any_place},
    {"HEWLETT-PACKARD", "HP", machine_maker, unread, any_place},
    {"Hewlett Packard", "HP", machine_maker, word, any_place},
    {"Samsung", "Samsung", machine_maker, unread, any_place},
    {"SAMSUNG", "Samsung", machine_maker, unread, any_place},
    {"Philips", "Philips", machine_maker, word, any_place},
    {"PHILIPS", "Philips", machine_maker, unread, any_place},
    {"Siemens", "Siemens", machine_maker, word, any_place},
    {"SIEMENS", "Siemens", machine_maker, unread, any_place},
    {"Schneider", "Schneider", machine_maker, word, any_place},
    {"Toshiba", "Toshiba", machine_maker, word, any_place},
    {"TOSHIBA", "Toshiba", machine_maker, unread, any_place},
    {"EPSON", "Epson", machine_maker, unread, any_place},
    {"Epson", "Epson", machine_maker, word, any_place},
    {"AST Research", "AST", machine_maker, word, any_place},
    {"Silicon Valley Computer", "SVC", machine_maker, word, any_place},
    {"International Computers Limited", "ICL", machine_maker, word, any_place},
    {"Mylex", "Mylex", machine_maker, word, any_place},
    {"MYLEX", "Mylex", machine_maker, unread, any_place},
    {"GoldStar", "GoldStar", machine_maker, word, any_place},
    {"JUKO", "Juko", machine_maker, unread, any_place},
    {"Juko", "Juko", machine_maker, unread, any_place},
    {"Faraday", "Faraday", machine_maker, unread, any_place},
    {"FARADAY", "Faraday", machine_maker, unread, any_place},
    {"NCR", "NCR", machine_maker, word_as_written, whole_word},
    {"Dell Computer", "Dell", machine_maker, unread, any_place},
    {"DELL COMPUTER", "Dell", machine_maker, unread, any_place},
    {"Dell", "Dell", machine_maker, word, unnamed},
    {"Intel Corporation", "Intel", machine_maker, unread, any_place},
    {"Copyright Intel", "Intel", machine_maker, unread, any_place},
    {"INTEL CORPORATION", "Intel", machine_maker, unread, any_place},
    {"Intel", "Intel", machine_maker, word, unnamed},
    {"COPR. IBM", "IBM", machine_maker, unread, any_place},
    {"IBM Corp", "IBM", machine_maker, unread, any_place},
    {"IBM CORP", "IBM", machine_maker, unread, any_place},
    {"Copyright IBM", "IBM", machine_maker, unread, any_place},
    {"COPYRIGHT IBM", "IBM", machine_maker, unread, any_place},
    {"IBM", "IBM", machine_maker, word_as_written, unnamed},
    {"International Business Machines", "IBM", machine_maker, word, unnamed},
    {"Microsoft", "Microsoft", part_maker, word, any_place},
    {"MICROSOFT", "Microsoft", part_maker, unread, any_place},
    {"Western Digital", "Western Digital", part_maker, word, any_place},
    {"Adaptec", "Adaptec", part_maker, word, any_place},
    {"Future Domain", "Future Domain", part_maker, word, any_place},
    {"Seagate", "Seagate", part_maker, word, any_place},
    {"Xebec", "Xebec", part_maker, word, any_place},
    {"Cirrus Logic", "Cirrus Logic", part_maker, word, any_place},
    {"Tseng", "Tseng", part_maker, word, any_place},
    {"Video Seven", "Video Seven", part_maker, word, any_place},
    {"Paradise", "Paradise", part_maker, word, any_place},
    {"Trident", "Trident", part_maker, word, any_place},
    {"Symbios", "Symbios", part_maker, word, any_place},
};

bool any_case(FactsMatch match) {
    return match == FactsMatch::word || match == FactsMatch::anywhere;
}

bool as_word(FactsMatch match) {
    return match == FactsMatch::word || match == FactsMatch::word_as_written;
}

// Whether maker_named_in finds the name in the text.
bool names_at(std::string_view text, const MakerName& name) {
    for (std::size_t at = text.find(name.text); at != std::string_view::npos;
         at = text.find(name.text, at + 1)) {
        std::size_t end = at + name.text.size();
        bool alone =
            (at == 0 || !is_letter(text[at - 1])) && (end == text.size() || !is_letter(text[end]));
        // "AMIAmerican": a maker's short name glued to its long one.
        bool glued = end < text.size() && is_upper(text[end]) && end + 1 < text.size() &&
                     is_lower(text[end + 1]);
        if (name.named_in == NamedIn::any_place || alone || glued) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::span<const MakerName> maker_name_table() {
    return maker_names;
}

MakerTier tier_of(std::string_view maker) {
    for (const MakerName& name : maker_names) {
        if (name.maker == maker) {
            return name.tier;
        }
    }
    return MakerTier::machine_maker;
}

std::size_t find_maker_name(std::string_view text, std::string_view low_text, const MakerName& name,
                            std::size_t from) {
    std::string low_name = lower_case(name.text);
    bool in_any_case = any_case(name.facts);
    bool word = as_word(name.facts);
    for (std::size_t at = from; at + name.text.size() <= text.size(); ++at) {
        bool same = in_any_case ? low_text.compare(at, low_name.size(), low_name) == 0
                                : text.compare(at, name.text.size(), name.text) == 0;
        if (!same) {
            continue;
        }
        std::size_t end = at + name.text.size();
        bool bounded =
            !word || ((at == 0 || !is_name_letter(text[at - 1])) &&
                      (end == text.size() || !(is_lower(text[end]) || is_cp437_letter(text[end]))));
        if (bounded) {
            return at;
        }
    }
    return std::string_view::npos;
}

std::string_view first_maker_named(std::string_view text) {
    std::string low = lower_case(text);
    std::string_view first;
    std::size_t first_at = std::string_view::npos;
    for (const MakerName& name : maker_names) {
        if (name.facts == FactsMatch::unread) {
            continue;
        }
        std::size_t at = find_maker_name(text, low, name);
        if (at != std::string_view::npos && at < first_at) {
            first = name.maker;
            first_at = at;
        }
    }
    return first;
}

std::string_view maker_named_in(std::string_view text) {
    for (const MakerName& name : maker_names) {
        if (name.named_in != NamedIn::unnamed && names_at(text, name)) {
            return name.maker;
        }
    }
    return {};
}

}  // namespace quarvel
