// The host's command line: the ROM image named by option or environment.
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
    const char* environment;  // QUARVEL_ROM, or nullptr for unset
    const char* rom_image;    // nullptr: the command line is refused
};

class RomOption : public testing::TestWithParam<RomCase> {
  protected:
    void SetUp() override {
        if (const char* saved = std::getenv("QUARVEL_ROM")) {
            saved_ = saved;
        }
        if (GetParam().environment != nullptr) {
            setenv("QUARVEL_ROM", GetParam().environment, 1);
        } else {
            unsetenv("QUARVEL_ROM");
        }
    }
    void TearDown() override {
        if (saved_) {
            setenv("QUARVEL_ROM", saved_->c_str(), 1);
        } else {
            unsetenv("QUARVEL_ROM");
        }
    }

  private:
    std::optional<std::string> saved_;
};

TEST_P(RomOption, OptionThenEnvironmentThenTheMachine) {
    const RomCase& c = GetParam();
    std::vector<const char*> argv = {"quarvel"};
    for (const std::string& arg : c.args) {
        argv.push_back(arg.c_str());
    }
    host::CommandLine line = host::parse_command_line(static_cast<int>(argv.size()), argv.data());
    if (c.rom_image == nullptr) {
        EXPECT_NE(line.error.find("--rom"), std::string::npos) << line.error;
        return;
    }
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.settings.rom_image, c.rom_image);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RomOption,
    testing::Values(
        RomCase{"NothingNamedIsTheMachine", {}, nullptr, ""},
        RomCase{"Environment", {}, "env.bin", "env.bin"},
        RomCase{"Option", {"--rom", "dump.bin"}, nullptr, "dump.bin"},
        RomCase{"OptionWithEqualsSign", {"--rom=dump.bin"}, nullptr, "dump.bin"},
        RomCase{"OptionWinsOverTheEnvironment", {"--rom", "dump.bin"}, "env.bin", "dump.bin"},
        RomCase{"EmptyOptionIsRefused", {"--rom", ""}, "env.bin", nullptr},
        RomCase{"EmptyOptionAfterEqualsIsRefused", {"--rom="}, nullptr, nullptr},
        RomCase{"MissingValueIsRefused", {"--rom"}, nullptr, nullptr}),
    test_support::CaseName());

}  // namespace
