// The host's command line: the ROM image, or the two halves of an interleaved pair, named
// by option or environment.
#include "host/options.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace {

struct RomCase {
    const char* name;
    std::vector<std::string> args;
    const char* environment;      // QUARVEL_ROM, or nullptr for unset
    const char* rom_image;        // nullptr: the command line is refused
    const char* odd_environment;  // QUARVEL_ROM_ODD, or nullptr for unset
    const char* odd_image;        // the odd half named; with rom_image nullptr, part of the error
};

// Sets an environment variable for one test and puts it back afterwards.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* saved = std::getenv(name)) {
            saved_ = saved;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

class RomOption : public testing::TestWithParam<RomCase> {
  private:
    ScopedVariable rom_{"QUARVEL_ROM", GetParam().environment};
    ScopedVariable odd_rom_{"QUARVEL_ROM_ODD", GetParam().odd_environment};
};

TEST_P(RomOption, OptionThenEnvironmentThenTheMachine) {
    const RomCase& c = GetParam();
    std::vector<const char*> argv = {"quarvel"};
    for (const std::string& arg : c.args) {
        argv.push_back(arg.c_str());
    }
    host::CommandLine line = host::parse_command_line(static_cast<int>(argv.size()), argv.data());
    if (c.rom_image == nullptr) {
        EXPECT_NE(line.error.find(c.odd_image != nullptr ? c.odd_image : "--rom"),
                  std::string::npos)
            << line.error;
        return;
    }
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.settings.rom_image, c.rom_image);
    EXPECT_EQ(line.settings.rom_odd_image, c.odd_image != nullptr ? c.odd_image : "");
}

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

}  // namespace
