// The text rule: the texts a record may hold are texts a person reads; the runs of code,
// the tables and the cut texts that images also hold are not.
#include "quarvel/text_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "support/case_name.h"

namespace {

// The name labels the case in test output. The text is judged alone, with nothing said about the
// bytes around it.
struct RuleCase {
    const char* name;
    std::string text;
    // A case that leaves this out expects the text to be refused.
    bool passes = false;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RuleCase. With it a failing parameter is shown by its name.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class TextRule : public testing::TestWithParam<RuleCase> {};

// Only whether the check succeeds is compared, not which reason it gives. The reason is printed on
// a mismatch, and error() is read only when there is no value.
TEST_P(TextRule, TellsATextFromARunOfCode) {
    auto checked = quarvel::check_text_rule(GetParam().text);
    EXPECT_EQ(checked.has_value(), GetParam().passes)
        << GetParam().text << ": " << (checked ? "passes" : checked.error().message);
}

// Near pairs hold the rule from both sides: "V2.0" passes but "h*v4.96" does not, and an empty
// field passes while "ab" is refused.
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
        RuleCase{"two_letters", "ab", false}),
    test_support::CaseName());

// A text at its place in an image: the bytes on either side tell whether it was cut.
struct PlacedCase {
    const char* name;
    // When empty, the text is preceded by the CCh filler.
    std::string before;  // the bytes before the text
    std::string text;
    // A NUL here is written std::string(1, '\0'), because a "\0" literal would convert to an empty
    // string and leave the filler after the text.
    std::string after;  // the bytes after it
    bool passes = false;
};

void PrintTo(const PlacedCase& c, std::ostream* os) {
    *os << c.name;
}

class PlacedTextRule : public testing::TestWithParam<PlacedCase> {};

TEST_P(PlacedTextRule, TellsAWholeTextFromACutOne) {
    quarvel::RomImage rom{};
    // The filler is neither a NUL nor ASCII, so a case with an empty side does not get a
    // terminator or a letter there by accident.
    std::fill(rom.begin(), rom.end(), std::uint8_t{0xCC});
    const PlacedCase& c = GetParam();
    std::string bytes = c.before + c.text + c.after;
    // Far enough from both ends of the 64 KiB image: 2000h bytes remain for the copy, which checks
    // no bounds.
    constexpr std::uint16_t start = 0xE000;
    std::copy(bytes.begin(), bytes.end(), rom.begin() + start);
    // The check gets the place of the text, not of the bytes before it: with "Cop" in front,
    // "yright 1990" is at E003h.
    auto offset = static_cast<std::uint16_t>(start + c.before.size());
    auto checked = quarvel::check_text_rule(rom, offset, c.text);
    EXPECT_EQ(checked.has_value(), c.passes)
        << c.text << ": " << (checked ? "passes" : checked.error().message);
}

// F4h is 't' with its high bit set, so "Copyrigh" before it is cut, while E8h after "COPR. IBM
// 1981" is taken for code. The literal "\x81" "cken" is split because 'c' is a hexadecimal digit
// and would join the escape.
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
        PlacedCase{"capitalised_word_after", "", "BIOS", "Parity", true}),
    test_support::CaseName());

}  // namespace
