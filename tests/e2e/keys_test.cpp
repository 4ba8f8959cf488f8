// Keys typed into a real terminal reach the program whole, as the BIOS would give them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/case_name.h"
#include "support/tmux_session.h"

namespace {

using test_support::TmuxSession;

// Runs the key echo program in a tmux terminal, types keys at it and waits for the line it shows
// for each. Every session waits for "ready" before typing, so that no key arrives before the
// program is reading. In all tests but the last, q then ends the program, which shows that it
// still reads keys and exits with 0. The last test runs it under a job-control shell, where Ctrl+Z
// and Ctrl+C act as signals.
struct KeyCase {
    const char* tmux_key;
    const char* shown;
};

class TerminalKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(TerminalKeys, ArriveAsTheirBiosKey) {
    TmuxSession session(KEY_ECHO_BIN, std::filesystem::temp_directory_path().string());
    ASSERT_TRUE(session.wait_for_text("ready"));
    session.send_keys({GetParam().tmux_key});
    EXPECT_TRUE(session.wait_for_text(GetParam().shown)) << GetParam().tmux_key << "\n"
                                                         << session.capture().row(2);
    session.send_keys({"q"});
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// Keys with no character arrive as ch=0 and are told apart by scan code. The others carry their
// control code, as Ctrl+D does: D is the fourth letter, so ch=4.
INSTANTIATE_TEST_SUITE_P(Cases, TerminalKeys,
                         testing::Values(KeyCase{"F10", "key function ch=0 scan=68 fn=10"},
                                         KeyCase{"F1", "key function ch=0 scan=59 fn=1"},
                                         KeyCase{"C-Left", "key ctrl_left ch=0 scan=115"},
                                         KeyCase{"C-Right", "key ctrl_right ch=0 scan=116"},
                                         KeyCase{"C-Home", "key ctrl_home ch=0 scan=119"},
                                         KeyCase{"C-End", "key ctrl_end ch=0 scan=117"},
                                         KeyCase{"C-PPage", "key ctrl_page_up ch=0 scan=132"},
                                         KeyCase{"C-NPage", "key ctrl_page_down ch=0 scan=118"},
                                         KeyCase{"BTab", "key shift_tab ch=0 scan=15"},
                                         KeyCase{"Up", "key up ch=0 scan=72"},
                                         KeyCase{"PPage", "key page_up ch=0 scan=73"},
                                         KeyCase{"End", "key end ch=0 scan=79"},
                                         KeyCase{"DC", "key del ch=0 scan=83"},
                                         KeyCase{"Enter", "key enter ch=13"},
                                         KeyCase{"BSpace", "key backspace ch=8"},
                                         KeyCase{"C-d", "key character ch=4"}),
                         [](const testing::TestParamInfo<KeyCase>& case_info) {
                             // Test names may hold only letters, digits and underscores, so a key
                             // such as "C-Left" cannot be used as it stands.
                             return test_support::identifier_from(case_info.param.tmux_key);
                         });

TEST(TerminalKeys, LoneEscapeIsTheEscKey) {
    TmuxSession session(KEY_ECHO_BIN, std::filesystem::temp_directory_path().string());
    ASSERT_TRUE(session.wait_for_text("ready"));
    // The byte 27 also begins the sequences of arrow and function keys, so the program must tell a
    // lone one from the start of a longer key.
    session.send_escape();
    EXPECT_TRUE(session.wait_for_text("key escape ch=27"));
    session.send_keys({"q"});
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST(TerminalKeys, TypedUtf8BecomesCodePage437) {
    TmuxSession session(KEY_ECHO_BIN, std::filesystem::temp_directory_path().string());
    ASSERT_TRUE(session.wait_for_text("ready"));
    // Two bytes are typed but one key must come out: U+00E9 is 82h in code page 437, which is 130.
    session.send_text("\xC3\xA9");  // U+00E9
    EXPECT_TRUE(session.wait_for_text("key character ch=130"));
    session.send_keys({"q"});
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// Ctrl+Z and Ctrl+C are never keys: the first suspends the program, the second ends it as
// SIGINT does (the end-to-end job control tests check the exit status from a user's shell).
TEST(TerminalKeys, CtrlZAndCtrlCNeverReachTheProgram) {
    // The -m option gives the program its own job in a script, so it can stop and fg can continue
    // it. The read holds the shell before fg until Enter is typed, leaving time to look at the
    // stopped process.
    std::string script = "set -m; " + std::string(KEY_ECHO_BIN) +
                         "; echo STOPPED; read -r line; fg; echo NOT-ENDED-BY-SIGINT";
    TmuxSession session("bash -c " + test_support::shell_quote(script),
                        std::filesystem::temp_directory_path().string());
    ASSERT_TRUE(session.wait_for_text("ready"));
    // The pane's own process is bash, so the program is looked for below it.
    int pid = test_support::find_process_below(session.pane_pid(), KEY_ECHO_BIN);
    ASSERT_GT(pid, 0);
    session.send_keys({"C-z"});
    ASSERT_TRUE(session.wait_for_text("STOPPED"));
    // No waiting is needed: bash prints STOPPED only after it has seen the job stop.
    EXPECT_EQ(test_support::process_state(pid), 'T');
    // The shell's fg: the window is back, with no key read.
    session.send_keys({"Enter"});
    ASSERT_TRUE(session.wait_for_text("ready"));
    session.send_keys({"a"});
    ASSERT_TRUE(session.wait_for_text("key character ch=97"));
    // Ctrl+Z as a character would be 26, Z being the 26th letter.
    EXPECT_FALSE(session.capture().contains("ch=26"));
    session.send_keys({"C-c"});
    ASSERT_TRUE(test_support::wait_for_process_state(pid, '\0'));
    // A shell whose foreground job died of SIGINT ends by SIGINT itself.
    EXPECT_EQ(session.wait_for_exit(), 130);
    EXPECT_FALSE(session.transcript().contains("NOT-ENDED-BY-SIGINT"));
}

}  // namespace
