// The text rule: the texts a record may hold are texts a person reads; the runs of code,
// the tables and the cut texts that images also hold are not.
#include "quarvel/text_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "support/case_name.h"

namespace {

struct RuleCase {
    const char* name;
    // Holds raw bytes, so values above 7Fh, such as the F4h after "Copyrigh", reach the rule as
    // they would stand in an image.
    std::string text;
    bool passes = false;
};

// Prints the name instead of the whole case, since several texts hold control or accented bytes
// that would clutter a failure report. It has to share the namespace of RuleCase for GoogleTest to
// find it.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class TextRule : public testing::TestWithParam<RuleCase> {};

// Checks the text by itself, with no image around it, so the verdict can rest only on its own
// characters. PlacedTextRule below covers what the neighbouring bytes add.
TEST_P(TextRule, TellsATextFromARunOfCode) {
    auto checked = quarvel::check_text_rule(GetParam().text);
    // The message gives the text and, when the rule refused it, the reason. The error is read only
    // when there is no value, which keeps the printing valid for both outcomes.
    EXPECT_EQ(checked.has_value(), GetParam().passes)
        << GetParam().text << ": " << (checked ? "passes" : checked.error().message);
}

// Many rows stand against a near twin, and a change to the rule has to keep both. "1986ALL RIGHTS
// RESERVED." passes after a year where "1986ATARI PC" does not. "SBC-350A Rev.2.1" passes until
// "Inc. " comes before it. A byte above ASCII is refused at the end of "Copyrigh" but accepted
// between the letters of a name. The digits "19910723091302" pass as a stamp while "13457890"
// fails as a table. The empty text passes, so a record may leave a field blank.
INSTANTIATE_TEST_SUITE_P(
    Texts, TextRule,
    testing::Values(
        RuleCase{"copyright", "Copyright (C) 1985-1993 Phoenix Technologies Ltd.", true},
        RuleCase{"ami_copyright", "(C)1985-1993,AMI", true},
        RuleCase{"award_version", "Modular BIOS v4.51PG", true},
        RuleCase{"ami_id_string", "40-0100-001259-00101111-060692-ET4000-0", true},
        RuleCase{"ami_identifier", "AMIBIOSC0627", true},
        RuleCase{"ibm_part_number", "5700051", true},
        RuleCase{"camel_case_name", "PhoenixBIOS 4.0 Release 6.0", true},
        RuleCase{"short_version", "V2.0", true}, RuleCase{"board_code", "GA-5AA-T99", true},
        RuleCase{"underscored_part_number", "001_01_RICHMOND", true},
        RuleCase{"chip_name", "i486DX2-66", true},
        RuleCase{"acronyms", "SVC AT BIOS 4.02.00h", true}, RuleCase{"empty_field", "", true},
        RuleCase{"video_parameter_table", "@((PP((PP,(-)*.", false},
        RuleCase{"rom_basic_code", "0jKj_j_jgjmjsj@j@j2", false},
        RuleCase{"code_run", "f^f_fYfQfWg&", false}, RuleCase{"marks_of_code", "'xN8S|.6", false},
        RuleCase{"letters_without_vowels", "jtikxd$u,", false},
        RuleCase{"scan_code_table", "G7H8I9J-K4L5M6N", false},
        RuleCase{"alphabet", "ABCDEFGHIJ", false},
        RuleCase{"one_chip_of_two", "((cc))  CCOOPPYYRRIIGGHHTT", false},
        RuleCase{"one_chip_of_two_after_it", "(C) Copyright 1990 AMSTRAD plc((CC))  CCooppyy",
                 false},
        RuleCase{"version_after_marks", "h*v4.96", false},
        RuleCase{"blank_at_the_end", "Award Software ", false},
        RuleCase{"quote", "say \"hello\" BIOS", false},
        RuleCase{"control_byte", std::string("BIOS\x07Version 1.0"), false},
        RuleCase{"byte_above_ascii", std::string("Copyrigh\xf4"), false},
        RuleCase{"two_letters", "ab", false},
        // Texts stored one after the other, read as one.
        RuleCase{"capitalised_word_after_a_lower_case_word",
                 "Microcomputer System Software 1990All rights reservedSystem Test", false},
        RuleCase{"capitalised_word_after_capitals",
                 "(C)1985-1993,AMIAmerican Megatrends Inc.,All Rights Reserved.", false},
        RuleCase{"capital_after_a_full_stop", "(C)1994 American Megatrends Inc.486-BIOS", false},
        RuleCase{"address_after_a_full_stop", "American Megatrends, Inc.6145F,Northbelt Parkway",
                 false},
        RuleCase{"capitals_after_a_year", "Award Software Inc. 1986ATARI PC", false},
        RuleCase{"rights_after_a_year", "(C)COPYRIGHT  1986ALL RIGHTS RESERVED.", true},
        RuleCase{"text_after_a_date", "01/20/92IBM COMPATIBLE", false},
        RuleCase{"ami_name_after_letters", "OSPAMIBOOT ROM", false},
        RuleCase{"end_of_a_dos_string", "COPYRIGHT 1986$DATE : 05/20/1986$ENVIROMENT", false},
        RuleCase{"lower_case_after_a_makers_name",
                 "(c) 2001-2021  The Bochs Projectno PCI device with class code", false},
        RuleCase{"notice_with_its_rights_after_a_full_stop",
                 "(C)1988, American Megatrends Inc.All rights reserved.", true},
        RuleCase{"holder_after_its_year", "(C)1985-1995American Megatrends, Inc.", true},
        RuleCase{"camel_case_product", "Phoenix SurePath(tm) BIOS Version 0.02", true},
        RuleCase{"version_after_a_keywords_full_stop", "SBC-350A Rev.2.1", true},
        RuleCase{"accented_letter_of_a_name", "Peter K\x94hlmann V20-BIOS Version 3.75", true},
        // A code byte on its end.
        RuleCase{"code_byte_after_the_word_bios", "AT Compatible Phoenix NuBIOSB", false},
        RuleCase{"code_bytes_after_a_year", "COPR. IBM 1981,1983PS", false},
        RuleCase{"code_that_reads_as_letters", "ALALS-1.1P", false},
        // Tables.
        RuleCase{"rising_digits", "13457890", false},
        RuleCase{"rising_numbers", "256320384448512576640", false},
        RuleCase{"multiples", "25610242048", false},
        RuleCase{"every_other_digit_the_same", "0-0105090", false},
        RuleCase{"every_other_pair_the_same", "034203440300", false},
        RuleCase{"two_runs_in_order", "1230.GHI-K", false},
        RuleCase{"form_left_blank", "30H-0-0000-00-00-0000-00-00-000", false},
        RuleCase{"build_stamp", "19910723091302", true},
        // Messages cut from their sentence, and ranges.
        RuleCase{"letter_cut_from_its_number", "K RAM Failed at offset:", false},
        RuleCase{"key_name", "F2 for setup", false},
        RuleCase{"lower_case_start", "are AT-compatible.", false},
        RuleCase{"label", "CPU frequency =", false},
        RuleCase{"comma_at_the_end", "For OS compatibility,", false},
        RuleCase{"range_of_sizes", "640-1024K", false},
        RuleCase{"range_of_addresses", "E8000h-EFFFFh", false},
        RuleCase{"range_of_megabytes", "15M-16M", false},
        RuleCase{"error_code_and_word", "1780-Disk", false},
        RuleCase{"quantity_and_unit", "5.25-inch", false},
        RuleCase{"word_number_word", "Uhr-8742-Fehler", false},
        RuleCase{"printf_template", "no PCI device with class code 0x%02x%04x found", false},
        RuleCase{"cut_after_a_company", "Inc. SBC-350A Rev.2.1", false},
        RuleCase{"short_scrap", "04-4N", false}, RuleCase{"exponent", "92e-7", false},
        RuleCase{"lone_lower_case_letter", "6V666-t", false},
        RuleCase{"version_with_a_word", "1.16.2-debian-1.16.2-1", true},
        RuleCase{"award_identification", "09/25/92-VENUS-venus", true}),
    test_support::CaseName());

// A text at its place in an image: the bytes on either side tell whether it was cut.
struct PlacedCase {
    const char* name;
    // May be empty, and then the filler byte CCh stands just before the text.
    std::string before;  // the bytes before the text
    std::string text;
    // A 00h here is written std::string(1, '\0'), because a string made from the literal "\0"
    // would be empty and leave the filler in its place.
    std::string after;  // the bytes after it
    bool passes = false;
};

void PrintTo(const PlacedCase& c, std::ostream* os) {
    *os << c.name;
}

class PlacedTextRule : public testing::TestWithParam<PlacedCase> {};

// Lays the three pieces side by side in an otherwise uniform image and asks about the middle one
// at its own offset, so the neighbours are the only thing this check can know beyond the text.
TEST_P(PlacedTextRule, TellsAWholeTextFromACutOne) {
    quarvel::RomImage rom{};
    // CCh is outside ASCII, so where a case gives no neighbour the filler cannot pass for a
    // printable character that continues the text.
    std::fill(rom.begin(), rom.end(), std::uint8_t{0xCC});
    const PlacedCase& c = GetParam();
    std::string bytes = c.before + c.text + c.after;
    // Leaves 2000h bytes, 8192, up to the end of the image, far more than the longest case, so the
    // copy below stays inside it. A much longer case would have to respect that limit.
    constexpr std::uint16_t start = 0xE000;
    std::copy(bytes.begin(), bytes.end(), rom.begin() + start);
    // Points at the text and not at the bytes before it: with "Cop" in front of "yright 1990" the
    // offset is E003h, and the rule can look back at the "p" at E002h.
    auto offset = static_cast<std::uint16_t>(start + c.before.size());
    auto checked = quarvel::check_text_rule(rom, offset, c.text);
    EXPECT_EQ(checked.has_value(), c.passes)
        << c.text << ": " << (checked ? "passes" : checked.error().message);
}

// A letter beside the text does not settle the matter. "Award Softw" before "are Inc." is cut, but
// "BIOS" before "Parity" is whole, and so is "Rev 1.00" after a stray "o". Some rows split texts
// that TextRule refuses when joined: "Phoenix NuBIOS" passes once the "B" is left outside, as does
// "COPR. IBM 1981,1983" without "PS". In the accented case the literal is broken after 81h because
// the "c" that follows is a hexadecimal digit and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Places, PlacedTextRule,
    testing::Values(
        PlacedCase{"ended_by_a_nul", "\x01", "Award Software Inc.", std::string(1, '\0'), true},
        PlacedCase{"followed_by_code", "\xe8", "COPR. IBM 1981", "\xe8\x12", true},
        PlacedCase{"cut_before_its_end", "", "Award Softw", "are Inc.", false},
        PlacedCase{"cut_after_its_start", "Cop", "yright 1990", std::string(1, '\0'), false},
        PlacedCase{"high_bit_ends_it", "", "Copyrigh", "\xf4", false},
        PlacedCase{"accented_letter_goes_on", "", "Taste dr",
                   "\x81"
                   "cken",
                   false},
        PlacedCase{"stray_letter_before_a_word", "o", "Rev 1.00", std::string(1, '\0'), true},
        PlacedCase{"maker_glued_after", "", "IBM COMPATIBLE", "IBM IS A TRADEMARK", true},
        PlacedCase{"ami_identifier_then_data", "", "AMIBIOSC0626", "27", true},
        PlacedCase{"capitalised_word_after", "", "BIOS", "Parity", true},
        PlacedCase{"code_byte_left_behind", "IBM AT Compatible ", "Phoenix NuBIOS", "B\xe8\x04",
                   true},
        PlacedCase{"year_before_capitals_glued", "", "COPR. IBM 1981,1983", "PS\x06", true},
        PlacedCase{"text_after_a_glued_year", "Inc. 1986", "ATARI PC", "\r\n", true},
        PlacedCase{"glued_text_after_a_name", "AMI", "American Megatrends Inc.", "", true}),
    test_support::CaseName());

}  // namespace
