// The Unix keys in the full-screen programs, typed into an interactive shell with job
// control as a user types them: Ctrl+Z suspends and the program comes back whole after fg,
// after bg then fg, and after a SIGCONT in the background then fg; Ctrl+C ends it from
// anywhere with the terminal restored and exit status 130.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

using test_support::Screen;
using test_support::TmuxSession;

class ProgramDir : public test_support::WorkDir {
  public:
    ProgramDir() : WorkDir("job-control-e2e") {
        add_shipped_data();
        add_blank_rom();
    }
};

constexpr const char* prompt = "PROMPT$ ";

int count_prompts(const Screen& screen) {
    int count = 0;
    for (const std::string& row : screen.rows) {
        for (std::size_t at = row.find(prompt); at != std::string::npos;
             at = row.find(prompt, at + 1)) {
            ++count;
        }
    }
    return count;
}

// An interactive bash in the terminal, with job control, as a user has it.
class Shell {
  public:
    explicit Shell(const ProgramDir& dir)
        : session("env PS1=" + test_support::shell_quote(prompt) +
                      " HISTFILE=/dev/null bash --norc --noprofile -i",
                  dir.path().string()) {
        EXPECT_TRUE(session.wait_for_text(prompt));
    }
    // Does `action` (keys typed) and waits until the shell prompts again.
    bool until_prompt(const std::function<void()>& action) {
        int before = count_prompts(session.transcript());
        action();
        return session.wait_until(
            [&](const Screen&) { return count_prompts(session.transcript()) > before; });
    }
    // Esc until the program ends and the shell prompts again (KORVATH takes an Esc that
    // comes during a draw pass without effect).
    bool leave_with_escape() {
        const int before = count_prompts(session.transcript());
        return session.press_until("Escape",
                                   [&] { return count_prompts(session.transcript()) > before; });
    }
    // Types a command line and waits until the shell prompts again.
    void run(const std::string& line) {
        EXPECT_TRUE(until_prompt([&] { type(line); })) << line;
    }
    // Types a command line without waiting for the shell.
    void type(const std::string& line) {
        session.send_text(line);
        session.send_keys({"Enter"});
    }
    // The exit status of the last command.
    std::string last_status() {
        run("echo status=$?");
        Screen transcript = session.transcript();
        for (auto row = transcript.rows.rbegin(); row != transcript.rows.rend(); ++row) {
            if (row->rfind("status=", 0) == 0) {
                return row->substr(7);
            }
        }
        return "";
    }

    TmuxSession session;
};

// One of the full-screen programs: how to start it, how to see it is up, and a key whose
// effect shows that it reads keys.
struct Program {
    const char* name;
    std::string command;
    const char* binary;
    std::function<bool(const TmuxSession&)> up;
    std::function<void(TmuxSession&)> get_ready;  // from its start to where `up` holds
    std::function<bool(TmuxSession&)> keys_work;  // sends a key and checks what it did
};

Program quarvel() {
    return Program{
        "quarvel",
        std::string(QUARVEL_BIN) + " --rom rom.bin",
        QUARVEL_BIN,
        [](const TmuxSession& s) { return test_support::menu_is_up(s.capture()); },
        [](TmuxSession&) {},
        [](TmuxSession& s) {
            // Down moves the menu bar (blue on grey) to the next item.
            auto bar_row = [&s] {
                test_support::AttributeGrid grid = s.capture_attributes();
                for (int row = 2; row < 10; ++row) {
                    if (grid.at(row, 4) == 0x71) {
                        return row;
                    }
                }
                return -1;
            };
            int row = bar_row();
            s.send_keys({"Down"});
            return row > 0 && s.wait_until([&](const Screen&) { return bar_row() == row + 1; });
        },
    };
}

Program korvath() {
    return Program{
        "korvath",
        KORVATH_BIN,
        KORVATH_BIN,
        [](const TmuxSession& s) { return s.capture().contains("Family Tree with"); },
        [](TmuxSession& s) {
            ASSERT_TRUE(s.wait_for_text("KORVATH"));
            s.send_keys({"x"});  // any key leaves the help screen
        },
        [](TmuxSession& s) {
            // Right moves the browsing cursor one cell to the right.
            int col = s.cursor().col;
            s.send_keys({"Right"});
            return s.wait_until([&](const Screen&) { return s.cursor().col == col + 1; });
        },
    };
}

// KORVATH still on its help screen.
Program korvath_help() {
    Program program = korvath();
    program.up = [](const TmuxSession& s) {
        return s.capture().contains("Family Tree for the PC");
    };
    program.get_ready = [](TmuxSession&) {};
    return program;
}

// Starts the program from the shell and waits until it is up; its process id.
int start(Shell& shell, const Program& program) {
    shell.type(program.command);
    program.get_ready(shell.session);
    EXPECT_TRUE(shell.session.wait_until([&](const Screen&) { return program.up(shell.session); }))
        << program.name << " did not come up";
    return test_support::find_process_below(shell.session.pane_pid(), program.binary);
}

// Ctrl+Z: the program stops and the shell has its own screen back.
void suspend(Shell& shell, const Program& program, int pid) {
    ASSERT_TRUE(shell.until_prompt([&] { shell.session.send_keys({"C-z"}); }));
    ASSERT_TRUE(test_support::wait_for_process_state(pid, 'T')) << program.name;
    EXPECT_FALSE(shell.session.alternate_screen());
    EXPECT_TRUE(shell.session.transcript().contains("Stopped"));
    EXPECT_FALSE(program.up(shell.session));
}

// Test cases print as their names.
template <typename Case>
requires requires(const Case& c) {
    c.name;
}
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

enum class Resume { fg, bg_then_fg, sigcont_then_fg };

struct JobCase {
    const char* name;
    Program (*program)();
    Resume resume;
};

class JobControl : public testing::TestWithParam<JobCase> {};

TEST_P(JobControl, SuspendedProgramComesBackWholeAndReadsKeys) {
    const Program program = GetParam().program();
    ProgramDir dir;
    Shell shell(dir);
    int pid = start(shell, program);
    ASSERT_GT(pid, 0);
    suspend(shell, program, pid);

    if (GetParam().resume != Resume::fg) {
        // Continued in the background, the program asks for the terminal, which stops it
        // again until fg; meanwhile it leaves the shell's screen alone.
        shell.run(GetParam().resume == Resume::bg_then_fg ? "bg" : "kill -CONT %1");
        EXPECT_TRUE(test_support::wait_for_process_state(pid, 'T')) << program.name;
        shell.run("jobs");
        EXPECT_FALSE(program.up(shell.session));
        EXPECT_FALSE(shell.session.alternate_screen());
    }
    shell.type("fg");
    EXPECT_TRUE(shell.session.wait_until([&](const Screen&) { return program.up(shell.session); }))
        << program.name << " did not redraw";
    EXPECT_TRUE(program.keys_work(shell.session)) << program.name << " reads no keys";

    // Once more, to see the first return left nothing behind.
    suspend(shell, program, pid);
    shell.type("fg");
    EXPECT_TRUE(shell.session.wait_until([&](const Screen&) { return program.up(shell.session); }));
    EXPECT_TRUE(program.keys_work(shell.session));

    ASSERT_TRUE(shell.leave_with_escape());
    EXPECT_EQ(shell.last_status(), "0");
    EXPECT_FALSE(shell.session.alternate_screen());
}

INSTANTIATE_TEST_SUITE_P(
    Ways, JobControl,
    testing::Values(JobCase{"quarvel_fg", quarvel, Resume::fg},
                    JobCase{"quarvel_bg_then_fg", quarvel, Resume::bg_then_fg},
                    JobCase{"quarvel_sigcont_then_fg", quarvel, Resume::sigcont_then_fg},
                    JobCase{"korvath_fg", korvath, Resume::fg},
                    JobCase{"korvath_bg_then_fg", korvath, Resume::bg_then_fg},
                    JobCase{"korvath_sigcont_then_fg", korvath, Resume::sigcont_then_fg}),
    [](const testing::TestParamInfo<JobCase>& case_info) {
        return std::string(case_info.param.name);
    });

// Started in the background, the program waits, stopped, until fg brings it to the
// foreground, and draws nothing over the shell meanwhile.
TEST(JobControlStart, InTheBackgroundWaitsForFg) {
    const Program program = quarvel();
    ProgramDir dir;
    Shell shell(dir);
    shell.run(program.command + " &");
    int pid = -1;
    ASSERT_TRUE(shell.session.wait_until([&](const Screen&) {
        pid = test_support::find_process_below(shell.session.pane_pid(), program.binary);
        return pid > 0;
    }));
    ASSERT_TRUE(test_support::wait_for_process_state(pid, 'T'));
    EXPECT_FALSE(program.up(shell.session));
    EXPECT_FALSE(shell.session.alternate_screen());
    shell.type("fg");
    EXPECT_TRUE(shell.session.wait_until([&](const Screen&) { return program.up(shell.session); }));
    EXPECT_TRUE(program.keys_work(shell.session));
    ASSERT_TRUE(shell.leave_with_escape());
    EXPECT_EQ(shell.last_status(), "0");
}

// Where the user is when Ctrl+C is typed, reached from the program's start.
struct InterruptCase {
    const char* name;
    Program (*program)();
    std::function<void(TmuxSession&)> go_there;
};

class CtrlC : public testing::TestWithParam<InterruptCase> {};

TEST_P(CtrlC, EndsTheProgramWithStatus130AndTheTerminalRestored) {
    const Program program = GetParam().program();
    ProgramDir dir;
    Shell shell(dir);
    shell.run("stty -g > stty.before");
    int pid = start(shell, program);
    ASSERT_GT(pid, 0);
    GetParam().go_there(shell.session);
    ASSERT_TRUE(shell.until_prompt([&] { shell.session.send_keys({"C-c"}); }));
    EXPECT_EQ(shell.last_status(), "130");
    EXPECT_EQ(test_support::process_state(pid), '\0');  // gone
    EXPECT_FALSE(shell.session.alternate_screen());
    EXPECT_FALSE(program.up(shell.session));
    shell.run("stty -g > stty.after");
    EXPECT_EQ(dir.read("stty.before"), dir.read("stty.after"));
}

INSTANTIATE_TEST_SUITE_P(
    Places, CtrlC,
    testing::Values(InterruptCase{"quarvel_main_menu", quarvel, [](TmuxSession&) {}},
                    InterruptCase{"quarvel_customization_menu", quarvel,
                                  [](TmuxSession& s) {
                                      s.send_keys({"o"});
                                      ASSERT_TRUE(s.wait_for_text("Color Scheme Selection"));
                                  }},
                    InterruptCase{"quarvel_colour_picker", quarvel,
                                  [](TmuxSession& s) {
                                      s.send_keys({"o"});
                                      ASSERT_TRUE(s.wait_for_text("Color Scheme Selection"));
                                      s.send_keys({"c"});
                                      ASSERT_TRUE(s.wait_for_text(" Color selection "));
                                  }},
                    InterruptCase{"korvath_help_screen", korvath_help, [](TmuxSession&) {}},
                    InterruptCase{"korvath_tree", korvath, [](TmuxSession&) {}}),
    [](const testing::TestParamInfo<InterruptCase>& case_info) {
        return std::string(case_info.param.name);
    });

// --- While the printer command runs -------------------------------------------------------

// QUARVEL printing the database (menu item 4) into a command that takes the listing and
// then waits until the file "go" appears: the terminal stays QUARVEL's all the while.
struct Printing {
    int quarvel_pid = -1;
    int command_pid = -1;  // the shell that runs the printer command
};

bool printing_shown(const TmuxSession& s) {
    return s.capture().row(24).find("Printing...") != std::string::npos;
}

Printing start_printing(Shell& shell, const ProgramDir& dir) {
    Program program = quarvel();
    program.command +=
        " --printer " +
        test_support::shell_quote("|cat > printed.out; while [ ! -e go ]; do sleep 0.1; done");
    Printing printing;
    printing.quarvel_pid = start(shell, program);
    EXPECT_GT(printing.quarvel_pid, 0);
    shell.session.send_keys({"p"});
    EXPECT_TRUE(shell.session.wait_until([&](const Screen&) {
        return printing_shown(shell.session) && !dir.read("printed.out").empty();
    }));
    EXPECT_TRUE(shell.session.wait_until([&](const Screen&) {
        printing.command_pid = test_support::find_process_below(printing.quarvel_pid, "/bin/sh");
        return printing.command_pid > 0;
    }));
    return printing;
}

// Ctrl+C while the command runs ends QUARVEL with status 130, the terminal restored, and
// ends the command too, as the terminal's own Ctrl+C ends a foreground job.
TEST(PrinterCommand, CtrlCEndsTheProgramAndTheCommand) {
    ProgramDir dir;
    Shell shell(dir);
    shell.run("stty -g > stty.before");
    Printing printing = start_printing(shell, dir);
    ASSERT_GT(printing.command_pid, 0);
    ASSERT_TRUE(shell.until_prompt([&] { shell.session.send_keys({"C-c"}); }));
    EXPECT_EQ(shell.last_status(), "130");
    EXPECT_TRUE(test_support::wait_for_process_state(printing.quarvel_pid, '\0'));
    EXPECT_TRUE(test_support::wait_for_process_state(printing.command_pid, '\0'));
    EXPECT_FALSE(shell.session.alternate_screen());
    shell.run("stty -g > stty.after");
    EXPECT_EQ(dir.read("stty.before"), dir.read("stty.after"));
}

class PrinterCommandStop : public testing::TestWithParam<Resume> {};

// Ctrl+Z while the command runs stops QUARVEL and the command; brought back, QUARVEL draws
// its screen again and goes on waiting, and once the command ends the menu is back.
TEST_P(PrinterCommandStop, StopsBothAndBothComeBack) {
    ProgramDir dir;
    Shell shell(dir);
    Printing printing = start_printing(shell, dir);
    ASSERT_GT(printing.command_pid, 0);
    ASSERT_TRUE(shell.until_prompt([&] { shell.session.send_keys({"C-z"}); }));
    EXPECT_TRUE(test_support::wait_for_process_state(printing.quarvel_pid, 'T'));
    EXPECT_TRUE(test_support::wait_for_process_state(printing.command_pid, 'T'));
    EXPECT_FALSE(shell.session.alternate_screen());
    EXPECT_TRUE(shell.session.transcript().contains("Stopped"));
    if (GetParam() != Resume::fg) {
        shell.run(GetParam() == Resume::bg_then_fg ? "bg" : "kill -CONT %1");
        EXPECT_TRUE(test_support::wait_for_process_state(printing.quarvel_pid, 'T'));
        EXPECT_FALSE(shell.session.alternate_screen());
    }
    shell.type("fg");
    EXPECT_TRUE(shell.session.wait_until([&](const Screen&) {
        return printing_shown(shell.session) && shell.session.alternate_screen();
    })) << "QUARVEL did not redraw";
    EXPECT_NE(test_support::process_state(printing.command_pid), 'T');

    dir.write("go", "");
    EXPECT_TRUE(shell.session.wait_until([&](const Screen& s) {
        return s.contains(" Main Menu ") && s.row(24).find("Esc to Exit") != std::string::npos;
    }));
    EXPECT_TRUE(test_support::wait_for_process_state(printing.command_pid, '\0'));
    ASSERT_TRUE(shell.leave_with_escape());
    EXPECT_EQ(shell.last_status(), "0");
    EXPECT_EQ(dir.read("printed.out").back(), '\f');  // the listing went out whole
}

INSTANTIATE_TEST_SUITE_P(Ways, PrinterCommandStop,
                         testing::Values(Resume::fg, Resume::bg_then_fg, Resume::sigcont_then_fg),
                         [](const testing::TestParamInfo<Resume>& case_info) {
                             switch (case_info.param) {
                                 case Resume::fg:
                                     return std::string("fg");
                                 case Resume::bg_then_fg:
                                     return std::string("bg_then_fg");
                                 case Resume::sigcont_then_fg:
                                     return std::string("sigcont_then_fg");
                             }
                             return std::string();
                         });

}  // namespace
