// KORVATH in a real terminal at 80x25: the first picture, moving and scrolling, the
// detail pop-up, held keys, and the choice on standard output.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "records/signature_db.h"
#include "support/eden_record.h"
#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::AttributeGrid;
using test_support::shell_quote;
using test_support::TmuxSession;

// Wraps the shared eden_record so that a caller picks just the record's key and its PC name; the
// other fields, which the pop-up test compares line by line, come from eden_record.
records::SignatureRecord record(std::string sig_file, std::string pc) {
    return test_support::eden_record(std::move(sig_file), std::move(pc));
}

// A working directory with a small database of its own.
class KorvathDir : public test_support::WorkDir {
  public:
    // The lines end in CR LF, and bios_count(2) states the number of records above it, so a record
    // added here needs that count raised too. The keys matter to the tests: EDEN3-16 backs the
    // node at the left edge of the first picture, while the root's key, IBM-001, has no record
    // here.
    KorvathDir() : WorkDir("korvath-e2e") {
        write("quarvel.dba", records::format_signature_line(record("EDEN3-16", "Eden AT")) +
                                 "\r\n" +
                                 records::format_signature_line(record("IBM-005", "IBM PC/XT")) +
                                 "\r\nbios_count(2)\r\n");
    }
    // The command that runs KORVATH here; `redirect` is added to its command line. With
    // `linger` the pane stays alive a while after KORVATH ends, so its screen can be read.
    std::string command(const std::string& redirect = "", bool linger = false) const {
        // The redirection binds to KORVATH alone, since the semicolons end its command:
        // BEFORE-KORVATH still reaches the terminal, where tests look for it once the screen is
        // restored. $? is read straight after KORVATH, so status.txt holds its status, and the
        // sleep comes last so that the status is on disk while the pane lingers.
        return "sh -c " +
               shell_quote("echo BEFORE-KORVATH; QUARVEL_DATA_DIR=/nonexistent " +
                           std::string(KORVATH_BIN) + " " + redirect +
                           " 2> stderr.txt; echo $? > status.txt" + (linger ? "; sleep 5" : ""));
    }
};

// The characters of `length` cells from screen (row, col); the tree's labels are ASCII.
std::string cells(const AttributeGrid& grid, int row, int col, int length) {
    // A glyph may take several bytes, as the line-drawing characters do, so the result has
    // `length` bytes only where the cells hold ASCII.
    std::string text;
    for (int c = col; c < col + length; ++c) {
        text += grid.glyph(row, c);
    }
    return text;
}

// The title is looked for in row 0 as the sign that the help screen has given way to the tree.
const char* const tree_title = "The PC's Family Tree with 421 Family Members";

// Starts KORVATH, passes the help screen and waits for the first picture.
void start_browsing(TmuxSession& session) {
    // An ASSERT here returns from this helper and not from the test that called it, and it
    // requires the helper to return void. The key goes out after the help text is seen, so it is
    // the help screen that takes it.
    ASSERT_TRUE(session.wait_for_text("KORVATH 1.28      15 January 1991"));
    session.send_keys({"x"});
    // The title alone is not enough: the root's label in row 21 must be drawn as well, because the
    // tests aim at labels and a draw pass fills them in gradually. Tests that compare more of the
    // picture call settled() on top of this.
    ASSERT_TRUE(session.wait_until([](const test_support::Screen& s) {
        return s.row(0).find(tree_title) != std::string::npos &&
               s.row(21).find("Original IBM PC") != std::string::npos;
    })) << session.capture().row(21);
}

// KORVATH takes Enter, Esc and F10 without effect while a draw pass still runs (Enter sees
// only the labels drawn so far): the tests send them with press_until.

// Whether KORVATH has ended and its shell written the exit status.
bool ended(const KorvathDir& dir) {
    // The shell creates status.txt empty before echo writes into it, so existence alone could be
    // seen too early; a file with content means KORVATH has ended and its status can be read.
    return fs::exists(dir.path() / "status.txt") && !dir.read("status.txt").empty();
}

// Waits until the picture stops changing and returns it.
AttributeGrid settled(const TmuxSession& session) {
    // Two equal captures 100 ms apart count as settled. The raw text with its attributes is
    // compared, so a mark that moves without changing a character still counts as a change. After
    // 100 rounds, about ten seconds, the last capture is returned without a failure, and the
    // caller's own checks decide.
    std::string last = session.capture_with_attributes();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::string now = session.capture_with_attributes();
        if (now == last) {
            return test_support::parse_attributes(now);
        }
        last = now;
    }
    return test_support::parse_attributes(last);
}

// Polls until `text` stands exactly at screen (row, col), and gives false on a timeout, so callers
// wrap it in EXPECT or ASSERT. The byte length serves as the number of cells, which limits `text`
// to ASCII. It suits checks after a key, when the redraw may still be under way.
bool shows(const TmuxSession& session, int row, int col, const std::string& text) {
    return session.wait_until([&](const test_support::Screen&) {
        return cells(session.capture_attributes(), row, col, static_cast<int>(text.size())) == text;
    });
}

// Builds the list for one send_keys call, so that the presses go out together instead of one call
// per key.
std::vector<std::string> repeat(const std::string& key, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), key);
}

TEST(KorvathTerminal, FirstPictureShowsTheRootAtsAndTheCutEdenLabel) {
    KorvathDir dir;
    TmuxSession session(dir.command(), dir.path().string());
    start_browsing(session);
    AttributeGrid grid = settled(session);
    // Interior row 20, columns 22-36, is screen row 21, columns 23-37.
    EXPECT_EQ(cells(grid, 21, 23, 15), "Original IBM PC");
    // 0x70 is a label's attribute and 0x17 the background's. The label fills columns 23 to 37, so
    // both ends are checked along with the cell just left of it, which shows that the colour does
    // not spill over.
    EXPECT_EQ(grid.at(21, 23), 0x70);
    EXPECT_EQ(grid.at(21, 37), 0x70);
    EXPECT_EQ(grid.at(21, 22), 0x17);
    EXPECT_EQ(cells(grid, 18, 46, 5), " ATs ");
    // The label begins left of the view, so its visible tail starts in the first interior column,
    // which is screen column 1.
    EXPECT_EQ(cells(grid, 15, 1, 4), "3.16");
    EXPECT_EQ(grid.at(15, 1), 0x70);
    EXPECT_EQ(grid.glyph(20, 30), "\xE2\x94\xAC");  // C2h, the root's centre
    EXPECT_EQ(cells(grid, 24, 0, 10), "F10:Select");
    EXPECT_EQ(grid.at(24, 0), 0x70);
    EXPECT_EQ(session.escape_until_exit(), 0);
}

TEST(KorvathTerminal, UpOnRowZeroScrollsAndCtrlHomeGoesToTheCanvasCorner) {
    KorvathDir dir;
    TmuxSession session(dir.command(), dir.path().string());
    start_browsing(session);
    // The cursor starts on interior row 0, so Up has no row to move to and the view moves instead.
    // The picture then slides down by one: the root from screen row 21 to 22, the Eden label from
    // 15 to 16.
    session.send_keys({"Up"});
    EXPECT_TRUE(shows(session, 22, 23, "Original IBM PC")) << "the view moved up one row";
    EXPECT_TRUE(shows(session, 16, 1, "3.16"));
    session.send_keys({"C-Home"});
    // Origin (0, 0): the first chain of " PCs " from its left edge.
    EXPECT_TRUE(shows(session, 15, 1, "3.10Amstrad")) << session.capture().row(15);
    AttributeGrid grid = settled(session);
    EXPECT_EQ(cells(grid, 3, 1, 3), "3.3");  // canvas (2, 0), the chain's last node
    EXPECT_EQ(cells(grid, 6, 2, 3), "3.3");  // canvas (5, 1), centred on it
    EXPECT_EQ(grid.at(1, 1), 0x17) << "the cursor stayed on interior (0, 0)";
    EXPECT_EQ(session.escape_until_exit(), 0);
}

TEST(KorvathTerminal, EndGoesToColumn77AndCtrlRightFrom75Scrolls8) {
    KorvathDir dir;
    TmuxSession session(dir.command(), dir.path().string());
    start_browsing(session);
    // Fourteen steps from interior row 0 reach interior row 14, which is screen row 15, the row of
    // the AT&T label.
    session.send_keys(repeat("Down", 14));
    session.send_keys({"End"});
    // Interior (14, 77) is on "AT&T 6310 1.04" (canvas 905-918), cut at the right edge.
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        return session.capture_attributes().at(15, 78) == 0x01;
    }));
    // The label starts at screen column 76, interior 75, and at canvas column 905, so the view's
    // left edge is at canvas column 830 here.
    AttributeGrid at_end = settled(session);
    EXPECT_EQ(cells(at_end, 15, 76, 3), "AT&");
    EXPECT_EQ(cells(at_end, 21, 23, 15), "Original IBM PC") << "End does not scroll";

    // Two steps left put the cursor on interior column 75, still on the label's first character.
    // Ctrl+Right then moves the view's edge from canvas column 830 to 838: the root goes from
    // screen column 23 to 15 and the label from 76 to 68, which leaves room for 11 of its 14
    // characters.
    session.send_keys({"Left", "Left", "C-Right"});
    EXPECT_TRUE(shows(session, 21, 15, "Original IBM PC")) << "the view moved 8 columns";
    AttributeGrid grid = settled(session);
    EXPECT_EQ(cells(grid, 15, 68, 11), "AT&T 6310 1");
    EXPECT_EQ(grid.at(15, 78), 0x01);
    EXPECT_EQ(grid.at(15, 68), 0x01);
    EXPECT_EQ(session.escape_until_exit(), 0);
}

TEST(KorvathTerminal, EnterOnANodeWithARecordOpensItsPopUp) {
    KorvathDir dir;
    TmuxSession session(dir.command(), dir.path().string());
    start_browsing(session);
    // Interior (14, 0) is the first visible cell of the cut "3.16" label, whose record is
    // EDEN3-16.
    session.send_keys(repeat("Down", 14));
    ASSERT_TRUE(session.press_until("Enter", [&] {
        return session.capture().contains("       PC: Eden AT");
    })) << session.capture().row(15);
    AttributeGrid grid = settled(session);
    // The pop-up's first text starts at the cursor's cell, screen (15, 1).
    EXPECT_EQ(grid.glyph(14, 0), "\xE2\x94\x8C");
    EXPECT_EQ(grid.glyph(14, 33), "\xE2\x94\x90");
    EXPECT_EQ(grid.glyph(24, 0), "\xE2\x94\x94");
    EXPECT_NE(cells(grid, 14, 1, 32).find("EDEN3-16"), std::string::npos);
    const std::vector<std::string> lines = {
        "       PC: Eden AT",        "     BIOS: Eden BIOS 3.16",
        "   Source: a contributor",  " Model Id: FC",
        "     Date: 06/12/88",       "   Part #: EDN-316",
        "   Compat: IBM COMPATIBLE", "Copyright: (C) 1988 Eden Systems",
        "      Rev: Rev 3.16",
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        int row = 15 + static_cast<int>(i);
        EXPECT_EQ(cells(grid, row, 1, static_cast<int>(lines[i].size())), lines[i]);
        // The first line carries the highlight, 0x71; the others have the plain 0x17.
        EXPECT_EQ(grid.at(row, 1), i == 0 ? 0x71 : 0x17) << "line " << i + 1;
    }
    session.send_escape();
    // The pop-up's bottom border covered row 24, so the return of the key line there shows that
    // the cells beneath were redrawn.
    EXPECT_TRUE(shows(session, 24, 0, "F10:Select")) << "the pop-up is gone";
    EXPECT_TRUE(shows(session, 15, 1, "3.16"));
    EXPECT_EQ(session.escape_until_exit(), 0);
}

TEST(KorvathTerminal, EnterOnAGroupNodeShowsNothing) {
    KorvathDir dir;
    TmuxSession session(dir.command(), dir.path().string());
    start_browsing(session);
    // 17 down and 46 right lead to interior (17, 46), screen (18, 47), the second cell of " ATs ",
    // which starts at column 46. The wait for 0x01, the attribute of the label under the cursor,
    // makes sure that Enter is not sent before the cursor has arrived.
    session.send_keys(repeat("Down", 17));
    session.send_keys(repeat("Right", 46));
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        return session.capture_attributes().at(18, 47) == 0x01;
    })) << "the cursor on \" ATs \"";
    session.send_keys({"Enter", "Down"});
    // Down reached the browser, not a pop-up: the mark left " ATs ".
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        return session.capture_attributes().at(18, 47) == 0x70;
    }));
    EXPECT_FALSE(session.capture().contains("PC: "));
    EXPECT_EQ(session.escape_until_exit(), 0);
}

TEST(KorvathTerminal, F10OnTheRootPrintsItsKeyAfterTheScreenIsRestored) {
    KorvathDir dir;
    // The pane must outlive KORVATH here, because the restored screen is read after the program
    // has ended; without `linger` it could be gone by then.
    TmuxSession session(dir.command("", true), dir.path().string());
    start_browsing(session);
    // Interior (20, 25) is screen (21, 26), inside the root's label at columns 23 to 37. The tests
    // that choose the root take this same path.
    session.send_keys(repeat("Down", 20));
    session.send_keys(repeat("Right", 25));
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        return session.capture_attributes().at(21, 26) == 0x01;
    }));
    ASSERT_TRUE(session.press_until("F10", [&] { return ended(dir); }));
    test_support::Screen screen = session.capture();
    EXPECT_EQ(screen.row(0).substr(0, 14), "BEFORE-KORVATH");
    // The key printed is the root node's own: the small database has no IBM-001 record, so a
    // choice does not depend on one.
    EXPECT_EQ(screen.row(1).substr(0, 15), "Choice= IBM-001");
    EXPECT_EQ(dir.read("status.txt"), "0\n");
    EXPECT_EQ(dir.read("stderr.txt"), "");
}

TEST(KorvathTerminal, ExtendedKeyLeavesTheHelpScreenAndIsConsumedWhole) {
    KorvathDir dir;
    TmuxSession session(dir.command("> choice.txt", true), dir.path().string());
    ASSERT_TRUE(session.wait_for_text("KORVATH 1.28      15 January 1991"));
    // Down reaches a terminal program as a sequence of several bytes. Were just the first one
    // taken to leave the help screen, the rest would be read as further keys by the browser.
    session.send_keys({"Down"});
    ASSERT_TRUE(session.wait_until([](const test_support::Screen& s) {
        return s.row(0).find(tree_title) != std::string::npos;
    }));
    // Had the Down reached the browser, 20 more would put the cursor on row 21.
    session.send_keys(repeat("Down", 20));
    session.send_keys(repeat("Right", 25));
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        return session.capture_attributes().at(21, 26) == 0x01;
    })) << "the cursor is on the root's label";
    ASSERT_TRUE(session.press_until("F10", [&] { return ended(dir); }));
    EXPECT_EQ(dir.read("choice.txt"), "Choice= IBM-001\n");
}

TEST(KorvathTerminal, ChoiceAloneGoesToARedirectedStandardOutput) {
    KorvathDir dir;
    TmuxSession session(dir.command("> choice.txt", true), dir.path().string());
    start_browsing(session);  // the tree is on the terminal all the same
    session.send_keys(repeat("Down", 20));
    session.send_keys(repeat("Right", 25));
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        return session.capture_attributes().at(21, 26) == 0x01;
    }));
    ASSERT_TRUE(session.press_until("F10", [&] { return ended(dir); }));
    EXPECT_EQ(dir.read("choice.txt"), "Choice= IBM-001\n");
    EXPECT_EQ(dir.read("status.txt"), "0\n");
    test_support::Screen screen = session.capture();
    EXPECT_EQ(screen.row(0).substr(0, 14), "BEFORE-KORVATH");
    // The choice must go to the file alone, so its text may not turn up on the restored screen as
    // well.
    EXPECT_FALSE(screen.contains("Choice="));
}

TEST(KorvathTerminal, EscEndsWithNothingOnStandardOutput) {
    KorvathDir dir;
    TmuxSession session(dir.command("> choice.txt", true), dir.path().string());
    start_browsing(session);
    // The shell creates choice.txt through the redirection even when nothing is written, so the
    // empty text read next stands for a run without a choice.
    ASSERT_TRUE(session.press_until("Escape", [&] { return ended(dir); }));
    EXPECT_EQ(dir.read("choice.txt"), "");
    EXPECT_EQ(session.capture().row(0).substr(0, 14), "BEFORE-KORVATH");
}

TEST(KorvathTerminal, MissingDatabaseEndsWithAReportNamingIt) {
    KorvathDir dir;
    // The constructor has just written the database, so it is removed before the session starts
    // KORVATH. start_browsing cannot be used here, since it waits for a first picture that does
    // not come; the help screen still appears and needs its key.
    fs::remove(dir.path() / "quarvel.dba");
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_for_text("KORVATH 1.28"));
    session.send_keys({"x"});
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        return fs::exists(dir.path() / "status.txt") && !dir.read("status.txt").empty();
    }));
    EXPECT_NE(dir.read("status.txt"), "0\n");
    EXPECT_NE(dir.read("stderr.txt").find("quarvel.dba"), std::string::npos)
        << dir.read("stderr.txt");
}

TEST(KorvathTerminal, HundredArrowKeysAtOnceAreAllActedOn) {
    KorvathDir dir;
    TmuxSession held(dir.command(), dir.path().string());
    start_browsing(held);
    std::vector<std::string> keys = repeat("Down", 20);
    std::vector<std::string> rights = repeat("Right", 100);
    keys.insert(keys.end(), rights.begin(), rights.end());
    // All 120 keys go out in one call, faster than a redraw per key would keep up with, so a lost
    // key would leave the root at another column.
    held.send_keys(keys);
    // 77 steps to column 77, then 23 columns of scrolling: the root from interior -1.
    ASSERT_TRUE(shows(held, 21, 1, "riginal IBM PC")) << held.capture().row(21);
    AttributeGrid last = settled(held);
    EXPECT_EQ(cells(last, 18, 23, 5), " ATs ");

    // The same place reached one key at a time gives the same picture.
    KorvathDir dir2;
    // A second directory keeps the two runs' stderr.txt and status.txt apart, as `held` is still
    // running while this one is driven.
    TmuxSession stepped(dir2.command(), dir2.path().string());
    start_browsing(stepped);
    for (int i = 0; i < 20; ++i) {
        stepped.send_keys({"Down"});
    }
    for (int i = 0; i < 10; ++i) {
        stepped.send_keys({"C-Right"});
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    ASSERT_TRUE(shows(stepped, 21, 1, "riginal IBM PC"));
    AttributeGrid reference = settled(stepped);
    // All 80x25 cells are compared, with characters and attributes, so remains of skipped redraws
    // or a mark left on the wrong label would show up as a difference.
    for (int row = 0; row < 25; ++row) {
        for (int col = 0; col < 80; ++col) {
            ASSERT_EQ(last.glyph(row, col), reference.glyph(row, col)) << row << "," << col;
            ASSERT_EQ(last.at(row, col), reference.at(row, col)) << row << "," << col;
        }
    }
    EXPECT_EQ(held.escape_until_exit(), 0);
}

TEST(KorvathTerminal, ChoiceThatCannotBeWrittenIsAFailure) {
    KorvathDir dir;
    // Writes to /dev/full fail with a "no space" error, while standard error still goes to its own
    // file and can carry the report. Only files are read afterwards, so the pane need not linger.
    TmuxSession session(dir.command("> /dev/full"), dir.path().string());
    start_browsing(session);
    session.send_keys(repeat("Down", 20));
    session.send_keys(repeat("Right", 25));
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        return session.capture_attributes().at(21, 26) == 0x01;
    }));
    ASSERT_TRUE(session.press_until("F10", [&] { return ended(dir); }));
    EXPECT_EQ(dir.read("status.txt"), "1\n");
    EXPECT_NE(dir.read("stderr.txt").find("standard output"), std::string::npos)
        << dir.read("stderr.txt");
}

TEST(KorvathCommandLine, VersionAndHelpNeedNoTerminal) {
    // These commands run without a tmux session, so an answer that needed the full screen would
    // fail here.
    EXPECT_EQ(test_support::run_and_read(std::string(KORVATH_BIN) + " --version"),
              "korvath 1.28\n");
    EXPECT_NE(test_support::run_and_read(std::string(KORVATH_BIN) + " --help").find("Choice= "),
              std::string::npos);
    // The complaint about an unknown option goes to standard error, so 2>&1 joins it to the output
    // that is searched.
    EXPECT_NE(
        test_support::run_and_read(std::string(KORVATH_BIN) + " --bogus 2>&1").find("korvath: "),
        std::string::npos);
}

}  // namespace
