// The command lines of the four programs: -h and -V everywhere, one line and exit status
// 2 for anything a program does not understand, QUARVEL's word that names a ROM image, and
// standard output that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/case_name.h"
#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::shell_quote;
using test_support::TmuxSession;

struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs `program` with `args` (a shell word list) in `dir`, without a terminal and without
// an installed data directory to fall back on.
ProgramRun run_in(const test_support::WorkDir& dir, const std::string& program,
                  const std::string& args) {
    std::string status = test_support::run_and_read(
        "cd " + shell_quote(dir.path().string()) + " && QUARVEL_DATA_DIR=/nonexistent " +
        shell_quote(program) + " " + args + " > out.txt 2> err.txt < /dev/null; echo $?");
    ProgramRun run;
    run.status = std::stoi(status);
    run.out = dir.read("out.txt");
    run.err = dir.read("err.txt");
    fs::remove(dir.path() / "out.txt");
    fs::remove(dir.path() / "err.txt");
    return run;
}

class ArgumentsDir : public test_support::WorkDir {
  public:
    ArgumentsDir() : WorkDir("arguments") {
        add_shipped_data();
        fs::copy_file(fs::path(PROJECT_DATA_DIR) / "quarvel.dba", path() / "QUARVEL.DBA",
                      fs::copy_options::overwrite_existing);
        add_blank_rom();
        fs::copy_file(DEMO_ROM, path() / "a.bin");
        fs::copy_file(DEMO_ROM, path() / "extra.bin");
    }
};

struct Program {
    const char* name;
    const char* path;
    const char* version;
};

const Program programs[] = {{"quarvel", QUARVEL_BIN, "quarvel 3.2\n"},
                            {"korvath", KORVATH_BIN, "korvath 1.28\n"},
                            {"talvor", TALVOR_BIN, "talvor 3.2\n"},
                            {"rom_capt", ROM_CAPT_BIN, "rom_capt 3.2\n"}};

// `quarvel -h` and `quarvel -V` gave the /dev/mem message; every program now answers both
// short options as it answers --help and --version, and does nothing else.
TEST(Arguments, ShortHelpAndVersionWorkInEveryProgram) {
    ArgumentsDir dir;
    std::vector<std::string> before = dir.file_names();
    for (const Program& program : programs) {
        for (const char* help : {"-h", "--help"}) {
            ProgramRun run = run_in(dir, program.path, help);
            EXPECT_EQ(run.status, 0) << program.name << " " << help << ": " << run.err;
            EXPECT_EQ(run.out.rfind("Usage: " + std::string(program.name), 0), 0u)
                << program.name << " " << help << ": " << run.out;
            EXPECT_NE(run.out.find("-h, --help"), std::string::npos) << program.name;
            EXPECT_NE(run.out.find("-V, --version"), std::string::npos) << program.name;
            EXPECT_EQ(run.err, "") << program.name << " " << help;
        }
        for (const char* version : {"-V", "--version"}) {
            ProgramRun run = run_in(dir, program.path, version);
            EXPECT_EQ(run.status, 0) << program.name << " " << version;
            EXPECT_EQ(run.out, program.version) << program.name << " " << version;
            EXPECT_EQ(run.err, "") << program.name << " " << version;
        }
    }
    EXPECT_EQ(dir.file_names(), before) << "help and version convert or capture nothing";
}

struct RefusalCase {
    const char* what;
    const char* program;
    const char* args;
    const char* message;  // standard error, without "; try '... --help'" and the line end
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
    *out << c.what;
}

class ArgumentsRefused : public testing::TestWithParam<RefusalCase> {};

// What a program does not understand gets one line that says what and where, with
// "try --help", and exit status 2; nothing runs, nothing is converted.
TEST_P(ArgumentsRefused, WithOneLineAndStatusTwo) {
    const RefusalCase& c = GetParam();
    ArgumentsDir dir;
    std::vector<std::string> before = dir.file_names();
    const Program* program = nullptr;
    for (const Program& p : programs) {
        if (std::string(p.name) == c.program) {
            program = &p;
        }
    }
    ASSERT_NE(program, nullptr);
    ProgramRun run = run_in(dir, program->path, c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              std::string(c.program) + ": " + c.message + "; try '" + c.program + " --help'\n");
    EXPECT_EQ(dir.file_names(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentsRefused,
    testing::Values(
        // `quarvel --rom a.bin extra.bin` dropped extra.bin.
        RefusalCase{"quarvel_rom_then_a_stray_image", "quarvel", "--rom a.bin extra.bin",
                    "unexpected argument \"extra.bin\" after --rom a.bin (argument 3): the ROM "
                    "image is named already"},
        RefusalCase{"quarvel_rom_then_a_stray_word", "quarvel", "--rom a.bin extra",
                    "unexpected argument \"extra\" after --rom a.bin (argument 3): no such "
                    "file, nor the option letters m and s"},
        RefusalCase{"quarvel_printer_then_a_stray_word", "quarvel", "m --printer out.prn listing",
                    "unexpected argument \"listing\" after "
                    "--printer out.prn (argument 4): no such file, nor the option letters m "
                    "and s"},
        RefusalCase{"quarvel_two_images", "quarvel", "a.bin extra.bin",
                    "unexpected argument \"extra.bin\" (argument 2): the ROM image is named "
                    "already"},
        // `quarvel bios.bin` with no such file stopped with the /dev/mem message.
        RefusalCase{"quarvel_a_missing_image", "quarvel", "bios.bin",
                    "unexpected argument \"bios.bin\" (argument 1): no such file, nor the "
                    "option letters m and s"},
        // A wrong option printed the whole usage text.
        RefusalCase{"quarvel_unknown_long_option", "quarvel", "m --bogus",
                    "unknown option --bogus (argument 2)"},
        RefusalCase{"quarvel_unknown_short_option", "quarvel", "-x",
                    "unknown option -x (argument 1)"},
        RefusalCase{"quarvel_option_without_its_value", "quarvel", "--rom",
                    "option --rom needs a value (argument 1)"},
        RefusalCase{"quarvel_make_record_with_a_second_image", "quarvel",
                    "--make-record a.bin extra.bin",
                    "--make-record takes one image, not also \"extra.bin\""},
        // Options given twice were taken silently, the last one winning.
        RefusalCase{"quarvel_printer_twice", "quarvel", "--printer a.prn --printer b.prn",
                    "option --printer is given twice (argument 3)"},
        RefusalCase{"quarvel_json_twice", "quarvel", "--identify --json --json a.bin",
                    "option --json is given twice (argument 3)"},
        // Wrong values name their option, their place and what it takes.
        RefusalCase{"quarvel_empty_key", "quarvel", "--make-record a.bin --key ''",
                    "option --key: the key is empty (argument 3)"},
        RefusalCase{"quarvel_top_not_a_number", "quarvel", "--identify --top many a.bin",
                    "--top needs a whole number from 0 to 2147483647, not \"many\" (argument 2)"},
        RefusalCase{"quarvel_a_directory", "quarvel", "/tmp",
                    "unexpected argument \"/tmp\" (argument 1): is a directory, not a ROM image"},
        // `talvor foo` and `talvor --bogus` converted and exited 0.
        RefusalCase{"talvor_a_word", "talvor", "foo", "unexpected argument \"foo\" (argument 1)"},
        RefusalCase{"talvor_unknown_option", "talvor", "--bogus",
                    "unknown option --bogus (argument 1)"},
        RefusalCase{"talvor_a_host_option", "talvor", "--rom a.bin",
                    "unknown option --rom (argument 1)"},
        // `korvath foo` ran.
        RefusalCase{"korvath_a_word", "korvath", "foo", "unexpected argument \"foo\" (argument 1)"},
        RefusalCase{"korvath_unknown_short_option", "korvath", "-v",
                    "unknown option -v (argument 1)"},
        RefusalCase{"rom_capt_rom_then_a_stray_word", "rom_capt", "--rom a.bin extra.bin",
                    "unexpected argument \"extra.bin\" after --rom a.bin (argument 3)"},
        RefusalCase{"rom_capt_printer", "rom_capt", "--printer out.prn",
                    "unknown option --printer (argument 1)"}),
    test_support::CaseName());

struct LostOutputCase {
    const char* what;
    const char* program;
    const char* args;
    int status;                // a failure status: what was to be said is lost
    const char* file_written;  // a file the run still makes whole, or nullptr
};

void PrintTo(const LostOutputCase& c, std::ostream* out) {
    *out << c.what;
}

class OutputLost : public testing::TestWithParam<LostOutputCase> {};

// Standard output on a full device (/dev/full takes no byte): the program says on standard
// error that the write failed and ends with a failure status, never with 0 and the output
// silently gone.
TEST_P(OutputLost, IsSaidOnStandardErrorWithAFailureStatus) {
    const LostOutputCase& c = GetParam();
    ArgumentsDir dir;
    std::string program_path;
    for (const Program& p : programs) {
        if (std::string(p.name) == c.program) {
            program_path = p.path;
        }
    }
    ASSERT_FALSE(program_path.empty());
    std::string status = test_support::run_and_read(
        "cd " + shell_quote(dir.path().string()) + " && QUARVEL_DATA_DIR=/nonexistent " +
        shell_quote(program_path) + " " + c.args + " > /dev/full 2> err.txt < /dev/null; echo $?");
    EXPECT_EQ(std::stoi(status), c.status);
    EXPECT_EQ(dir.read("err.txt"),
              std::string(c.program) + ": standard output: No space left on device\n");
    if (c.file_written != nullptr) {
        EXPECT_TRUE(fs::is_regular_file(dir.path() / c.file_written)) << c.file_written;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputLost,
    testing::Values(
        LostOutputCase{"quarvel_make_record", "quarvel", "--make-record a.bin", 2, nullptr},
        LostOutputCase{"quarvel_identify", "quarvel", "--identify a.bin", 2, nullptr},
        LostOutputCase{"quarvel_identify_json", "quarvel", "--identify --json a.bin", 2, nullptr},
        LostOutputCase{"quarvel_help", "quarvel", "-h", 2, nullptr},
        LostOutputCase{"quarvel_version", "quarvel", "-V", 2, nullptr},
        LostOutputCase{"korvath_help", "korvath", "--help", 2, nullptr},
        LostOutputCase{"korvath_version", "korvath", "-V", 2, nullptr},
        LostOutputCase{"talvor_help", "talvor", "-h", 2, nullptr},
        LostOutputCase{"talvor_version", "talvor", "--version", 2, nullptr},
        LostOutputCase{"talvor_conversion", "talvor", "", 1, "QUARVELS.TXT"},
        LostOutputCase{"rom_capt_help", "rom_capt", "--help", 2, nullptr},
        LostOutputCase{"rom_capt_capture", "rom_capt", "--rom a.bin", 1, "ALL_64K.ROM"}),
    test_support::CaseName());

using test_support::menu_is_up;

// `quarvel FILE`: a word that names an existing file is the ROM image, as --rom FILE is,
// and is not read for the letters m and s ("mybios.bin" holds an m and an s: the colours
// stay those of a colour screen). The quick scan then finds the image's record.
TEST(Arguments, QuarvelFileRunsOnThatImage) {
    ArgumentsDir dir;
    dir.add_demo_database();  // the demo image's record
    fs::copy_file(DEMO_ROM, dir.path() / "mybios.bin");
    TmuxSession session(
        "sh -c " + shell_quote("QUARVEL_DATA_DIR=/nonexistent QUARVEL_ROM= " +
                               std::string(QUARVEL_BIN) + " mybios.bin 2> stderr.txt"),
        dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up)) << dir.read("stderr.txt");
    test_support::AttributeGrid cells = session.capture_attributes();
    EXPECT_EQ(cells.at(0, 0), 0x17);
    session.send_keys({"Q"});
    ASSERT_TRUE(session.wait_for_text("Quarvel demonstration AT")) << session.capture().row(1);
    session.send_escape();
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0) << dir.read("stderr.txt");
}

// The option letters still work beside the image's word, in the DOS forms.
TEST(Arguments, QuarvelOptionLettersBesideAnImage) {
    ArgumentsDir dir;
    TmuxSession session(
        "sh -c " + shell_quote("QUARVEL_DATA_DIR=/nonexistent " + std::string(QUARVEL_BIN) +
                               " /M rom.bin -s 2> stderr.txt"),
        dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up)) << dir.read("stderr.txt");
    EXPECT_EQ(session.capture_attributes().at(0, 0), 0x07);
    session.send_keys({"Q"});
    ASSERT_TRUE(session.wait_for_text("Press Y to participate"));  // the blank image
    session.send_keys({"n"});
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0) << dir.read("stderr.txt");
}

}  // namespace
