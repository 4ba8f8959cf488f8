// The texts of an image that may fill a record's fields, found by their shapes and bounded
// to the text itself: the texts that begin at a mark (copyright notices, compatibility
// texts, version texts), part numbers, messages and AMI's core identifiers, and the words
// that say a text belongs to a program of the BIOS or a standard rather than to the BIOS.
// The record builder scores them and chooses the fields among them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "quarvel/rom_reader.h"
#include "quarvel/rom_texts.h"
#include "quarvel/text_marks.h"

namespace quarvel {

// The longest any chosen text is; four of them together stay within the 325 characters
// that the score's 16-bit arithmetic carries exactly.
constexpr std::size_t made_text_max_chars = 80;

// Whether a notice names whose it is: a word of two letters or more besides its marks,
// years and rights sentence ("(C)1985-1993,AMI"; not "COPYRIGHT (C)", "COPR. 1984").
bool names_holder(std::string_view notice);

// The words that name a program of the BIOS other than itself: its setup, diagnostics or
// power manager. A version in the same line is the program's.
bool names_a_program(std::string_view text);

// A notice of a program or module of the BIOS rather than of the BIOS itself: a text that
// names a setup, diagnostics or extension program stands right before it ("Plug and Play
// BIOS Extensions - Version", "Copyright (C) 1993 Intel Corporation", "Copyright (C)
// 1993-1994 American Megatrends Inc.").
bool follows_a_program(const std::vector<RomText>& runs, const RomText& notice);

// The names of standards, whose versions a BIOS states ("SMBIOS 3.0", "APM 1.2"): no
// version of the BIOS.
bool names_a_standard(std::string_view word);

// The word right before a version's number, or an empty one: "SMBIOS" of "SMBIOS 3.0".
std::string_view word_before_number(std::string_view text);

// The texts of each kind that begin at a mark, in the order of the runs.
struct MarkedTexts {
    std::vector<RomText> copyright;
    std::vector<RomText> compatibility;
    std::vector<RomText> revision;

    std::vector<RomText>& of(TextKind kind);
};

// The texts of each kind in the runs (value_runs): each run's part from the kind's mark
// (text_marks) to the next mark, whole words of at most `made_text_max_chars` within its
// bounds (text_bounds), of at least `text_min_chars`; none of a run read from one chip of
// two or of a table. The run is taken from where its text begins, so that a mark is found in
// a word whose first letter is a stray byte ("oRev 1.00"). A copyright notice begins at the
// maker's name before its mark where none follows it ("AMIBIOS (C)1985-1991", "NCR COPR.
// 1984"), and ends after its "All Rights Reserved", at three blanks that pad it to its field
// once it names its holder or a year ("COPR. IBM 1981, 1985    PARITY CHECK 1", but
// "COPYRIGHT (C)   OLIVETTI 1985"), before an address that follows its holder ("American
// Megatrends Inc.,6145F,Northbelt Parkway", "Microid Research  PO Box 33211") or a text
// glued to it; one longer than a field ends at a clause within it, and without a clause's
// end it is none. A compatibility text ends at three blanks. A version in a line that names
// a program of the BIOS, or of a standard, is none of the BIOS's.
MarkedTexts marked_texts(const std::vector<RomText>& runs);

// A part number found in a run, and whether a copyright notice follows it ("5700051 COPR.
// IBM 1981": the ROM's own).
struct PartNumberText {
    RomText text;
    bool before_notice = false;
};

// The part numbers of the runs (is_part_number, of at most `made_text_max_chars`), each word
// ending where another text is glued to it ("Inc.486-BIOS"), none of a run read from one chip
// of two. None is a word that shows it is no part number: a group that is a capitalised word
// of a message or an address ("Suite-120", "Uhr-8742-Fehler"), a speed or size
// ("486DX2-50MHz"), or an I/O or memory address with its "H" ("378H-IRQ7"); the first word of
// a message ("101-ROM Error", but "5700051 COPR. IBM" and "0003277 NCR COPR. 1984" are part
// numbers); a word of a copyright notice or its address ("Norcross,GA-30071"); a word that a
// byte of packed data cuts ("EPC-210", FFh, "2"); and an entry of a list of choices, where a
// run a few bytes before or after holds a word that begins as it does, or begins as its own
// run does ("486DX2-WB" beside "486DX4-WB", "QUANTUM LP52A  950509105" beside "QUANTUM LP84A
// 9808094XX").
std::vector<PartNumberText> part_number_texts(const RomImage& rom,
                                              const std::vector<RomText>& runs);

// The messages of the runs: texts of eight characters or more with two words at least
// ("SMC669 Boot Block FDC IRQ/DRQ"), whole words of at most `made_text_max_chars` within
// their bounds, none of a run read from one chip of two or of a table.
std::vector<RomText> message_texts(const std::vector<RomText>& runs);

// AMI's core identifiers in the runs ("AMIBIOSC0627").
std::vector<RomText> ami_core_ids(const std::vector<RomText>& runs);

}  // namespace quarvel
