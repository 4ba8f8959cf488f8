// The makers' names that BIOS texts carry, in one table: each name as the texts write it, the
// short name the image's facts give its maker ("AMI", "C&T", "HP"), the maker's tier, and how
// each of the two readings finds it. The facts weigh every name in an image to tell who made
// its BIOS; maker_named_in says whose one text is (a copyright notice, a version text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quarvel {

// BIOS makers sell their BIOS to many machine makers, whose names stand beside theirs; the
// makers of parts (disk controllers, video chips) have their own code in some images.
enum class MakerTier : std::uint8_t { bios_maker, machine_maker, part_maker };

// How the facts find a name among an image's texts (find_maker_name, first_maker_named).
enum class FactsMatch : std::uint8_t {
    unread,               // they do not look for it
    word,                 // in any case, with no letter before it and no small letter after
                          // it ("AMI" in "AMIBIOS" too)
    anywhere,             // in any case, inside a word too
    word_as_written,      // as written, with no letter before it and no small letter after it
    anywhere_as_written,  // as written, inside a word too
};

// How maker_named_in finds a name in a text, always as written.
enum class NamedIn : std::uint8_t {
    unnamed,     // it does not look for it
    any_place,   // inside a word too
    whole_word,  // with no letter on either side, or glued to a capitalised word
                 // ("AMIAmerican")
};

struct MakerName {
    std::string_view text;   // as the texts write it
    std::string_view maker;  // the short name of its maker
    MakerTier tier = MakerTier::machine_maker;
    FactsMatch facts = FactsMatch::unread;
    NamedIn named_in = NamedIn::unnamed;
};

// The table, in maker_named_in's order of precedence: where a text names two makers, a BIOS
// maker's core licensed to a board or system maker is named before the licensee ("(C)1993,
// Intel Corporation" beside "American Megatrends"); the machine makers follow, IBM last of
// them (other makers' texts name IBM for compatibility), then the makers of DOS or BASIC in
// ROM and of parts whose own code some images hold. Every name of one maker has its tier.
std::span<const MakerName> maker_name_table();

// The tier of a maker of the table; a maker the table does not know (a copyright's holder)
// is a machine maker.
MakerTier tier_of(std::string_view maker);

// Where a name the facts look for stands in `text` from `from`, or npos; `low_text` is
// `text` in lower case.
std::size_t find_maker_name(std::string_view text, std::string_view low_text, const MakerName& name,
                            std::size_t from = 0);

// The maker of the name the facts look for that stands first in the text (where two
// begin at one place, the first of the table), or empty when the text names none.
std::string_view first_maker_named(std::string_view text);

// The maker a text names, by the short name the image's facts give it, or empty when it
// names none. The first name of the table that maker_named_in looks for and that stands
// anywhere in the text wins; short names count as whole words only, and IBM only in its own
// notices ("COPR. IBM", "IBM Corp"), because other makers' texts name IBM for compatibility.
std::string_view maker_named_in(std::string_view text);

}  // namespace quarvel
