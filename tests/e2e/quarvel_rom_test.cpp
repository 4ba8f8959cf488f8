// QUARVEL opens its ROM window at start-up: an image named by --rom or QUARVEL_ROM, else
// the machine's own ROM. One that cannot be read is reported on standard error, naming the
// file and the reason, before the screen comes up.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/case_name.h"
#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::shell_quote;
using test_support::TmuxSession;

class RomDir : public test_support::WorkDir {
  public:
    RomDir() : WorkDir("quarvel-rom") {
        add_shipped_data();
        add_blank_rom();
        // A file of no bytes opens and reads without an error, so it has to be told apart by its
        // size. Its case therefore expects "cannot use", where the others that name a single bad
        // file expect "cannot read".
        write("empty.bin", "");
        // 32768 bytes against the 65536 that the interleaving case expects for rom.bin: a readable
        // image that fails only as the other half of a pair.
        write("half.bin", std::string(32768, '\xFF'));
        fs::create_directory(path() / "folder.bin");
    }
    // QUARVEL with `environment` and `arguments`, its standard error into a file; the
    // pane's exit status is QUARVEL's.
    std::string command(const std::string& environment, const std::string& arguments) const {
        // The unset comes first so that variables of the user running the tests cannot choose an
        // image; `environment` then sets what the case wants for QUARVEL alone. exec puts QUARVEL
        // in the shell's place, which is what makes the pane's status its own.
        return "sh -c " +
               shell_quote("unset QUARVEL_ROM QUARVEL_ROM_ODD; QUARVEL_DATA_DIR=/nonexistent " +
                           environment + " exec " + std::string(QUARVEL_BIN) + " " + arguments +
                           " 2> stderr.txt");
    }
};

struct RomCase {
    const char* label;
    const char* environment;
    const char* arguments;
    // Looked for anywhere in the error text, so a case may leave out the leading "quarvel: " or
    // give just the part that matters.
    const char* message;
};

// Without this googletest would print the struct as raw bytes, pointers included, when a case
// fails.
void PrintTo(const RomCase& c, std::ostream* out) {
    *out << c.label;
}

class QuarvelRomFailure : public testing::TestWithParam<RomCase> {};

TEST_P(QuarvelRomFailure, IsReportedBeforeTheScreenComesUp) {
    RomDir dir;
    // Declared after the directory, so the session is destroyed before the directory it works in.
    TmuxSession session(dir.command(GetParam().environment, GetParam().arguments),
                        dir.path().string());
    // The wait also makes sure that stderr.txt is complete before it is read.
    EXPECT_EQ(session.wait_for_exit(), 2);
    std::string error = dir.read("stderr.txt");
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(error.find('\x1b'), std::string::npos) << "no terminal sequences: " << error;
    EXPECT_FALSE(session.capture().contains("Quarvel 3.2"));
}

// The cases with two faults or two sources fix an order. With QUARVEL_ROM=rom.bin, a readable
// image, a report about missing.bin can only come from the option. With three images the first two
// already differ in size, yet the third file is what must be reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuarvelRomFailure,
    testing::Values(
        RomCase{"missing_by_option", "", "--rom missing.bin",
                "quarvel: cannot read the ROM image missing.bin: No such file or directory"},
        RomCase{"missing_by_environment", "QUARVEL_ROM=gone.bin", "",
                "quarvel: cannot read the ROM image gone.bin: No such file or directory"},
        RomCase{"option_wins_over_environment", "QUARVEL_ROM=rom.bin", "--rom missing.bin",
                "cannot read the ROM image missing.bin: No such file or directory"},
        RomCase{"a_directory", "", "--rom folder.bin",
                "quarvel: cannot read the ROM image folder.bin: Is a directory"},
        RomCase{"empty", "", "--rom empty.bin",
                "quarvel: cannot use the ROM image empty.bin: the file is empty"},
        RomCase{"option_without_value", "", "--rom", "quarvel: option --rom needs a value"},
        RomCase{"halves_of_different_sizes", "", "--rom rom.bin --rom half.bin",
                "quarvel: cannot interleave rom.bin (65536 bytes) with half.bin (32768 bytes): "
                "the two halves of a pair are of the same size"},
        RomCase{"missing_odd_half", "", "--rom rom.bin --rom gone.bin",
                "quarvel: cannot read the ROM image gone.bin: No such file or directory"},
        RomCase{"a_third_image", "", "--rom rom.bin --rom half.bin --rom empty.bin",
                "not a third file empty.bin"},
        RomCase{"odd_half_without_an_even_half", "QUARVEL_ROM_ODD=half.bin", "",
                "QUARVEL_ROM_ODD names the odd half of a pair, but QUARVEL_ROM names no even "
                "half"}),
    test_support::CaseName());

// Root reads every file, so as root QUARVEL runs as the user nobody here.
TEST(QuarvelRom, AnUnreadableImageIsReported) {
    RomDir dir;
    // fs::permissions replaces the whole mode, so the owner's bits are named again. The others'
    // execute bit lets the user nobody reach locked.bin by name; without it the directory would be
    // what refuses.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_read |
                                    fs::perms::others_exec | fs::perms::others_write);
    // The temporary stream is closed at the end of this statement, before the next one takes the
    // permissions away.
    std::ofstream(dir.path() / "locked.bin", std::ios::binary) << std::string(65536, 'x');
    fs::permissions(dir.path() / "locked.bin", fs::perms::none);
    // setpriv runs the program in its own place, so the exit status is still QUARVEL's. Clearing
    // the groups keeps root's supplementary groups from granting access.
    std::string as_other_user =
        ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    TmuxSession session(
        "sh -c " + shell_quote("QUARVEL_DATA_DIR=/nonexistent exec " + as_other_user +
                               std::string(QUARVEL_BIN) + " --rom locked.bin 2> stderr.txt"),
        dir.path().string());
    EXPECT_EQ(session.wait_for_exit(), 2);
    std::string error = dir.read("stderr.txt");
    EXPECT_NE(error.find("quarvel: cannot read the ROM image locked.bin: Permission denied"),
              std::string::npos)
        << error;
}

TEST(QuarvelRom, WithoutAnImageOrTheMachinesRomTheReportSaysHowToNameOne) {
    if (fs::exists("/dev/mem")) {
        GTEST_SKIP() << "this machine has /dev/mem, so its own ROM may be readable";
    }
    RomDir dir;
    TmuxSession session(dir.command("", ""), dir.path().string());
    EXPECT_EQ(session.wait_for_exit(), 2);
    std::string error = dir.read("stderr.txt");
    EXPECT_NE(error.find("quarvel: cannot read this machine's ROM (/dev/mem: No such file or "
                         "directory)"),
              std::string::npos)
        << error;
    EXPECT_NE(error.find("name a ROM image with --rom FILE or the environment variable "
                         "QUARVEL_ROM"),
              std::string::npos)
        << error;
}

TEST(QuarvelRom, AnImageNamedByTheEnvironmentIsUsed) {
    RomDir dir;
    TmuxSession session(dir.command("QUARVEL_ROM=rom.bin", ""), dir.path().string());
    // An assertion, since without the menu the Esc below would have nothing to close; the error
    // file then holds the reason.
    ASSERT_TRUE(session.wait_for_text(" Main Menu ")) << dir.read("stderr.txt");
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

}  // namespace
