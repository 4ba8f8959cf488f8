// QUARVEL's ROM capture in a real terminal: menu item 5 and the invitation's Y run the
// capture program found beside QUARVEL (a stand-in told what to do, or the real one), ask
// for the name and the details, and leave the submission file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::Screen;
using test_support::shell_quote;
using test_support::TmuxSession;

// A 128 KiB image in which every byte tells its position; QUARVEL uses its last 64 KiB.
std::string flash_image() {
    std::string image(131072, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>((i ^ (i >> 8) ^ (i >> 16)) & 0xFF);
    }
    return image;
}

std::string details(const std::string& name, const std::string& manufacturer,
                    const std::string& boot, const std::string& comments) {
    return "\xFEName\xFE" + name + "\xFEManu\xFE" + manufacturer +
           "\xFE"
           "Boot\xFE" +
           boot +
           "\xFE"
           "Comm\xFE" +
           comments;
}

enum class CaptureProgram { stand_in, real };

// A working directory with the data files and a ROM image, and a copy of QUARVEL in bin/
// with a capture program beside it, where QUARVEL looks for ROM_CAPT first.
class CaptureDir : public test_support::WorkDir {
  public:
    explicit CaptureDir(CaptureProgram program) : WorkDir("quarvel-capture") {
        add_shipped_data();
        fs::create_directory(path() / "bin");
        fs::copy_file(QUARVEL_BIN, path() / "bin" / "quarvel");
        fs::copy_file(program == CaptureProgram::real ? ROM_CAPT_BIN : CAPTURE_STAND_IN_BIN,
                      path() / "bin" / "rom_capt");
        image_ = flash_image();
        write("rom.bin", image_);
    }

    bool exists(const std::string& name) const { return fs::exists(path() / name); }
    // The ROM window QUARVEL and the capture program see.
    std::string window() const { return image_.substr(image_.size() - 65536); }
    std::string command(const std::string& capture_mode = "write",
                        const std::string& rom_options = "--rom rom.bin") const {
        return "sh -c " +
               shell_quote("QUARVEL_DATA_DIR=/nonexistent QUARVEL_TEST_CAPTURE=" + capture_mode +
                           " exec bin/quarvel " + rom_options + " 2> stderr.txt");
    }
    // The image as the two EPROM halves of an interleaved pair, even.bin and odd.bin.
    void add_pair_halves() const {
        std::string halves[2];
        for (std::size_t i = 0; i < image_.size(); ++i) {
            halves[i % 2].push_back(image_[i]);
        }
        write("even.bin", halves[0]);
        write("odd.bin", halves[1]);
    }

  private:
    std::string image_;
};

using test_support::menu_is_up;

int occurrences(const Screen& screen, const std::string& text) {
    int count = 0;
    for (const std::string& row : screen.rows) {
        if (row.find(text) != std::string::npos) {
            ++count;
        }
    }
    return count;
}

const char* const name_question = "Please enter a file name for this BIOS (ie. ITT_217";

// Types one answer when its question is on the screen.
void answer(TmuxSession& session, const std::string& question, const std::string& text) {
    ASSERT_TRUE(session.wait_for_text(question)) << question;
    if (!text.empty()) {
        session.send_text(text);
    }
    session.send_keys({"Enter"});
}

// Leaves the main menu and expects a clean end.
void leave(TmuxSession& session, const CaptureDir& dir) {
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0) << dir.read("stderr.txt");
}

TEST(QuarvelCapture, MenuItemFiveWritesTheImageAndTheDetails) {
    CaptureDir dir(CaptureProgram::stand_in);
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"C"});
    ASSERT_TRUE(session.wait_for_text(name_question));
    Screen first = session.capture();
    EXPECT_EQ(
        occurrences(first, "Thank You, we appreciate your participation in our Quarvel Project"),
        1);
    EXPECT_EQ(first.row(24).find_first_not_of(' '), std::string::npos)
        << "the status line is blank: " << first.row(24);

    // Refused names: the question comes again below, the thank-you stays single.
    session.send_text("217ITT");
    session.send_keys({"Enter"});
    ASSERT_TRUE(
        session.wait_until([](const Screen& s) { return occurrences(s, name_question) == 2; }));
    session.send_text("ALL_64K");
    session.send_keys({"Enter"});
    ASSERT_TRUE(
        session.wait_until([](const Screen& s) { return occurrences(s, name_question) == 3; }));
    EXPECT_EQ(occurrences(session.capture(), "Thank You, we appreciate"), 1);

    answer(session, "The Name must start with a letter", "ITT_217");
    answer(session, "Please enter Your Name so we may give you credit", "Ann Example");
    answer(session, "Please enter the Name of the Manufacturer of your PC", "ITT");
    answer(session, "Please enter the message (if any) displayed when you boot your PC",
           "ITT XTRA BIOS v2.17");
    answer(session, "Please enter any comments that may help us identify your BIOS/PC",
           "bought in 1985");
    leave(session, dir);

    EXPECT_EQ(
        dir.read("ITT_217.rom"),
        dir.window() + details("Ann Example", "ITT", "ITT XTRA BIOS v2.17", "bought in 1985"));
    EXPECT_FALSE(dir.exists("ALL_64K.ROM"));
    EXPECT_EQ(dir.read("capture_runs.log"), "write " + (dir.path() / "rom.bin").string() + "\n");
}

// Ctrl+D on an empty answer ends it as the PC's Ctrl+Z does: an empty answer, and for the
// name a question asked again. After text it is ignored.
TEST(QuarvelCapture, CtrlDEndsAnEmptyAnswer) {
    CaptureDir dir(CaptureProgram::stand_in);
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"C"});
    ASSERT_TRUE(session.wait_for_text(name_question));
    session.send_keys({"C-d"});
    ASSERT_TRUE(
        session.wait_until([](const Screen& s) { return occurrences(s, name_question) == 2; }));
    answer(session, "The Name must start with a letter", "ITT_217");
    ASSERT_TRUE(session.wait_for_text("Please enter Your Name so we may give you credit"));
    session.send_keys({"C-d"});
    ASSERT_TRUE(session.wait_for_text("Please enter the Name of the Manufacturer of your PC"));
    session.send_text("IT");
    session.send_keys({"C-d"});
    session.send_text("T");
    session.send_keys({"Enter"});
    ASSERT_TRUE(
        session.wait_for_text("Please enter the message (if any) displayed when you boot your PC"));
    session.send_keys({"C-d"});
    ASSERT_TRUE(
        session.wait_for_text("Please enter any comments that may help us identify your BIOS/PC"));
    session.send_keys({"C-d"});
    leave(session, dir);
    EXPECT_EQ(dir.read("ITT_217.rom"), dir.window() + details("", "ITT", "", ""));
}

TEST(QuarvelCapture, TheRealCaptureProgramWritesTheWindowOfTheImage) {
    CaptureDir dir(CaptureProgram::real);
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"C"});
    answer(session, name_question, "_X1");
    for (const char* question : {"credit for reporting", "Manufacturer of your PC",
                                 "displayed when you boot", "help us identify"}) {
        answer(session, question, "");
    }
    leave(session, dir);
    // What the capture program prints stays off the terminal: nothing of it stands on the
    // screen after QUARVEL has ended.
    Screen after = session.transcript();
    EXPECT_FALSE(after.contains("rom_capt")) << "the capture program's message outlived it";
    EXPECT_FALSE(after.contains("ALL_64K.ROM"));
    // Four empty answers: the 24 tag bytes after the image.
    EXPECT_EQ(dir.read("_X1.rom"), dir.window() + details("", "", "", ""));
    EXPECT_EQ(dir.file_names(),
              (std::vector<std::string>{"_X1.rom", "bin", "quarvel.dba", "quarvel1.scr",
                                        "quarvel2.scr", "rom.bin", "stderr.txt"}));
}

// The real capture program cannot write ALL_64K.ROM (a directory stands there): its reason
// is on QUARVEL's status line while the failure texts wait, and nowhere after.
TEST(QuarvelCapture, TheRealCaptureProgramsReasonIsOnTheStatusLine) {
    CaptureDir dir(CaptureProgram::real);
    fs::create_directory(dir.path() / "ALL_64K.ROM");
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"C"});
    ASSERT_TRUE(session.wait_for_text("Press Space to continue."));
    EXPECT_EQ(session.capture().row(24).rfind("rom_capt: ALL_64K.ROM not written: ", 0), 0u)
        << session.capture().row(24);
    session.send_keys({"Space"});
    leave(session, dir);
    EXPECT_FALSE(session.transcript().contains("rom_capt"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "ALL_64K.ROM"));
}

// QUARVEL reads the pair, and hands both halves on, so the capture program writes the
// window of the image the pair makes.
TEST(QuarvelCapture, ThePairQuarvelReadsIsThePairTheCaptureProgramReads) {
    CaptureDir dir(CaptureProgram::real);
    dir.add_pair_halves();
    TmuxSession session(dir.command("write", "--rom even.bin --rom odd.bin"), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up)) << dir.read("stderr.txt");
    session.send_keys({"C"});
    answer(session, name_question, "PAIR");
    for (const char* question : {"credit for reporting", "Manufacturer of your PC",
                                 "displayed when you boot", "help us identify"}) {
        answer(session, question, "");
    }
    leave(session, dir);
    EXPECT_EQ(dir.read("PAIR.rom"), dir.window() + details("", "", "", ""));
}

struct FailureCase {
    const char* label;
    const char* mode;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.label;
}

class QuarvelCaptureFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(QuarvelCaptureFailure, ShowsTheFailureTextsAndGoesBackOnAnyKey) {
    CaptureDir dir(CaptureProgram::stand_in);
    TmuxSession session(dir.command(GetParam().mode), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"C"});
    ASSERT_TRUE(session.wait_for_text("Press Space to continue."));
    Screen shown = session.capture();
    // Inside the frame: a blank line, the two lines, a blank line, the prompt.
    EXPECT_NE(
        shown.row(2).find(" Unable to capture information from your BIOS, please check diskette."),
        std::string::npos)
        << shown.row(2);
    EXPECT_NE(
        shown.row(3).find(" The most probable cause is insufficent room to write 65536 bytes."),
        std::string::npos)
        << shown.row(3);
    EXPECT_NE(shown.row(5).find(" Press Space to continue."), std::string::npos) << shown.row(5);
    EXPECT_FALSE(shown.contains("Main Menu"));

    session.send_keys({"x"});  // any key, not only Space
    ASSERT_TRUE(session.wait_until(menu_is_up));
    EXPECT_FALSE(session.capture().contains("Unable to capture"));
    leave(session, dir);
    for (const std::string& name : dir.file_names()) {
        EXPECT_EQ(name.find(".rom"), std::string::npos) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, QuarvelCaptureFailure,
                         testing::Values(FailureCase{"exit_status_1", "fail=1"},
                                         FailureCase{"partial_image", "partial=4"}),
                         [](const testing::TestParamInfo<FailureCase>& case_info) {
                             return std::string(case_info.param.label);
                         });

TEST(QuarvelCapture, TheInvitationsYStartsTheCapture) {
    // The flash image matches no record, so the quick scan ends in the invitation.
    CaptureDir dir(CaptureProgram::stand_in);
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"Q"});
    ASSERT_TRUE(session.wait_for_text("Press Y to participate by capturing your rom"));
    session.send_keys({"y"});
    answer(session, name_question, "INVITED");
    for (const char* question : {"credit for reporting", "Manufacturer of your PC",
                                 "displayed when you boot", "help us identify"}) {
        answer(session, question, "");
    }
    leave(session, dir);
    EXPECT_EQ(dir.read("INVITED.rom"), dir.window() + details("", "", "", ""));
}

TEST(QuarvelCapture, ACaptureProgramThatLiesEndsInTheFatalReport) {
    CaptureDir dir(CaptureProgram::stand_in);
    TmuxSession session(dir.command("lie"), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"C"});
    answer(session, name_question, "NOTHING");
    for (const char* question : {"credit for reporting", "Manufacturer of your PC",
                                 "displayed when you boot", "help us identify"}) {
        answer(session, question, "");
    }
    int status = session.wait_for_exit();
    EXPECT_NE(status, 0);
    EXPECT_NE(status, -1);
    EXPECT_NE(dir.read("stderr.txt").find("ALL_64K.ROM"), std::string::npos)
        << dir.read("stderr.txt");
    EXPECT_FALSE(dir.exists("NOTHING.rom"));
}

}  // namespace
