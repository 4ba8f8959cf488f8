// QUARVEL's command-line runs: which run a command line asks for, and the refusals of
// --make-record.
#include "quarvel/cli.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/headless_rig.h"

namespace {

struct RequestCase {
    std::string name;
    std::vector<std::string> args;
    quarvel::CliMode mode = quarvel::CliMode::interactive;
    std::string error;  // part of the error; empty when the line is right
};
void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.name;
}

class CliRequest : public testing::TestWithParam<RequestCase> {};

TEST_P(CliRequest, TellsTheRunOrWhatIsWrong) {
    std::vector<const char*> argv = {"quarvel"};
    for (const std::string& arg : GetParam().args) {
        argv.push_back(arg.c_str());
    }
    host::CommandLine line = host::parse_command_line(static_cast<int>(argv.size()), argv.data(),
                                                      quarvel::cli_long_options());
    ASSERT_EQ(line.error, "");
    quarvel::CliRequest request = quarvel::cli_request(line);
    if (GetParam().error.empty()) {
        EXPECT_EQ(request.error, "");
        EXPECT_EQ(request.mode, GetParam().mode);
    } else {
        EXPECT_NE(request.error.find(GetParam().error), std::string::npos) << request.error;
    }
}

using quarvel::CliMode;
INSTANTIATE_TEST_SUITE_P(
    Lines, CliRequest,
    testing::Values(
        RequestCase{"NothingIsInteractive", {}, CliMode::interactive, ""},
        RequestCase{"OptionLettersAreInteractive", {"m", "s"}, CliMode::interactive, ""},
        RequestCase{"Identify", {"--identify", "a.bin", "b.bin"}, CliMode::identify, ""},
        RequestCase{
            "IdentifyJsonTop", {"--identify", "--json", "--top", "0"}, CliMode::identify, ""},
        RequestCase{
            "IdentifyThreads", {"--identify", "--threads=1", "a.bin"}, CliMode::identify, ""},
        RequestCase{"MakeRecord", {"--make-record", "a.bin"}, CliMode::make_record, ""},
        RequestCase{
            "MakeRecordKey", {"--make-record", "a.bin", "--key", "AB-1"}, CliMode::make_record, ""},
        RequestCase{"TopNegative", {"--identify", "--top", "-1"}, CliMode::identify, "--top"},
        RequestCase{"TopNotANumber", {"--identify", "--top", "5x"}, CliMode::identify, "--top"},
        RequestCase{"ThreadsNotANumber",
                    {"--identify", "--threads", "all"},
                    CliMode::identify,
                    "--threads"},
        RequestCase{"JsonAlone", {"--json"}, CliMode::interactive, "belong to --identify"},
        RequestCase{"KeyAlone", {"--key", "X"}, CliMode::interactive, "belongs to --make-record"},
        RequestCase{"KeyWithIdentify",
                    {"--identify", "--key", "X"},
                    CliMode::identify,
                    "belongs to --make-record"},
        RequestCase{"BothRuns",
                    {"--identify", "--make-record", "a.bin"},
                    CliMode::identify,
                    "cannot be used together"},
        RequestCase{"MakeRecordTwoImages",
                    {"--make-record", "a.bin", "b.bin"},
                    CliMode::make_record,
                    "one image"},
        RequestCase{"MakeRecordTwice",
                    {"--make-record", "a.bin", "--make-record", "b.bin"},
                    CliMode::make_record,
                    "one image"},
        RequestCase{"MakeRecordWithTop",
                    {"--make-record", "a.bin", "--top", "3"},
                    CliMode::make_record,
                    "belong to --identify"}),
    [](const testing::TestParamInfo<RequestCase>& case_info) { return case_info.param.name; });

TEST(RunMakeRecord, AnUnreadableImageIsAnErrorNamingIt) {
    test_support::TempDir dir;
    quarvel::CliOutput output = quarvel::run_make_record("missing.bin", std::nullopt);
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out, "");
    EXPECT_NE(output.err.find("missing.bin"), std::string::npos) << output.err;
}

TEST(RunMakeRecord, AnEmptyImageIsAnErrorNamingIt) {
    test_support::TempDir dir;
    dir.write("empty.bin", "");
    quarvel::CliOutput output = quarvel::run_make_record("empty.bin", std::nullopt);
    EXPECT_EQ(output.status, 2);
    EXPECT_NE(output.err.find("empty.bin: the file is empty"), std::string::npos) << output.err;
}

// An endless device is refused once the image reader's limit is passed, instead of
// growing without end; an image of any size on a disk costs its last 64 KiB.
TEST(RunMakeRecord, AnEndlessImageIsRefusedAndAHugeOneReadFromItsEnd) {
    quarvel::CliOutput endless = quarvel::run_make_record("/dev/zero", std::nullopt);
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(endless.out, "");
    EXPECT_EQ(endless.err,
              "quarvel: cannot use the ROM image /dev/zero: it goes on past 64 MiB, more than any "
              "ROM holds\n");

    test_support::TempDir dir;
    dir.write("top.bin", std::string(8192, '\x90'));
    quarvel::CliOutput small = quarvel::run_make_record("top.bin", std::string("K"));
    std::filesystem::create_directory("big");
    {
        std::ofstream out("big/top.bin", std::ios::binary);
        out.seekp(static_cast<std::streamoff>((8ull << 30) - 65536));
        out << std::string(65536 - 8192, '\xFF') << std::string(8192, '\x90');
    }
    quarvel::CliOutput huge = quarvel::run_make_record("big/top.bin", std::string("K"));
    ASSERT_EQ(huge.status, 0) << huge.err;
    // The image is larger than the segment: its range is found from the FFh bytes below.
    EXPECT_EQ(huge.out, small.out);
}

TEST(RunMakeRecord, AKeyTheDatabaseCannotCarryIsRefused) {
    test_support::TempDir dir;
    dir.write("rom.bin", std::string(8192, '\x90'));
    quarvel::CliOutput output = quarvel::run_make_record("rom.bin", std::string("A\"B"));
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out, "");
    EXPECT_NE(output.err.find("key"), std::string::npos) << output.err;
}

TEST(RunMakeRecord, TheKeyDefaultsToTheFileNameAndTheCrcToTheImagesRange) {
    test_support::TempDir dir;
    // 8 KiB at the top of the segment: the range, and the CRC, start at FE000h.
    dir.write("small-at.rom", std::string(8192, '\x90'));
    quarvel::CliOutput output = quarvel::run_make_record("small-at.rom", std::nullopt);
    ASSERT_EQ(output.status, 0) << output.err;
    EXPECT_NE(output.out.find("\",\"SMALL-AT\",\""), std::string::npos) << output.out;
    EXPECT_NE(output.out.find("\",\"FE000\",\""), std::string::npos) << output.out;
}

TEST(RunOnAllCores, RunsEveryIndexOnce) {
    for (unsigned threads : {0u, 1u, 3u, 64u}) {
        std::vector<std::atomic<int>> runs(100);
        quarvel::run_on_all_cores(
            runs.size(), [&](std::size_t i) { ++runs[i]; }, threads);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "index " << i << " with " << threads << " threads";
        }
    }
    quarvel::run_on_all_cores(0, [](std::size_t) { FAIL() << "no work to do"; });
}

}  // namespace
