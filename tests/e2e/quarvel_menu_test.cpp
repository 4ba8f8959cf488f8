// QUARVEL's start-up and main menu in a real terminal.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <thread>

#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::shell_quote;
using test_support::TmuxSession;

// A working directory with the shipped data files and a ROM image.
class QuarvelDir : public test_support::WorkDir {
  public:
    QuarvelDir() : WorkDir("quarvel-e2e") {
        add_shipped_data();
        add_blank_rom();
    }
    // The command that runs QUARVEL here; its standard error and exit status go to files.
    std::string command(const std::string& args = "") const {
        // The exit status is saved right after QUARVEL ends, since the next command would
        // overwrite $?. The script itself ends with an echo, so its own status does not show a
        // failure of QUARVEL; tests read status.txt for that. AFTER-QUARVEL is printed last, so
        // once it shows, the other files are written. The arguments go in unquoted, as shell
        // words.
        return "sh -c " + shell_quote(
                              "echo BEFORE-QUARVEL; stty -g > stty.before; "
                              "QUARVEL_DATA_DIR=/nonexistent " +
                              std::string(QUARVEL_BIN) + " --rom rom.bin " + args +
                              " 2> stderr.txt; echo $? > status.txt; "
                              "stty -g > stty.after; echo AFTER-QUARVEL");
    }
};

using test_support::menu_is_up;

TEST(QuarvelMenu, ShowsTheMainWindowMenuAndStatusLine) {
    QuarvelDir dir;
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up)) << session.capture().row(1);
    test_support::Screen screen = session.capture();
    // row() gives UTF-8 bytes, not cells, so one box character takes up three positions of the
    // string.
    EXPECT_EQ(screen.row(0).substr(0, 3), "\xE2\x95\x94");  // U+2554, the double corner
    // Columns 0-42 are single cells of three UTF-8 bytes each; the title follows.
    EXPECT_EQ(screen.row(0).substr(43 * 3, 14), " Quarvel 3.2  ");
    EXPECT_NE(screen.row(2).find("Quick Scan for an Exact Match between Your BIOS ROM and"),
              std::string::npos);
    // The expected count is cut out of the data file, so new records need no change here.
    // "bios_count(" is 11 characters long, so adding 11 lands on the first digit, and the second
    // cut stops before the closing bracket.
    std::string count = read_file(fs::path(PROJECT_DATA_DIR) / "quarvel.dba");
    count = count.substr(count.find("bios_count(") + 11);
    count = count.substr(0, count.find(')'));
    EXPECT_NE(screen.row(2).find("and " + count + " BIOS Database"), std::string::npos)
        << screen.row(2);
    // Row 24 is the last of the 25 rows. The escapes at the end are U+25C4 and U+2518, which
    // together draw the Enter key's bent arrow.
    EXPECT_NE(screen.row(24).find("Esc to Exit, press First Letter of Item or Highlight with "
                                  "cursor down & press \xE2\x97\x84\xE2\x94\x98"),
              std::string::npos)
        << screen.row(24);

    // An attribute holds the background in its high hex digit and the foreground in the low one,
    // so the bar's 0x71 is the window's 0x17 with the two colours exchanged.
    test_support::AttributeGrid cells = session.capture_attributes();
    EXPECT_EQ(cells.glyph(1, 3), "\xE2\x94\x8C");  // the menu's corner at row 1, column 3
    EXPECT_EQ(cells.at(0, 0), 0x17);
    EXPECT_EQ(cells.at(2, 4), 0x71);  // the bar
    EXPECT_EQ(cells.at(3, 4), 0x17);
    EXPECT_EQ(cells.at(24, 10), 0x70);

    // The redraw comes some time after the key, so the grid is polled. The Screen passed in
    // carries text without colours, hence the separate capture. Both rows are checked because the
    // bar must leave item 1 as well as reach item 2.
    session.send_keys({"Down"});
    EXPECT_TRUE(session.wait_until([&](const test_support::Screen&) {
        auto grid = session.capture_attributes();
        return grid.at(3, 4) == 0x71 && grid.at(2, 4) == 0x17;
    }));

    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(dir.read("status.txt"), "0\n");
    // stty -g prints the terminal modes as one string, so equal files mean that QUARVEL put back
    // the modes it found.
    EXPECT_EQ(dir.read("stty.before"), dir.read("stty.after"));
    test_support::Screen after = session.transcript();
    EXPECT_TRUE(after.contains("BEFORE-QUARVEL"));  // back on the shell's own screen
    EXPECT_TRUE(after.contains("AFTER-QUARVEL"));
    EXPECT_FALSE(after.contains("Main Menu"));
}

// The terminal's cursor stands where the current window's cursor is: on the bar.
TEST(QuarvelMenu, TheTerminalCursorStandsOnTheBar) {
    QuarvelDir dir;
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    // Polls until position and visibility hold in the same reading, and gives false if that does
    // not happen in time. The callers then print where the cursor stands at that moment.
    auto cursor_at = [&](int row, int col) {
        return session.wait_until([&](const test_support::Screen&) {
            TmuxSession::Cursor cursor = session.cursor();
            return cursor.row == row && cursor.col == col && cursor.visible;
        });
    };
    EXPECT_TRUE(cursor_at(2, 4)) << session.cursor().row << "," << session.cursor().col;
    session.send_keys({"Down"});
    EXPECT_TRUE(cursor_at(3, 4)) << session.cursor().row << "," << session.cursor().col;
    // End goes to the last item. The items start at row 2 and there are six of them, one for each
    // letter tried in StartsItsItemAtOnce, so the last is on row 7.
    session.send_keys({"End"});
    EXPECT_TRUE(cursor_at(7, 4)) << session.cursor().row << "," << session.cursor().col;
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST(QuarvelMenu, MonochromeOptionGivesColour07) {
    QuarvelDir dir;
    // "m" lands after the ROM option as a plain word without dashes.
    TmuxSession session(dir.command("m"), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    test_support::AttributeGrid cells = session.capture_attributes();
    EXPECT_EQ(cells.at(0, 0), 0x07);
    EXPECT_EQ(cells.at(2, 4), 0x70);
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// Each item's letter, in either case, starts its function at once, without Enter; Esc
// then brings the menu back with item 1 highlighted.
struct LetterCase {
    // The name only builds the test's name, while the key is what gets typed.
    const char* name;
    const char* key;
};

class QuarvelMenuLetter : public testing::TestWithParam<LetterCase> {};

TEST_P(QuarvelMenuLetter, StartsItsItemAtOnce) {
    QuarvelDir dir;
    // The capture program cannot store its image here, so the capture ends at once with
    // its failure text, which any key leaves.
    fs::create_directory(dir.path() / "ALL_64K.ROM");
    // With a file inside, the directory cannot be removed by a call that deletes only empty ones,
    // so the name stays taken.
    dir.write("ALL_64K.ROM/keep", "a directory that is not empty");
    std::string command = dir.command("--printer printer.out");
    TmuxSession session(command, dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({GetParam().key});
    // Printing leaves no screen of its own to wait for, because the menu comes back by itself. Its
    // sign is therefore the printer file. The cast keeps a negative char out of tolower, where it
    // would be undefined.
    bool printing = std::tolower(static_cast<unsigned char>(GetParam().key[0])) == 'p';
    if (printing) {  // the listing goes to the printer and the menu comes back
        ASSERT_TRUE(session.wait_until(
            [&](const test_support::Screen&) { return !dir.read("printer.out").empty(); }));
    } else {
        // Esc may only be sent once the menu has gone. Sent earlier, it could reach the main menu
        // and end the program.
        ASSERT_TRUE(session.wait_until([](const test_support::Screen& s) {
            return !menu_is_up(s);
        })) << session.capture().row(1);
        session.send_escape();
    }
    // The text checks come first, so the colours are captured only once the menu and its status
    // line are back. The bar must be on item 1 whichever item was started, for example after "o"
    // as well as after "q".
    EXPECT_TRUE(session.wait_until([&](const test_support::Screen& s) {
        if (!menu_is_up(s) || s.row(24).find("Esc to Exit") == std::string::npos) {
            return false;
        }
        auto cells = session.capture_attributes();
        return cells.at(2, 4) == 0x71 && cells.at(3, 4) == 0x17;
    })) << session.capture().row(2);
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(dir.read("status.txt"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Letters, QuarvelMenuLetter,
    testing::Values(LetterCase{"q", "q"}, LetterCase{"Q", "Q"}, LetterCase{"b", "b"},
                    LetterCase{"B", "B"}, LetterCase{"a", "a"}, LetterCase{"A", "A"},
                    LetterCase{"p", "p"}, LetterCase{"P", "P"}, LetterCase{"c", "c"},
                    LetterCase{"C", "C"}, LetterCase{"o", "o"}, LetterCase{"O", "O"}),
    [](const testing::TestParamInfo<LetterCase>& case_info) {
        // Makes q_lower and Q_upper, so that the two tests of a letter differ by more than case.
        return std::string(case_info.param.name) +
               (std::isupper(static_cast<unsigned char>(case_info.param.name[0])) != 0 ? "_upper"
                                                                                       : "_lower");
    });

// A null pointer leaves the working directory's file as it is, so each case states just what it
// changes.
struct FailureCase {
    // Becomes the test's name with other characters turned into underscores, so two cases must
    // still differ after that.
    const char* what;
    const char* remove;
    const char* database;  // replaces quarvel.dba when not null
    // Only a part of the standard error text, looked for anywhere in it.
    const char* message;
    const char* layout = nullptr;  // replaces quarvel1.scr when not null
};

// A database whose second record has a part number of `length` characters; one of 10 kB
// would take seconds to score in menu items 2 and 3.
std::string long_value_database(std::size_t length) {
    // A record has 19 texts, and the eleventh, the part number, is held open by the only "@" in
    // the line.
    std::string line =
        "known_bios(\"PC\",\"BIOS\",\"src\",\"1990\",\"K1\",\"FFFF5\",\"01/01/90\","
        "\"FFFFE\",\"FC\",\"FE000\",\"@\",\"FE010\",\"\",\"FE020\",\"\",\"FE030\",\"\","
        "\"FE000\",\"1234\")\r\n";
    std::string long_line = line;
    long_line.replace(long_line.find('@'), 1, std::string(length, 'P'));
    line.replace(line.find('@'), 1, "1501476");
    return line + long_line + "bios_count(2)\r\n";
}
// The cases keep c_str() pointers into these two strings, so they must live as long as the tests
// do; a temporary would leave the pointers dangling.
const std::string value_of_10_kb_database = long_value_database(10000);
// With 300 characters the whole line stays well below the limit of 1024, so it is the limit of 255
// for one text that is met. The 10 kB value meets the line limit first.
const std::string value_of_300_database = long_value_database(300);

class QuarvelStartFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(QuarvelStartFailure, ReportsOnStandardErrorWithTheTerminalRestored) {
    QuarvelDir dir;
    // The files are changed before the session starts, because QUARVEL is launched with it.
    if (GetParam().remove != nullptr) {
        fs::remove(dir.path() / GetParam().remove);
    }
    if (GetParam().database != nullptr) {
        dir.write("quarvel.dba", GetParam().database);
    }
    if (GetParam().layout != nullptr) {
        dir.write("quarvel1.scr", GetParam().layout);
    }
    TmuxSession session(dir.command(), dir.path().string());
    // These runs end without a key being pressed, so the wait is for the script's last echo, when
    // status.txt and stty.after are complete.
    ASSERT_TRUE(session.wait_for_text("AFTER-QUARVEL"));
    EXPECT_EQ(dir.read("status.txt"), "2\n");
    std::string error = dir.read("stderr.txt");
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_EQ(dir.read("stty.before"), dir.read("stty.after"));
    EXPECT_TRUE(session.transcript().contains("BEFORE-QUARVEL"));
}

// Several cases put a good line first, so the reported line number must really be counted. In the
// last case row 23 is within the screen's 0 to 24 but outside the window's 22 interior rows, 0 to
// 21. The 10 kB message stops at "of 10", which leaves the exact line length open.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuarvelStartFailure,
    testing::Values(
        FailureCase{"missing database", "quarvel.dba", nullptr, "quarvel.dba: No such file"},
        FailureCase{"missing layout", "quarvel2.scr", nullptr, "quarvel2.scr: No such file"},
        FailureCase{"syntax error", nullptr, "known_bios(\"a\",\"b\")\r\nbios_count(1)\r\n",
                    "quarvel.dba, line 1: expected known_bios with 19 texts"},
        FailureCase{"syntax error on line 2", nullptr,
                    "bios_count(0)\r\nknown_bios(\"a\" \"b\")\r\n",
                    "quarvel.dba, line 2: expected ',' or ')'"},
        FailureCase{"no count line", nullptr, "", "bios_count(N) is missing"},
        // Its line is longer than the database's line form.
        FailureCase{"a value of 10 kB", nullptr, value_of_10_kb_database.c_str(),
                    "quarvel.dba, line 2: expected a line of at most 1024 characters, found one "
                    "of 10"},
        FailureCase{"a value of 300 characters", nullptr, value_of_300_database.c_str(),
                    "quarvel.dba, line 2: expected a text of at most 255 characters as argument "
                    "11 (part_number) of known_bios, found one of 300"},
        FailureCase{"missing ROM image", "rom.bin", nullptr, "rom.bin"},
        FailureCase{"a layout row beyond the screen", nullptr, nullptr,
                    "quarvel1.scr, line 2: expected a row of 0 to 24 on the 80 by 25 screen, "
                    "found 32767",
                    "txtfield(1,2,3,\"Row\")\r\nfield(date,str,32767,2,8)\r\n"},
        // On the screen but past the main window the record display is drawn in.
        FailureCase{"a layout field past the main window", nullptr, nullptr,
                    "quarvel1.scr, line 2: expected a row of 0 to 21 inside the window's 22 by "
                    "78 interior, found 23",
                    "txtfield(1,2,3,\"Row\")\r\nfield(date,str,23,73,1)\r\n"}),
    [](const testing::TestParamInfo<FailureCase>& case_info) {
        std::string name;
        // For example, "a value of 10 kB" becomes a_value_of_10_kB, since a test name may hold
        // only letters, digits and underscores.
        for (const char* c = case_info.param.what; *c != '\0'; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
        }
        return name;
    });

// CPU time of a process so far, in clock ticks.
long cpu_ticks(int pid) {
    // The list starts at field 3 of the process's stat line, so field 14 is at index 11 and field
    // 15 at index 12. A list too short for both gives 0.
    std::vector<std::string> fields = test_support::process_stat_fields(pid);
    // utime and stime, fields 14 and 15.
    return fields.size() > 12 ? std::stol(fields[11]) + std::stol(fields[12]) : 0;
}

TEST(QuarvelMenu, WaitingAtTheMenuUsesNoCpu) {
    QuarvelDir dir;
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    // The pane's own process is the shell, so QUARVEL is searched for among the processes below
    // it.
    int pid = test_support::find_process_below(session.pane_pid(), QUARVEL_BIN);
    ASSERT_GT(pid, 0);
    // Taken once the menu is up, so the cost of starting does not count.
    long before = cpu_ticks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    long used = cpu_ticks(pid) - before;
    // At the usual 100 ticks a second, a loop that polls without sleeping would use about 300
    // ticks here; 2 leaves room for rounding.
    EXPECT_LE(used, 2) << "clock ticks of CPU time used while idling for 3 seconds";
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

}  // namespace
