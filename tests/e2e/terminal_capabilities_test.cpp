// The programs on terminals that can do less than an xterm: no colours (NO_COLOR, a VT100),
// no alternate screen, and line drawing without UTF-8. What reaches the screen is read back
// from tmux, attributes included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

using test_support::shell_quote;
using test_support::TmuxSession;

class ProgramDir : public test_support::WorkDir {
  public:
    ProgramDir() : WorkDir("capabilities-e2e") {
        add_shipped_data();
        add_blank_rom();
    }
    // `program` run with the environment settings `env`, from a shell that records the
    // terminal settings and the exit status around it.
    std::string command(const std::string& env, const std::string& program) const {
        return "sh -c " + shell_quote("stty -g > stty.before; env " + env + " " + program +
                                      "; echo $? > status.txt; stty -g > stty.after; "
                                      "echo PROGRAM-ENDED; sleep 30");
    }
};

std::string quarvel() {
    return std::string(QUARVEL_BIN) + " --rom rom.bin";
}

using test_support::menu_is_up;

// The parameters of every SGR sequence in a capture-pane -e text.
std::vector<int> sgr_parameters(const std::string& captured) {
    std::vector<int> params;
    for (std::size_t i = captured.find("\x1b["); i != std::string::npos;
         i = captured.find("\x1b[", i + 1)) {
        std::size_t end = captured.find_first_not_of("0123456789;:", i + 2);
        if (end == std::string::npos || captured[end] != 'm') {
            continue;
        }
        std::string body = captured.substr(i + 2, end - i - 2);
        std::size_t p = 0;
        while (p <= body.size()) {
            std::size_t q = body.find_first_of(";:", p);
            std::string part = body.substr(p, q == std::string::npos ? std::string::npos : q - p);
            params.push_back(part.empty() ? 0 : std::stoi(part));
            if (q == std::string::npos) {
                break;
            }
            p = q + 1;
        }
    }
    return params;
}

// No cell of the screen has a colour: only bold, underline and reverse video.
void expect_no_colours(const std::string& captured) {
    for (int n : sgr_parameters(captured)) {
        bool colour = (n >= 30 && n <= 37) || n == 38 || (n >= 40 && n <= 47) || n == 48 ||
                      (n >= 90 && n <= 97) || (n >= 100 && n <= 107);
        EXPECT_FALSE(colour) << "SGR " << n;
    }
}

bool has_reverse_video(const std::string& captured) {
    for (int n : sgr_parameters(captured)) {
        if (n == 7) {
            return true;
        }
    }
    return false;
}

// The program ended normally with the terminal's settings as they were.
void expect_clean_end(const ProgramDir& dir, const TmuxSession& session) {
    ASSERT_TRUE(session.wait_for_text("PROGRAM-ENDED"));
    EXPECT_EQ(dir.read("status.txt"), "0\n");
    EXPECT_EQ(dir.read("stty.before"), dir.read("stty.after"));
}

TEST(TerminalNoColor, QuarvelUsesItsMonochromeAttributes) {
    ProgramDir dir;
    TmuxSession session(dir.command("NO_COLOR=1", quarvel()), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    std::string captured = session.capture_with_attributes();
    expect_no_colours(captured);
    EXPECT_TRUE(has_reverse_video(captured));  // the menu bar and the status line
    EXPECT_TRUE(session.alternate_screen());
    session.send_escape();
    expect_clean_end(dir, session);
}

TEST(TerminalNoColor, KorvathUsesItsMonochromeAttributes) {
    ProgramDir dir;
    TmuxSession session(dir.command("NO_COLOR=yes", KORVATH_BIN), dir.path().string());
    ASSERT_TRUE(session.wait_for_text("KORVATH"));
    session.send_keys({"x"});
    ASSERT_TRUE(session.wait_for_text("Family Tree with"));
    std::string captured = session.capture_with_attributes();
    expect_no_colours(captured);
    EXPECT_TRUE(has_reverse_video(captured));  // the labels and the status line
    // An Esc during the first draw pass is taken without effect.
    ASSERT_TRUE(
        session.press_until("Escape", [&] { return session.capture().contains("PROGRAM-ENDED"); }));
    expect_clean_end(dir, session);
}

TEST(TerminalNoColor, EmptyValueKeepsTheColours) {
    ProgramDir dir;
    TmuxSession session(dir.command("NO_COLOR=", quarvel()), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    EXPECT_EQ(session.capture_attributes().at(0, 0), 0x17);
    session.send_escape();
    expect_clean_end(dir, session);
}

// A VT100 has neither colours nor an alternate screen: the program draws on the terminal's
// one screen and clears it when it ends.
TEST(TerminalVt100, NoColoursAndNoAlternateScreen) {
    ProgramDir dir;
    TmuxSession session(dir.command("TERM=vt100", quarvel()), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    std::string captured = session.capture_with_attributes();
    expect_no_colours(captured);
    EXPECT_TRUE(has_reverse_video(captured));
    EXPECT_FALSE(session.alternate_screen());
    EXPECT_EQ(session.capture().row(0).rfind("\u2554\u2550\u2550", 0), 0u)  // UTF-8 frames
        << session.capture().row(0);
    session.send_escape();
    expect_clean_end(dir, session);
    EXPECT_FALSE(session.capture().contains("Main Menu"));
}

// Without UTF-8 the frames come in the terminal's own line-drawing set (tmux shows its
// cells as the VT100 letters), never as + - |.
TEST(TerminalVt100, FramesInTheLineDrawingSetWithoutUtf8) {
    ProgramDir dir;
    TmuxSession session(dir.command("TERM=vt100 LC_ALL=C", quarvel()), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    test_support::Screen screen = session.capture();
    EXPECT_EQ(screen.row(0).substr(0, 4), "lqqq") << screen.row(0);
    EXPECT_EQ(screen.row(0).substr(79, 1), "k") << screen.row(0);
    EXPECT_EQ(screen.row(1).substr(0, 1), "x") << screen.row(1);
    EXPECT_EQ(screen.row(1).find('+'), std::string::npos) << screen.row(1);
    session.send_escape();
    expect_clean_end(dir, session);
}

// No TERM at all: taken for a VT100.
TEST(TerminalUnset, RunsAsOnAVt100) {
    ProgramDir dir;
    TmuxSession session(dir.command("-u TERM", quarvel()), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    expect_no_colours(session.capture_with_attributes());
    EXPECT_FALSE(session.alternate_screen());
    session.send_escape();
    expect_clean_end(dir, session);
}

TEST(TerminalDumb, IsRefusedWithAMessage) {
    ProgramDir dir;
    TmuxSession session(dir.command("TERM=dumb", quarvel() + " 2> err.txt"), dir.path().string());
    ASSERT_TRUE(session.wait_for_text("PROGRAM-ENDED"));
    EXPECT_EQ(dir.read("status.txt"), "2\n");
    EXPECT_NE(dir.read("err.txt").find("\"dumb\" cannot place the cursor"), std::string::npos)
        << dir.read("err.txt");
}

}  // namespace
