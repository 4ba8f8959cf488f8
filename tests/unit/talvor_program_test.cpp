// TALVOR as a program: the real binary with its standard output on a file (plain lines),
// on a pseudo-terminal (the screen, rendered by libvterm), and with a report that hits
// the file size limit; and the terminal form of the console in-process.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/plain_console.h"
#include "support/talvor_run_dir.h"
#include "support/work_dir.h"
#include "talvor/talvor.h"

namespace {

namespace fs = std::filesystem;

using RunDir = test_support::TalvorRunDir;
using test_support::talvor_fixture;

struct ProgramResult {
    int exit_code = -1;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs the real binary in `dir` with standard output and standard error on files, and
// optionally a limit on the size of files it writes.
ProgramResult run_program(const RunDir& dir, long file_size_limit = -1,
                          const char* argument = nullptr) {
    fs::path out_path = dir.path() / ".stdout";
    fs::path err_path = dir.path() / ".stderr";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) {
            _exit(126);
        }
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        dup2(in, STDIN_FILENO);
        if (file_size_limit >= 0) {
            rlimit limit{static_cast<rlim_t>(file_size_limit),
                         static_cast<rlim_t>(file_size_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execl(TALVOR_BIN, TALVOR_BIN, argument, static_cast<char*>(nullptr));
        _exit(127);
    }
    ProgramResult result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.output = test_support::read_file(out_path);
    result.errors = test_support::read_file(err_path);
    fs::remove(out_path);
    fs::remove(err_path);
    return result;
}

const std::string banner_plain =
    "QUARVEL.DBA ==> QUARVELS.TXT Translation utility.\n"
    "Converts the BIOS signature database into a text report.\n"
    "\n";

// --help and --version answer on standard output and leave the report alone.
TEST(TalvorProgramOptions, HelpAndVersionDoNotConvert) {
    const struct {
        const char* argument;
        const char* output_start;
    } cases[] = {{"--help", "Usage: talvor\n"}, {"--version", "talvor "}};
    for (const auto& c : cases) {
        RunDir dir;
        dir.copy_fixture("seven_records.dba");
        std::ofstream(dir.path() / "QUARVELS.TXT") << "an older report";
        ProgramResult result = run_program(dir, -1, c.argument);
        EXPECT_EQ(result.exit_code, 0) << c.argument;
        EXPECT_EQ(result.output.rfind(c.output_start, 0), 0u)
            << c.argument << ": " << result.output;
        EXPECT_EQ(dir.read("QUARVELS.TXT"), "an older report") << c.argument;
    }
}

struct PlainCase {
    const char* name;
    const char* database;  // fixture, or nullptr for none
    int exit_code;
    std::string output;
    std::string errors = "";
};

class TalvorProgramPlain : public testing::TestWithParam<PlainCase> {};

TEST_P(TalvorProgramPlain, PrintsPlainLinesAndExits) {
    const PlainCase& c = GetParam();
    RunDir dir;
    if (c.database != nullptr) {
        dir.copy_fixture(c.database);
    }
    ProgramResult result = run_program(dir);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
    EXPECT_EQ(result.output.find('\a'), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, TalvorProgramPlain,
    testing::Values(
        PlainCase{"complete", "no_totals.dba", 0,
                  banner_plain + "Processing BIOS Signature Number:  2\nTranslation complete!\n"
                                 "2 BIOS signatures processed.\n"},
        PlainCase{"empty_database", "empty.dba", 0,
                  banner_plain + "Processing BIOS Signature Number:  \nTranslation complete!\n"
                                 "0 BIOS signatures processed.\n"},
        PlainCase{"bad_addresses", "bad_addresses.dba", 0,
                  banner_plain + "Processing BIOS Signature Number:  4\nTranslation complete!\n"
                                 "3 BIOS signatures processed.\n*!* 4 possible bad addresses!\n"},
        PlainCase{"missing_database", nullptr, 1,
                  banner_plain + "Unable to open QUARVEL.DBA for input!\n\n",
                  "talvor: Unable to open QUARVEL.DBA for input!\n"},
        PlainCase{"bad_address_text", "stop_bad_address.dba", 1,
                  banner_plain + "Processing BIOS Signature Number:  2\n"
                                 "Error converting address (FE00G) to normalized Pointer!\n\n",
                  "talvor: QUARVEL.DBA line 2: Error converting address (FE00G) to normalized "
                  "Pointer!\n"}),
    [](const testing::TestParamInfo<PlainCase>& case_info) {
        return std::string(case_info.param.name);
    });

TEST(TalvorProgram, CompleteRunWritesTheReport) {
    RunDir dir;
    dir.copy_fixture("page_256.dba");
    ProgramResult result = run_program(dir);
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_TRUE(dir.read("QUARVELS.TXT") ==
                test_support::read_existing_file(talvor_fixture("page_256.txt")));
}

struct SizeLimitCase {
    const char* name;
    const char* database;  // fixture; its report fixture is the same name with .txt
    long limit_bytes;
    const char* message;
};

class TalvorProgramSizeLimit : public testing::TestWithParam<SizeLimitCase> {};

// A report that reaches the file size limit: the write fails, the run stops with the
// write message and exit code 1, the partial report holds exactly what fitted, and the
// older report is untouched.
TEST_P(TalvorProgramSizeLimit, ReportAtTheFileSizeLimit) {
    const SizeLimitCase& c = GetParam();
    RunDir dir;
    dir.copy_fixture(std::string(c.database) + ".dba");
    std::ofstream(dir.path() / "QUARVELS.TXT") << "an older report";
    ProgramResult result = run_program(dir, c.limit_bytes);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.output.ends_with("\n" + std::string(c.message) + "\n\n")) << result.output;
    EXPECT_TRUE(result.errors.starts_with("talvor: QUARVEL.DBA line ")) << result.errors;
    EXPECT_TRUE(result.errors.ends_with(": " + std::string(c.message) + "\n")) << result.errors;
    EXPECT_EQ(dir.read("QUARVELS.TMP"),
              test_support::read_existing_file(talvor_fixture(std::string(c.database) + ".txt"))
                  .substr(0, static_cast<std::size_t>(c.limit_bytes)));
    EXPECT_EQ(dir.read("QUARVELS.TXT"), "an older report");
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TalvorProgramSizeLimit,
    testing::Values(SizeLimitCase{"within_the_records", "page_256", 1000,
                                  "Error writing to QUARVELS.TXT!"},
                    // 1980 bytes are the seven records and their page lines: the first
                    // line of the totals block is the first that does not fit.
                    SizeLimitCase{"first_totals_line", "seven_records", 1980,
                                  "Error writing the last line to QUARVELS.TXT!"}),
    [](const testing::TestParamInfo<SizeLimitCase>& case_info) {
        return std::string(case_info.param.name);
    });

// ---------------------------------------------------------------------------------------
// The terminal form, rendered by libvterm.

class Screen {
  public:
    Screen() : vt_(vterm_new(25, 80), vterm_free) {
        vterm_set_utf8(vt_.get(), 1);
        screen_ = vterm_obtain_screen(vt_.get());
        vterm_screen_reset(screen_, 1);
    }
    void feed(std::string_view bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }
    // Row `row` (from 1) as UTF-8, trailing blanks removed.
    std::string row(int row) const {
        std::string text;
        for (int col = 0; col < 80; ++col) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen_, VTermPos{row - 1, col}, &cell);
            char32_t c = cell.chars[0] == 0 ? U' ' : cell.chars[0];
            append_utf8(text, c);
        }
        while (!text.empty() && text.back() == ' ') {
            text.pop_back();
        }
        return text;
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
        return pos;
    }

  private:
    static void append_utf8(std::string& out, char32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3f));
        } else {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
            out += static_cast<char>(0x80 | (c & 0x3f));
        }
    }

    std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
    VTermScreen* screen_ = nullptr;
};

struct TerminalCase {
    const char* name;
    const char* database;  // fixture, or nullptr for none
    int exit_code;
    std::vector<std::string> rows;  // rows 1 to 7
    int bells;                      // BEL bytes sent
    // Below them, what standard error adds on the same terminal.
    std::string error_row = "";
};

const std::string banner_row_1 = "QUARVEL.DBA ==> QUARVELS.TXT Translation utility.";
const std::string banner_row_2 = "Converts the BIOS signature database into a text report.";

const std::vector<TerminalCase>& terminal_cases() {
    static const std::vector<TerminalCase> cases = {
        {"complete",
         "no_totals.dba",
         0,
         {banner_row_1, banner_row_2, "", "Translation complete!", "2 BIOS signatures processed.",
          "", ""},
         0},
        // Bells between two flushes sound once: the four flagged lines of a run this
        // short and the bell at its end come out as one.
        {"bad_addresses",
         "bad_addresses.dba",
         0,
         {banner_row_1, banner_row_2, "", "Translation complete!", "3 BIOS signatures processed.",
          "*!* 4 possible bad addresses!", ""},
         1},
        {"stop",
         "stop_bad_address.dba",
         1,
         {banner_row_1, banner_row_2, "", "Processing BIOS Signature Number:  2",
          "Error converting address (FE00G) to normalized Pointer!", "", ""},
         1,
         "talvor: QUARVEL.DBA line 2: Error converting address (FE00G) to normalized Pointer!"},
        // The banner's third row stays empty: a stop right after the banner writes its
        // line break below it, like every other stop.
        {"missing_database",
         nullptr,
         1,
         {banner_row_1, banner_row_2, "", "", "Unable to open QUARVEL.DBA for input!", "", ""},
         1,
         "talvor: Unable to open QUARVEL.DBA for input!"},
    };
    return cases;
}

class TalvorTerminalForm : public testing::TestWithParam<TerminalCase> {};

TEST_P(TalvorTerminalForm, InProcessScreenRows) {
    const TerminalCase& c = GetParam();
    RunDir dir;
    if (c.database != nullptr) {
        dir.copy_fixture(c.database);
    }
    host::PlainConsole console = host::PlainConsole::in_memory(true);
    talvor::RunOptions options;
    options.directory = dir.path().string();
    EXPECT_EQ(talvor::run_translation(options, console), c.exit_code);
    console.flush();
    EXPECT_TRUE(console.sent().starts_with("\x1b[H\x1b[2J"));
    Screen screen;
    screen.feed("garbage left on the screen\r\n");
    screen.feed(console.sent());
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
        EXPECT_EQ(screen.row(static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
    }
    EXPECT_EQ(std::count(console.sent().begin(), console.sent().end(), '\a'), c.bells);
}

// The real program on a pseudo-terminal: it sees a terminal and positions the cursor.
TEST_P(TalvorTerminalForm, ProgramOnAPseudoTerminal) {
    const TerminalCase& c = GetParam();
    RunDir dir;
    if (c.database != nullptr) {
        dir.copy_fixture(c.database);
    }
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) {
            _exit(126);
        }
        setenv("TERM", "xterm", 1);
        execl(TALVOR_BIN, TALVOR_BIN, static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string sent;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n > 0) {
            sent.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the program has ended and closed the terminal
        }
    }
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    Screen screen;
    screen.feed(sent);
    // Standard error writes below the console's last line, from row 7 on.
    std::size_t console_rows = c.error_row.empty() ? c.rows.size() : 6;
    for (std::size_t i = 0; i < console_rows; ++i) {
        EXPECT_EQ(screen.row(static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
    }
    if (!c.error_row.empty()) {
        EXPECT_EQ(screen.row(7) + screen.row(8), c.error_row);
    }
    // The shell's prompt comes below the program's last line.
    EXPECT_EQ(screen.cursor().col, 0);
    EXPECT_GE(screen.cursor().row, 5);
}

INSTANTIATE_TEST_SUITE_P(Runs, TalvorTerminalForm, testing::ValuesIn(terminal_cases()),
                         [](const testing::TestParamInfo<TerminalCase>& case_info) {
                             return std::string(case_info.param.name);
                         });

}  // namespace
