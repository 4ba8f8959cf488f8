// The version a BIOS gives of itself, for its facts (read_rom_facts): among the texts its
// sign-on and setup offer for a version, the one that most says it is the BIOS's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarvel/rom_runs.h"
#include "quarvel/rom_texts.h"

namespace quarvel {

// What a text's place adds to its weight among the facts' readings: texts in the top 8 KiB,
// where a BIOS signs on beside its entry points, weigh more.
constexpr int place_weight(std::uint16_t offset) {
    return offset >= top_block_offset ? 2 : 0;
}

// The BIOS's own version text, whole ("Award Modular BIOS v4.51PG", "PhoenixBIOS 4.0
// Release 6.0"), from the facts' runs (bios_runs), the maker the facts name and the offsets
// of that maker's copyright notices and sign-ons; empty when there is none. The candidates
// are a version mark (find_version's sign-on reading) with the sign-on that names it, a
// number on the line after the sign-on's first line, the maker's short name with a number
// ("NCR4.6"), a sign-on that prints its number from elsewhere ("SeaBIOS (version %s)" and
// "1.16.2-debian-1.16.2-1"), a setup screen's label and value ("AMIBIOS Revision   : ",
// "AA.05.00") and a notice holder's initials with a number ("WAC 3.031"); a version of
// something other than the BIOS (its setup, a utility, a part's own code, a standard) is
// none. The one that names the BIOS or its maker, in the top 8 KiB and near the maker's
// notice, goes first. Without any, an AMI BIOS whose body is packed gives its core's
// version ("AMIBIOSC0626" is AMIBIOS 6.26).
RomText read_bios_version(const std::vector<PrintableRun>& runs, const std::string& maker,
                          const std::vector<std::uint16_t>& notices);

}  // namespace quarvel
