// The host's command line: the ROM image, or the two halves of an interleaved pair, named
// by option or environment; the short options; and what a program that takes no such
// words says about a word it does not understand, and where it stood.
#include "host/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/command_line.h"
#include "support/scoped_environment.h"

namespace {

// The row is both input and expectation. A null rom_image picks the refused path, and there
// odd_image changes its meaning from a file name to a piece of the error text.
struct RomCase {
    const char* name;
    std::vector<std::string> args;
    const char* environment;      // QUARVEL_ROM, or nullptr for unset
    const char* rom_image;        // nullptr: the command line is refused
    const char* odd_environment;  // QUARVEL_ROM_ODD, or nullptr for unset
    const char* odd_image;        // the odd half named; with rom_image nullptr, part of the error
};

// gtest sets the parameter before it builds the fixture, so the members can use GetParam(). They
// exist before the test body runs, and so the environment is in place when the words are parsed.
class RomOption : public testing::TestWithParam<RomCase> {
  private:
    test_support::ScopedEnvironment rom_{"QUARVEL_ROM", GetParam().environment};
    test_support::ScopedEnvironment odd_rom_{"QUARVEL_ROM_ODD", GetParam().odd_environment};
};

TEST_P(RomOption, OptionThenEnvironmentThenTheMachine) {
    const RomCase& c = GetParam();
    host::CommandLine line = test_support::parse_words(c.args);
    // A refused line is judged by its error alone. With no piece of text given, the error must at
    // least name --rom, as for an empty or missing value.
    if (c.rom_image == nullptr) {
        EXPECT_NE(line.error.find(c.odd_image != nullptr ? c.odd_image : "--rom"),
                  std::string::npos)
            << line.error;
        // The settings of a refused command line are not looked at, so nothing here promises what
        // they hold.
        return;
    }
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.settings.rom_image, c.rom_image);
    // Without an expected odd half the setting must be empty. This catches an odd half that slips
    // in from somewhere else.
    EXPECT_EQ(line.settings.rom_odd_image, c.odd_image != nullptr ? c.odd_image : "");
}

// The command line replaces the environment as a whole and not half by half: with even.bin and
// odd.bin in the environment, a single --rom dump.bin leaves the odd image empty. An empty --rom
// is an error even when QUARVEL_ROM is set, so it does not fall back to env.bin.
INSTANTIATE_TEST_SUITE_P(
    Cases, RomOption,
    testing::Values(
        RomCase{"NothingNamedIsTheMachine", {}, nullptr, "", nullptr, nullptr},
        RomCase{"Environment", {}, "env.bin", "env.bin", nullptr, nullptr},
        RomCase{"Option", {"--rom", "dump.bin"}, nullptr, "dump.bin", nullptr, nullptr},
        RomCase{"OptionWithEqualsSign", {"--rom=dump.bin"}, nullptr, "dump.bin", nullptr, nullptr},
        RomCase{"OptionWinsOverTheEnvironment",
                {"--rom", "dump.bin"},
                "env.bin",
                "dump.bin",
                nullptr,
                nullptr},
        RomCase{"EmptyOptionIsRefused", {"--rom", ""}, "env.bin", nullptr, nullptr, nullptr},
        RomCase{"EmptyOptionAfterEqualsIsRefused", {"--rom="}, nullptr, nullptr, nullptr, nullptr},
        RomCase{"MissingValueIsRefused", {"--rom"}, nullptr, nullptr, nullptr, nullptr},
        RomCase{"TwiceIsAPair",
                {"--rom", "even.bin", "--rom=odd.bin"},
                nullptr,
                "even.bin",
                nullptr,
                "odd.bin"},
        RomCase{"PairInTheEnvironment", {}, "even.bin", "even.bin", "odd.bin", "odd.bin"},
        RomCase{"OneOptionWinsOverAPairInTheEnvironment",
                {"--rom", "dump.bin"},
                "even.bin",
                "dump.bin",
                "odd.bin",
                ""},
        RomCase{"APairWinsOverAPairInTheEnvironment",
                {"--rom", "e2.bin", "--rom", "o2.bin"},
                "even.bin",
                "e2.bin",
                "odd.bin",
                "o2.bin"},
        RomCase{"AThirdFileIsRefused",
                {"--rom", "even.bin", "--rom", "odd.bin", "--rom", "third.bin"},
                nullptr,
                nullptr,
                nullptr,
                "not a third file third.bin"},
        RomCase{"AnOddHalfWithoutItsEvenHalfIsRefused",
                {},
                nullptr,
                nullptr,
                "odd.bin",
                "QUARVEL_ROM_ODD names the odd half of a pair, but QUARVEL_ROM names no even"}),
    test_support::CaseName());

// An empty error means that the words are accepted. Otherwise the error must match in full, place
// included.
struct RuleCase {
    const char* name;
    std::vector<std::string> args;
    bool rom = false;  // the program takes --rom
    const char* error;
};

class CommandLineRule : public testing::TestWithParam<RuleCase> {};

TEST_P(CommandLineRule, NamesWhatAndWhere) {
    // Apart from --rom and the two long options set here, the rules keep their defaults, under
    // which a loose word is an error and not an operand.
    host::CommandLineRules rules;
    rules.rom = GetParam().rom;
    // The flag says whether the option takes a value. So "--key K1" uses up two words, while in
    // "--json extra" the second word is left over and refused.
    rules.long_options = {{"key", true}, {"json", false}};
    host::CommandLine line = test_support::parse_words(GetParam().args, rules);
    EXPECT_EQ(line.error, GetParam().error);
    // This holds for the refused rows too: the word complained about must not also turn up as an
    // operand.
    EXPECT_TRUE(line.operands.empty());
}

// Places count from 1 and count each word, values and "--" included: in "--json --key K1 extra"
// the last word is argument 4. The words "after --key K1" are added only when the word before was
// the value of an option. A missing value is reported at the option itself, so "--json --key"
// names argument 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineRule,
    testing::Values(
        RuleCase{"Nothing", {}, false, ""},
        RuleCase{"ShortAndLongHelpAndVersion", {"-h", "--help", "-V", "--version"}, false, ""},
        RuleCase{"AWord", {"foo"}, false, "unexpected argument \"foo\" (argument 1)"},
        RuleCase{"AWordAfterAValue",
                 {"--json", "--key", "K1", "extra"},
                 false,
                 "unexpected argument \"extra\" after --key K1 (argument 4)"},
        RuleCase{"AWordAfterAnOptionWithoutValue",
                 {"--json", "extra"},
                 false,
                 "unexpected argument \"extra\" (argument 2)"},
        RuleCase{"AWordAfterTheRomImage",
                 {"--rom", "a.bin", "extra.bin"},
                 true,
                 "unexpected argument \"extra.bin\" after --rom a.bin (argument 3)"},
        RuleCase{
            "AWordAfterDashDash", {"--", "-h"}, false, "unexpected argument \"-h\" (argument 2)"},
        RuleCase{"UnknownLong", {"-h", "--bogus"}, false, "unknown option --bogus (argument 2)"},
        RuleCase{"UnknownShort", {"-x"}, false, "unknown option -x (argument 1)"},
        RuleCase{
            "AHostOptionNotTaken", {"--rom", "a.bin"}, false, "unknown option --rom (argument 1)"},
        RuleCase{
            "ThePrinterNotTaken", {"--printer=x"}, true, "unknown option --printer (argument 1)"},
        RuleCase{
            "AValueMissing", {"--json", "--key"}, false, "option --key needs a value (argument 2)"},
        RuleCase{
            "AValueNotTaken", {"--json=yes"}, false, "option --json takes no value (argument 1)"},
        // An option given twice is refused where it comes again; -h and -V are not.
        RuleCase{"AnOptionTwice",
                 {"--key", "A", "--json", "--key=B"},
                 false,
                 "option --key is given twice (argument 4)"},
        RuleCase{"AFlagTwice",
                 {"--json", "-h", "--json"},
                 false,
                 "option --json is given twice (argument 3)"},
        // The first fault is the one named.
        RuleCase{"TheFirstFault",
                 {"foo", "--bogus"},
                 false,
                 "unexpected argument \"foo\" (argument 1)"}),
    test_support::CaseName());

// Each letter is parsed on a line of its own, so that -h can be seen to leave the version flag
// alone.
TEST(CommandLine, ShortOptionsSetHelpAndVersion) {
    host::CommandLine help = test_support::parse_words({"-h"}, host::CommandLineRules{});
    EXPECT_TRUE(help.help);
    EXPECT_FALSE(help.version);
    host::CommandLine version = test_support::parse_words({"-V"}, host::CommandLineRules{});
    EXPECT_TRUE(version.version);
    EXPECT_EQ(version.error, "");
}

// QUARVEL's rules keep its words, with where they stood; "-m" is a word of its own.
TEST(CommandLine, OperandsKeepTheirPlaces) {
    // The words stand at 1 to 5. The option --rom takes a.bin, which leaves "-m" at 1, "s" at 4
    // and "b.bin" at 5 as operands.
    host::CommandLine line = test_support::parse_words({"-m", "--rom", "a.bin", "s", "b.bin"});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.operands, (std::vector<std::string>{"-m", "s", "b.bin"}));
    // The places are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(line.operand_places.size(), 3u);
    EXPECT_EQ(host::describe_place(line.operand_places[0]), "(argument 1)");
    // Only the word straight after an option's value is described by that option. "b.bin" follows
    // the operand "s" and so gets its number alone.
    EXPECT_EQ(host::describe_place(line.operand_places[1]), "after --rom a.bin (argument 4)");
    EXPECT_EQ(host::describe_place(line.operand_places[2]), "(argument 5)");
    // This counts how often --rom was given, not the words it used up.
    EXPECT_EQ(line.rom_options, 1);
}

// A program reads the environment only for the options it takes.
TEST(CommandLine, TheEnvironmentOfAnOptionNotTakenIsNotRead) {
    // The variable is set before the parse, so an empty rom_image shows that it was passed over
    // and not that it was missing.
    test_support::ScopedEnvironment rom("QUARVEL_ROM", "env.bin");
    host::CommandLine line = test_support::parse_words({}, host::CommandLineRules{});
    EXPECT_EQ(line.settings.rom_image, "");
}

TEST(CommandLine, TheUsageErrorLine) {
    // The program's name is used twice, before the message and in the hint, and the message goes
    // in unchanged.
    EXPECT_EQ(host::usage_error_line("talvor", "unexpected argument \"foo\" (argument 1)"),
              "talvor: unexpected argument \"foo\" (argument 1); try 'talvor --help'");
}

}  // namespace
