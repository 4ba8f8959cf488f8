// The terminal back end in a real terminal: the terminal given back on every way out, job
// control, resizing, and a program started without a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::shell_quote;
using test_support::TmuxSession;

// A working directory with the shipped data files and a blank ROM image.
class QuarvelDir : public test_support::WorkDir {
  public:
    QuarvelDir() : WorkDir("terminal-e2e") {
        add_shipped_data();
        add_blank_rom();
    }
    // QUARVEL run from a shell that records the terminal settings around it.
    std::string command() const {
        return "sh -c " + shell_quote("echo BEFORE-QUARVEL; stty -g > stty.before; " +
                                      std::string(QUARVEL_BIN) +
                                      " --rom rom.bin; echo $? > status.txt; "
                                      "stty -g > stty.after; echo AFTER-QUARVEL; sleep 30");
    }
};

using test_support::menu_is_up;

// QUARVEL started in tmux, with its process id.
struct RunningQuarvel {
    explicit RunningQuarvel(const QuarvelDir& dir, int cols = 80, int rows = 25)
        : session(dir.command(), dir.path().string(), cols, rows) {}
    int pid() const { return test_support::find_process_below(session.pane_pid(), QUARVEL_BIN); }
    TmuxSession session;
};

// The shell's screen is back, with the terminal settings as they were.
void expect_terminal_given_back(const QuarvelDir& dir, const TmuxSession& session) {
    ASSERT_TRUE(session.wait_for_text("AFTER-QUARVEL"));
    EXPECT_EQ(dir.read("stty.before"), dir.read("stty.after"));
    EXPECT_TRUE(session.transcript().contains("BEFORE-QUARVEL"));
    EXPECT_FALSE(session.capture().contains("Main Menu"));
}

struct SignalCase {
    const char* name;
    int signal;
};

class TerminalSignal : public testing::TestWithParam<SignalCase> {};

TEST_P(TerminalSignal, GivesTheTerminalBackAndEndsByTheSignal) {
    QuarvelDir dir;
    RunningQuarvel quarvel(dir);
    ASSERT_TRUE(quarvel.session.wait_until(menu_is_up));
    int pid = quarvel.pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, GetParam().signal), 0);
    expect_terminal_given_back(dir, quarvel.session);
    EXPECT_EQ(dir.read("status.txt"), std::to_string(128 + GetParam().signal) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Signals, TerminalSignal,
    testing::Values(SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM},
                    SignalCase{"SIGHUP", SIGHUP}, SignalCase{"SIGQUIT", SIGQUIT},
                    SignalCase{"SIGSEGV", SIGSEGV}, SignalCase{"SIGABRT", SIGABRT}),
    [](const testing::TestParamInfo<SignalCase>& case_info) {
        return std::string(case_info.param.name);
    });

// Under a shell with job control: Ctrl+Z's signal stops the program with the shell's screen
// back; the shell's fg continues it, and the program repaints and goes on reading keys.
TEST(TerminalJobControl, StopGivesTheScreenBackAndContinueRepaints) {
    QuarvelDir dir;
    std::string script = "set -m; echo BEFORE-QUARVEL; stty -g > stty.before; " +
                         std::string(QUARVEL_BIN) +
                         " --rom rom.bin; echo STOPPED-$?; fg; echo $? > status.txt; "
                         "stty -g > stty.after; echo AFTER-QUARVEL; sleep 30";
    TmuxSession session("bash -c " + shell_quote(script), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    int pid = test_support::find_process_below(session.pane_pid(), QUARVEL_BIN);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    // Continued by the shell, the program draws its whole screen again on a blank one.
    EXPECT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"Down"});  // still reading keys
    EXPECT_TRUE(session.wait_until([&](const test_support::Screen&) {
        return session.capture_attributes().at(3, 4) == 0x71;
    }));
    session.send_escape();
    expect_terminal_given_back(dir, session);
    EXPECT_EQ(dir.read("status.txt"), "0\n");
    // The shell saw it stop, on its own screen, and its fg brought it back.
    EXPECT_TRUE(session.transcript().contains("STOPPED-" + std::to_string(128 + SIGTSTP)));
}

TEST(TerminalSize, SmallTerminalShowsANoticeUntilLargeEnough) {
    QuarvelDir dir;
    RunningQuarvel quarvel(dir, 60, 20);
    ASSERT_TRUE(quarvel.session.wait_for_text("needs a terminal of at least 80 x 25"))
        << quarvel.session.capture().row(0);
    std::string notice;
    for (const std::string& row : quarvel.session.capture().rows) {
        notice += row + " ";
    }
    EXPECT_NE(notice.find("this one is 60 x 20."), std::string::npos) << notice;
    quarvel.session.resize(80, 25);
    EXPECT_TRUE(quarvel.session.wait_until(menu_is_up));
    EXPECT_FALSE(quarvel.session.capture().contains("needs a terminal"));
    quarvel.session.resize(100, 30);  // larger is fine: the screen stays up
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(menu_is_up(quarvel.session.capture()));
    quarvel.session.send_escape();
    // tmux itself may leave a copy of a resized alternate screen on the shell's screen, so
    // only the settings and the exit are checked here.
    ASSERT_TRUE(quarvel.session.wait_for_text("AFTER-QUARVEL"));
    EXPECT_EQ(dir.read("stty.before"), dir.read("stty.after"));
    EXPECT_EQ(dir.read("status.txt"), "0\n");
}

// Keys typed while the program could not read them, and still unread when it ends, are
// thrown away with the screen: they must not reach the shell as part of a command line.
TEST(TerminalTypedAhead, KeysLeftUnreadAtTheEndDoNotReachTheShell) {
    QuarvelDir dir;
    std::string script =
        "stty -g > stty.before; " + std::string(QUARVEL_BIN) +
        " --rom rom.bin; echo $? > status.txt; stty -g > stty.after; "
        "echo QUARVEL-ENDED; read -r -t 10 line; echo \"READ[${line//[^a-z ]/}]\"; sleep 30";
    TmuxSession session("bash -c " + shell_quote(script), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    int pid = test_support::find_process_below(session.pane_pid(), QUARVEL_BIN);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    ASSERT_TRUE(test_support::wait_for_process_state(pid, 'T'));
    session.send_text("echo typed ahead");
    session.send_keys({"Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // into the terminal's queue
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(session.wait_for_text("QUARVEL-ENDED"));
    // The shell's read takes whatever is queued up to the line end typed now (its letters
    // only: a carriage return typed in raw mode would garble the line shown).
    session.send_keys({"Enter"});
    ASSERT_TRUE(session.wait_for_text("READ[")) << session.capture().row(0);
    EXPECT_TRUE(session.transcript().contains("READ[]"));
    EXPECT_FALSE(session.transcript().contains("typed ahead"));
    EXPECT_EQ(dir.read("status.txt"), std::to_string(128 + SIGTERM) + "\n");
    EXPECT_EQ(dir.read("stty.before"), dir.read("stty.after"));
}

// Without a controlling terminal the program refuses at once with a message.
TEST(TerminalMissing, RefusesWithAMessage) {
    QuarvelDir dir;
    std::string command = "cd " + shell_quote(dir.path().string()) + " && setsid -w " +
                          std::string(QUARVEL_BIN) +
                          " --rom rom.bin < /dev/null > out.txt 2> err.txt; echo $? > status.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_NE(dir.read("status.txt"), "0\n");
    EXPECT_NE(dir.read("err.txt").find("not on a terminal"), std::string::npos)
        << dir.read("err.txt");
    EXPECT_EQ(dir.read("out.txt"), "");
}

}  // namespace
