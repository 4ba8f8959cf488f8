// QUARVEL's customization menu and its database listing, run in a real terminal. The
// listing goes to a printer file; the clock is fixed with faketime.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/numbered_records.h"
#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::shell_quote;
using test_support::TmuxSession;

// A listing layout small enough to write its printout by hand. Rows 0 and 12 are never
// printed.
const std::string small_layout =
    "txtfield(0,0,5,\"Never\")\r\n"
    "txtfield(1,0,4,\"Key:\")\r\n"
    "field(bios_sig_file,str,1,10,8)\r\n"
    "field(model,str,2,4,2)\r\n"
    "txtfield(11,2,3,\"End\")\r\n"
    "txtfield(12,0,5,\"Below\")\r\n"
    "windowsize(13,132)\r\n";

// A working directory with the shipped layouts, the demonstration database and a ROM image.
class ToolsDir : public test_support::WorkDir {
  public:
    // After these calls quarvel.dba holds the demonstration records, which tests below read back
    // as QVDEMO01 and QVDEMO04. Tests that need other data write over the files before they start
    // a session.
    ToolsDir() : WorkDir("quarvel-tools") {
        add_shipped_data();
        add_demo_database();
        add_blank_rom();
    }
    // QUARVEL here with this printer, the clock started at `clock` (faketime's "@" form);
    // its standard error and exit status go to files.
    std::string command(const std::string& printer,
                        const std::string& clock = "1991-05-03 09:05:00") const {
        // Quoting keeps the printer one argument of QUARVEL. Without it a value such as "|exit 3"
        // would make a pipe in the script itself instead of reaching the program.
        return command_with("", "--printer " + shell_quote(printer), clock);
    }
    // The same with shell assignments before the program and its printer arguments as given.
    std::string command_with(const std::string& environment, const std::string& printer_args,
                             const std::string& clock = "1991-05-03 09:05:00") const {
        // The assignments stand before faketime, which passes them on to QUARVEL. TZ=UTC makes the
        // printed hour the same on each machine. With "@" the clock starts at the given time and
        // runs on, so a start at second 00 leaves a full minute before the printed time would
        // change. The printer arguments are not quoted here, so the caller must do that.
        return "sh -c " + shell_quote(
                              "echo BEFORE-QUARVEL; stty -g > stty.before; "
                              "QUARVEL_DATA_DIR=/nonexistent TZ=UTC " +
                              environment + " faketime -f " + shell_quote("@" + clock) + " " +
                              std::string(QUARVEL_BIN) + " --rom rom.bin " + printer_args +
                              " 2> stderr.txt; echo $? > status.txt; "
                              "stty -g > stty.after; echo AFTER-QUARVEL");
    }
};

using test_support::menu_is_up;
// Recognised by the window's title, with the blanks that surround it in the frame.
bool options_up(const test_support::Screen& s) {
    return s.contains(" Select an Option ");
}
bool picker_up(const test_support::Screen& s) {
    return s.contains(" Color selection ");
}

// From the main menu through the customization menu's "c" into the colour picker.
bool open_colour_picker(TmuxSession& session) {
    // Each key is sent only when the window that takes it is up. Failure is returned rather than
    // asserted, because gtest's ASSERT macros work only in functions returning void; callers wrap
    // the call in ASSERT_TRUE.
    if (!session.wait_until(menu_is_up)) {
        return false;
    }
    session.send_text("o");
    if (!session.wait_until(options_up)) {
        return false;
    }
    session.send_text("c");
    return session.wait_until(picker_up);
}

// --- The printer stream -------------------------------------------------------------------

const std::string separator = std::string(10, ' ') + std::string(101, '\xC4') + "\r\n";

// Three lines: the title, an empty line and the separator. The blanks before the tab in the
// default pad a short date; "30 September, 1999", used further down, is long enough to have none.
std::string header(int page, const std::string& date_and_time = "3 May, 1991      \t09:05") {
    std::string number = std::to_string(page);
    // Page numbers are right-aligned to two places and grow beyond that: " 9", "10", "100".
    if (number.size() < 2) {
        number = " " + number;
    }
    return "          Quarvel Project - Database Listing - \t" + date_and_time + "\t\t\tPage " +
           number + "\r\n\r\n" + separator;
}

// Record n of test_support::numbered_database(), printed through small_layout.
std::string small_block(int n) {
    // Mirrors small_layout: the key's field starts at column 10, so six blanks follow the four
    // characters of "Key:", and the model stands at column 4. Change the two together.
    std::string block = "Key:      K" + std::to_string(n) + "\r\n    FC\r\n";
    // Rows 3 to 10 hold no item and still print as eight empty lines. With rows 1, 2 and 11 a
    // record takes eleven lines.
    for (int row = 3; row <= 10; ++row) {
        block += "\r\n";
    }
    return block + "  End\r\n";
}

// The expected stream from a plan of words: "H<n>" a page header, "<a>-<b>" records a to
// b through small_layout, "F" a form feed.
std::string from_plan(const std::string& plan) {
    // "H1 1-2 F", for example, gives the header of page 1, the blocks of records 1 and 2, and a
    // form feed. Words are split at blanks, so extra blanks in a plan do no harm.
    std::istringstream words(plan);
    std::string word;
    std::string stream;
    while (words >> word) {
        if (word == "F") {
            stream += '\f';
        } else if (word[0] == 'H') {
            stream += header(std::stoi(word.substr(1)));
        } else {
            std::size_t dash = word.find('-');
            // Both ends are included, so a single record is written as "15-15".
            for (int n = std::stoi(word.substr(0, dash)); n <= std::stoi(word.substr(dash + 1));
                 ++n) {
                stream += small_block(n);
            }
        }
    }
    return stream;
}

// Full pages `first` to `last` of `per_page` records each, every one followed by the form
// feed and the next page's header.
std::string full_pages(int first, int last, int per_page) {
    // The header of the first page is left to the caller, because each page here ends with the
    // header of the one after it. The blank at the end separates the plan from whatever is
    // appended.
    std::string plan;
    for (int page = first; page <= last; ++page) {
        // With 7 records a page, page 2 starts at (2 - 1) * 7 + 1 = 8 and becomes "8-14 F H3 ".
        int from = (page - 1) * per_page + 1;
        plan += std::to_string(from) + "-" + std::to_string(from + per_page - 1) + " F H" +
                std::to_string(page + 1) + " ";
    }
    return plan;
}

struct StreamCase {
    const char* what;
    int records;
    bool five_per_page;  // "6 Lines/Inch Printer Output" chosen first, with the key `choose`
    // Used only when five_per_page is set.
    const char* choose;
    // A string rather than a pointer like its neighbours, since some plans are put together with
    // full_pages and need an owner.
    std::string plan;
};

// gtest finds this by its name and argument type, and shows the case by its label instead of
// dumping the struct's bytes.
void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.what;
}

// Starts QUARVEL, applies the customization keys, prints, leaves; the printer file.
std::string print_through_menu(const ToolsDir& dir, const std::vector<std::string>& options) {
    // The checks here are EXPECTs because the function returns a value. After a failed one it
    // carries on and returns whatever the printer file holds.
    TmuxSession session(dir.command("printer.out"), dir.path().string());
    EXPECT_TRUE(session.wait_until(menu_is_up));
    if (!options.empty()) {
        session.send_text("o");
        EXPECT_TRUE(session.wait_until(options_up));
        // The keys are sent without waiting in between; the terminal keeps them until the menu
        // reads them.
        for (const std::string& key : options) {
            session.send_text(key);
        }
        session.send_escape();
        // Waits for the main menu before "p" is typed, since the customization menu would take the
        // key as one of its own.
        EXPECT_TRUE(session.wait_until(
            [](const test_support::Screen& s) { return menu_is_up(s) && !options_up(s); }));
    }
    session.send_text("p");
    // Typed ahead: Esc stays in the terminal's input until the listing is done and the main menu
    // reads it.
    session.send_escape();
    // The longest listing has 693 records, hence the longer limit. The printer file is read only
    // after the program has ended, when it is complete.
    EXPECT_EQ(session.wait_for_exit(std::chrono::seconds(30)), 0);
    EXPECT_EQ(dir.read("status.txt"), "0\n") << dir.read("stderr.txt");
    return dir.read("printer.out");
}

class ListingStream : public testing::TestWithParam<StreamCase> {};

TEST_P(ListingStream, IsExactlyTheExpectedBytes) {
    const StreamCase& c = GetParam();
    ToolsDir dir;
    // Both files must be in place before print_through_menu starts the program.
    dir.write("quarvel2.scr", small_layout);
    dir.write("quarvel.dba", test_support::numbered_database(c.records));
    std::vector<std::string> options;
    if (c.five_per_page) {
        options.push_back(c.choose);
    }
    std::string stream = print_through_menu(dir, options);
    std::string expected = from_plan(c.plan);
    // The sizes are compared first, so that the loop below can index both strings with the same i.
    ASSERT_EQ(stream.size(), expected.size());
    for (std::size_t i = 0; i < stream.size(); ++i) {
        // Stops at the first difference and shows 80 bytes around it, instead of two whole
        // streams. At byte 100 the excerpt starts at byte 60; within the first 40 bytes it starts
        // at 0.
        ASSERT_EQ(stream[i], expected[i]) << "first difference at byte " << i << ": ..."
                                          << stream.substr(i > 40 ? i - 40 : 0, 80);
    }
}

// A full page is followed at once by a form feed and the next header, even when no record is left:
// 14 records at seven a page end with an empty page 3, and 693 = 99 * 7 with an empty page 100. 64
// = 9 * 7 + 1 and 501 = 100 * 5 + 1 put one record on the last page, where the page number has
// grown to two and three digits. "6" and "l" both choose five a page.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListingStream,
    testing::Values(
        StreamCase{"EmptyDatabase", 0, false, "", "H1 F"},
        StreamCase{"OneRecord", 1, false, "", "H1 1-1 F"},
        StreamCase{"FourteenAtSeven", 14, false, "", "H1 1-7 F H2 8-14 F H3 F"},
        StreamCase{"FifteenAtSeven", 15, false, "", "H1 1-7 F H2 8-14 F H3 15-15 F"},
        StreamCase{"FifteenAtFiveBySix", 15, true, "6", "H1 1-5 F H2 6-10 F H3 11-15 F H4 F"},
        StreamCase{"SixteenAtFiveByL", 16, true, "l", "H1 1-5 F H2 6-10 F H3 11-15 F H4 16-16 F"},
        StreamCase{"PageTen", 64, false, "", "H1 " + full_pages(1, 9, 7) + "64-64 F"},
        StreamCase{"PageOneHundred", 693, false, "", "H1 " + full_pages(1, 99, 7) + "F"},
        StreamCase{"PageOneHundredAtFive", 501, true, "6",
                   "H1 " + full_pages(1, 100, 5) + "501-501 F"}),
    [](const testing::TestParamInfo<StreamCase>& case_info) {
        return std::string(case_info.param.what);
    });

TEST(ListingStreamHeader, DateAndTimeComeFromTheClock) {
    ToolsDir dir;
    dir.write("quarvel2.scr", small_layout);
    dir.write("quarvel.dba", test_support::numbered_database(1));
    // A day of two digits, a long month name and an afternoon hour, to differ from the default
    // clock in each part of the date and time.
    TmuxSession session(dir.command("printer.out", "1999-09-30 14:07:00"), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_text("p");
    session.send_escape();
    ASSERT_EQ(session.wait_for_exit(), 0);
    EXPECT_EQ(dir.read("printer.out"),
              header(1, "30 September, 1999\t14:07") + small_block(1) + "\f");
}

TEST(ListingStreamLayout, ShippedLayoutPrintsEachRecordAsElevenLines) {
    ToolsDir dir;
    // The first and the last record of the demonstration database; the last has empty
    // values.
    std::istringstream shipped(dir.read("quarvel.dba"));
    // getline takes off the newline but leaves the carriage return, so adding "\n" gives back each
    // line as it was in the file.
    std::vector<std::string> lines;
    for (std::string line; std::getline(shipped, line);) {
        lines.push_back(line + "\n");
    }
    // Four records and the count line are the least that the indexes below need.
    ASSERT_GE(lines.size(), 5u);
    ASSERT_NE(lines[3].find("QVDEMO04"), std::string::npos);
    // The count line is written anew, because it must agree with the two records kept.
    dir.write("quarvel.dba", lines[0] + lines[3] + "bios_count(2)\r\n");
    std::string stream = print_through_menu(dir, {});

    const std::string indent(10, ' ');
    // The date stands at a fixed column whatever the length of the name before it: 22 characters
    // and 29 blanks here, 24 and 27 in the second record, 51 both times.
    std::string first =
        indent + "Signature: QVDEMO01  PC: Quarvel demonstration AT\r\n" + indent +
        "BIOS:      Quarvel Demo BIOS 1.00" + std::string(29, ' ') + "Dated: 04/01/91\r\n" +
        indent + "Source:    Quarvel project sample data\r\n" + indent +
        "Field           Address  Text in the ROM\r\n" + indent +
        "BIOS Date       FFFF5    04/01/91\r\n" + indent + "Model Id        FFFFE    FC\r\n" +
        indent + "Part Number     FE000    QV-1000-A\r\n" + indent +
        "Compatibility   FE010    IBM COMPATIBLE 286 BIOS\r\n" + indent +
        "Copyright       FE040    Copyright (C) 1991 Quarvel Project\r\n" + indent +
        "OEM Revision    FE080    Rev 1.00\r\n" + indent + "CRC from        FE000    0000\r\n";
    // Compatibility and OEM Revision are empty in this record. Their lines end right after the
    // address, without blanks up to the column where the text would have started.
    std::string last =
        indent + "Signature: QVDEMO04  PC: Quarvel demonstration PC\r\n" + indent +
        "BIOS:      Quarvel Demo PC BIOS 1.0" + std::string(27, ' ') + "Dated: 04/24/81\r\n" +
        indent + "Source:    Quarvel project sample data\r\n" + indent +
        "Field           Address  Text in the ROM\r\n" + indent +
        "BIOS Date       FFFF5    04/24/81\r\n" + indent + "Model Id        FFFFE    FF\r\n" +
        indent + "Part Number     FE000    QV-81\r\n" + indent + "Compatibility   FE008\r\n" +
        indent + "Copyright       FE040    (C) 1981 Quarvel Project\r\n" + indent +
        "OEM Revision    FE060\r\n" + indent + "CRC from        FE000    0000\r\n";
    EXPECT_EQ(stream, header(1) + first + last + "\f");
}

TEST(ListingStreamLayout, OverlappingItemsAndLongValues) {
    ToolsDir dir;
    // A field's declared length does not cut its value; what cuts it is the start of the next item
    // on the row. The pc field is declared 3 long but prints 8 characters, up to the "|" at column
    // 8.
    dir.write("quarvel2.scr",
              // Row 1: a value runs into the next text and is cut at its column.
              "field(pc,str,1,0,3)\r\n"
              "txtfield(1,8,1,\"|\")\r\n"
              // Row 2: a field overwrites the tail of a text that runs into it.
              "txtfield(2,0,10,\"Signature:\")\r\n"
              "field(bios_sig_file,str,2,6,8)\r\n"
              // Row 3: a text and a field at one column: the text, listed after, wins.
              "txtfield(3,4,3,\"TXT\")\r\n"
              "field(model,str,3,4,2)\r\n"
              // Row 4: a field with no value, then a text.
              "field(data_source,str,4,0,20)\r\n"
              "txtfield(4,5,4,\"Here\")\r\n"
              // Row 5: the last item, at the screen's last column, runs past column 131
              // and is printed whole.
              "field(source,str,5,79,4)\r\n"
              // Row 6: an empty value leaves no blanks behind.
              "txtfield(6,0,3,\"Rev\")\r\n"
              "field(oem_revision,str,6,30,10)\r\n");
    // The source text has 75 characters. From column 79 it reaches column 153, well beyond the
    // wide paper's last column, 131.
    dir.write(
        "quarvel.dba",
        "known_bios(\"A long PC name\",\"B\",\"Source text of the record, which runs on past the "
        "last column of wide paper\",\"D\",\"KEY1\","
        "\"FFFF5\",\"01/01/90\",\"FFFFE\",\"FC\",\"FE000\",\"\",\"FE010\",\"\",\"FE020\",\"\","
        "\"FE030\",\"\",\"FE000\",\"0000\")\r\nbios_count(1)\r\n");
    std::string stream = print_through_menu(dir, {});
    // Row by row: "Signature:" keeps its first 6 characters before KEY1 takes over at column 6,
    // and the model at column 4 gives way to TXT. The five empty lines at the end are rows 7 to
    // 11: a record fills eleven lines even though this layout stops at row 6.
    std::string record =
        "A long P|\r\n"
        "SignatKEY1\r\n"
        "    TXT\r\n"
        "     Here\r\n" +
        std::string(79, ' ') +
        "Source text of the record, which runs on past the last column of wide paper\r\n" +
        "Rev\r\n"
        "\r\n\r\n\r\n\r\n\r\n";
    EXPECT_EQ(stream, header(1) + record + "\f");
}

TEST(ListingThenRecordDisplay, TheRecordFormComesBackWithTheMachinesLabel) {
    // The listing leaves its own layout current and empties the values; the record display
    // after it still shows the record form, with the label the menu sets again.
    ToolsDir dir;
    TmuxSession session(dir.command("printer.out"), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_text("p");
    // The status line has to begin with "Esc to Exit" again, because row 24 reads "Printing..."
    // while the listing runs.
    ASSERT_TRUE(session.wait_until([](const test_support::Screen& s) {
        return menu_is_up(s) && s.row(24).find("Esc to Exit") == 0;
    }));
    session.send_text("a");
    ASSERT_TRUE(session.wait_until([](const test_support::Screen& s) {
        return s.contains("Database entry") && s.contains("Overall match") &&
               s.contains("your BIOS ROM");
    })) << session.capture().row(1);
    // "Signature:" is a text of the listing's layout, so finding it here would mean that the wrong
    // layout was drawn.
    EXPECT_FALSE(session.capture().contains("Signature:"));
    session.send_escape();
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
    // Makes sure that a listing was in fact printed before the record display; otherwise the test
    // would show nothing about their order.
    EXPECT_NE(dir.read("printer.out").find("Signature: QVDEMO01"), std::string::npos);
}

// --- Which printer ---------------------------------------------------------------------------

struct DestinationCase {
    // Used unchanged as the test's name, so it may hold only letters, digits and underscores.
    const char* what;
    const char* environment;   // shell assignments before the program
    const char* printer_args;  // its printer arguments
    const char* lands_in;      // the file the listing reaches
    const char* untouched;     // a destination named but not chosen, or null
};

void PrintTo(const DestinationCase& c, std::ostream* out) {
    *out << c.what;
}

class PrinterDestination : public testing::TestWithParam<DestinationCase> {};

TEST_P(PrinterDestination, TheListingReachesTheChosenPrinter) {
    const DestinationCase& c = GetParam();
    ToolsDir dir;
    dir.write("quarvel2.scr", small_layout);
    dir.write("quarvel.dba", test_support::numbered_database(2));
    // A stand-in for the system's spooler, found first on the PATH.
    fs::create_directory(dir.path() / "bin");
    // The script copies its standard input to spooled.out in the directory it runs in, the
    // session's working directory.
    dir.write("bin/lp", "#!/bin/sh\ncat > spooled.out\n");
    // A file just written has no execute permission, and the shell could not run it as a command
    // without that.
    fs::permissions(dir.path() / "bin/lp", fs::perms::owner_all);
    TmuxSession session(
        dir.command_with(std::string("PATH=\"$PWD/bin:$PATH\" ") + c.environment, c.printer_args),
        dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_text("p");
    session.send_escape();
    ASSERT_EQ(session.wait_for_exit(std::chrono::seconds(30)), 0);
    EXPECT_EQ(dir.read("status.txt"), "0\n") << dir.read("stderr.txt");
    // The same bytes are expected from each destination, so the way to the printer must not alter
    // the stream.
    EXPECT_EQ(dir.read(c.lands_in), from_plan("H1 1-2 F"));
    if (c.untouched != nullptr) {
        EXPECT_FALSE(fs::exists(dir.path() / c.untouched));
    }
}

// Shows the order of choice: the option first, then QUARVEL_PRINTER, then lp. A leading "|" makes
// the rest a command that reads the listing; without it the value names a file.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterDestination,
    testing::Values(DestinationCase{"NothingNamedPipesIntoLp", "", "", "spooled.out", nullptr},
                    DestinationCase{"EnvironmentNamesAFile", "QUARVEL_PRINTER=env.prn", "",
                                    "env.prn", "spooled.out"},
                    DestinationCase{"EnvironmentNamesACommand",
                                    "QUARVEL_PRINTER='|cat > piped.out'", "", "piped.out",
                                    "spooled.out"},
                    DestinationCase{"OptionWinsOverTheEnvironment", "QUARVEL_PRINTER=env.prn",
                                    "--printer option.prn", "option.prn", "env.prn"}),
    [](const testing::TestParamInfo<DestinationCase>& case_info) {
        return std::string(case_info.param.what);
    });

TEST(PrinterDestinationRefused, AnEmptyPrinterIsRefusedBeforeTheScreenComesUp) {
    ToolsDir dir;
    TmuxSession session(dir.command(""), dir.path().string());
    // The menu does not come up in this run, so the wait is for the script's last line, after
    // which the files read below are complete.
    ASSERT_TRUE(session.wait_for_text("AFTER-QUARVEL"));
    EXPECT_EQ(dir.read("status.txt"), "2\n");
    EXPECT_NE(dir.read("stderr.txt").find("option --printer needs a file or |command"),
              std::string::npos)
        << dir.read("stderr.txt");
    EXPECT_EQ(dir.read("stty.before"), dir.read("stty.after"));
}

// --- Printer failures -----------------------------------------------------------------------

struct FailureCase {
    // The menu tests have a struct of this name too. Both are in unnamed namespaces, so they stay
    // separate types.
    const char* what;
    const char* printer;
    const char* device_text;  // shown with the prompt and named in the report
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.what;
}

class PrinterFailure : public testing::TestWithParam<FailureCase> {};

// Shared by the tests below, which wait for it to appear and, after Ignore or Retry, to go away.
const char* const prompt = "Retry, Cancel or Ignore (r/c/i): ";

TEST_P(PrinterFailure, CancelEndsThroughTheFatalReportWithTheTerminalRestored) {
    ToolsDir dir;
    TmuxSession session(dir.command(GetParam().printer), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_text("p");
    // The answer may be typed only when the question is up. On failure the message shows row 12 of
    // the screen.
    ASSERT_TRUE(session.wait_for_text(prompt)) << session.capture().row(12);
    EXPECT_TRUE(session.capture().contains(GetParam().device_text));
    // find() giving 0 means that the status line starts with this text, not merely that it
    // contains it.
    EXPECT_EQ(session.capture().row(24).find("Printing..."), 0u);
    session.send_text("c");
    ASSERT_TRUE(session.wait_for_text("AFTER-QUARVEL"));
    EXPECT_EQ(dir.read("status.txt"), "2\n");
    // Cancel ends the program with a report on standard error that names both the cause and what
    // was being done at the time.
    std::string report = dir.read("stderr.txt");
    EXPECT_NE(report.find(GetParam().device_text), std::string::npos) << report;
    EXPECT_NE(report.find("(while printing)"), std::string::npos) << report;
    EXPECT_EQ(dir.read("stty.before"), dir.read("stty.after"));
    // The visible screen is examined here, because the point is what the user is left looking at.
    test_support::Screen after = session.capture();
    // Back on the shell's own screen, with nothing of the prompt or the windows left.
    EXPECT_TRUE(after.contains("AFTER-QUARVEL"));
    EXPECT_FALSE(after.contains("Retry, Cancel"));
    EXPECT_FALSE(after.contains("Quarvel 3.2"));
}

TEST_P(PrinterFailure, IgnoreGoesBackToTheMenuWithNothingLeftOnScreen) {
    ToolsDir dir;
    TmuxSession session(dir.command(GetParam().printer), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    // Taken with the menu up and nothing printed yet, as the picture that Ignore has to bring
    // back.
    test_support::Screen before = session.capture();
    session.send_text("p");
    ASSERT_TRUE(session.wait_for_text(prompt));
    session.send_text("i");
    ASSERT_TRUE(session.wait_until(
        [](const test_support::Screen& s) { return menu_is_up(s) && !s.contains(prompt); }));
    // The status line is waited for separately, since it may be redrawn after the prompt has gone.
    ASSERT_TRUE(session.wait_until(
        [](const test_support::Screen& s) { return s.row(24).find("Esc to Exit") == 0; }));
    test_support::Screen after = session.capture();
    // Rows 0 to 23 must match exactly. Row 24 is left out because the wait above has dealt with
    // it.
    for (int row = 0; row < 24; ++row) {
        EXPECT_EQ(after.row(row), before.row(row)) << "row " << row;
    }
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// The failures arise at different points: "|true" succeeds but ends without reading the listing,
// the missing directory stops the file from being opened, and /dev/full opens normally but refuses
// each write for lack of space.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterFailure,
    testing::Values(FailureCase{"CommandFailingAtOnce", "|exit 3",
                                "the command ended with status 3"},
                    FailureCase{"CommandThatTakesNothing", "|true",
                                "the command ended without reading all its input"},
                    FailureCase{"CommandNotFound", "|nolp", "nolp: not found"},
                    FailureCase{"FileInAMissingDirectory", "no-such-dir/printer.out",
                                "no-such-dir/printer.out: No such file or directory"},
                    FailureCase{"FileOnAFullDevice", "/dev/full", "No space left on device"}),
    [](const testing::TestParamInfo<FailureCase>& case_info) {
        return std::string(case_info.param.what);
    });

TEST(PrinterRetry, RetryAfterTheCauseIsMendedPrintsTheWholeListing) {
    ToolsDir dir;
    dir.write("quarvel2.scr", small_layout);
    dir.write("quarvel.dba", test_support::numbered_database(2));
    TmuxSession session(dir.command("spool/printer.out"), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_text("p");
    ASSERT_TRUE(session.wait_for_text(prompt));
    // Mends the cause while QUARVEL is waiting at the prompt, so that only the retry can succeed.
    fs::create_directory(dir.path() / "spool");
    session.send_text("r");
    ASSERT_TRUE(session.wait_until(
        [](const test_support::Screen& s) { return menu_is_up(s) && !s.contains(prompt); }));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
    // An exact comparison: the retry must start from the first header, with nothing lost or
    // printed twice.
    EXPECT_EQ(dir.read("spool/printer.out"), from_plan("H1 1-2 F"));
}

// --- The customization menu -------------------------------------------------------------------

TEST(Customization, MenuOpensAtRowOneColumnThreeWithFiftySevenColumns) {
    ToolsDir dir;
    TmuxSession session(dir.command("printer.out"), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_text("O");
    ASSERT_TRUE(session.wait_until(options_up));
    test_support::AttributeGrid cells = session.capture_attributes();
    EXPECT_EQ(cells.glyph(1, 3), "\xE2\x94\x8C");   // U+250C
    // The menu is 57 columns wide from column 3, so its right edge is at 3 + 57 - 1 = 59. Five
    // items and two frame rows make rows 1 to 7.
    EXPECT_EQ(cells.glyph(1, 59), "\xE2\x94\x90");  // U+2510
    EXPECT_EQ(cells.glyph(7, 3), "\xE2\x94\x94");   // U+2514
    EXPECT_EQ(cells.glyph(7, 59), "\xE2\x94\x98");  // U+2518
    EXPECT_EQ(cells.glyph(1, 60), " ");             // the main window's contents beside it
    EXPECT_EQ(cells.glyph(8, 3), " ");
    EXPECT_EQ(cells.at(1, 3), 0x17);
    EXPECT_EQ(cells.at(2, 4), 0x71);  // the bar on item 1
    // Column 58 is the last one inside the frame, so the bar covers the whole width and not just
    // the item's text.
    EXPECT_EQ(cells.at(2, 58), 0x71);
    EXPECT_EQ(cells.at(3, 4), 0x17);
    // The first text is 55 characters long and fills the interior exactly, which with the two
    // frame columns gives the width of 57.
    const char* const items[] = {"Color Scheme Selection (Return to accept, Esc to abort)",
                                 "6 Lines/Inch Printer Output", "8 Lines/Inch Printer Output",
                                 "Snow Suppression Required", "No Snow Suppression Required"};
    test_support::Screen screen = session.capture();
    for (int i = 0; i < 5; ++i) {
        std::string text;
        // Read cell by cell from column 4, because a byte position in a row does not match a
        // column once a box character stands before it.
        for (int c = 4; c < 4 + static_cast<int>(std::string(items[i]).size()); ++c) {
            text += cells.glyph(2 + i, c);
        }
        EXPECT_EQ(text, items[i]);
    }
    std::string title;
    // The title has 18 characters and is centred in the 57 columns: (57 - 18) / 2, rounded down,
    // is 19 columns from the menu's left edge at column 3.
    for (int c = 3 + 19; c < 3 + 19 + 18; ++c) {
        title += cells.glyph(1, c);
    }
    EXPECT_EQ(title, " Select an Option ");
    session.send_escape();
    ASSERT_TRUE(session.wait_until(
        [](const test_support::Screen& s) { return menu_is_up(s) && !options_up(s); }));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

struct ChoiceCase {
    const char* what;
    // Each string is sent by itself, in this order, so later keys act on what earlier ones chose.
    std::vector<std::string> keys;  // typed in the customization menu before Esc
    const char* plan;               // the listing of 6 records afterwards
};

void PrintTo(const ChoiceCase& c, std::ostream* out) {
    *out << c.what;
}

class CustomizationChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(CustomizationChoice, ChoosesTheRecordsPerPage) {
    ToolsDir dir;
    dir.write("quarvel2.scr", small_layout);
    dir.write("quarvel.dba", test_support::numbered_database(6));
    // The choice is judged only by its effect on the printed pages, not by anything the menu
    // shows.
    EXPECT_EQ(print_through_menu(dir, GetParam().keys), from_plan(GetParam().plan));
}

// Six records fit on one page of seven but need two pages of five, so the plan alone tells which
// setting was in force. "8" after "6" brings seven back, and the snow keys leave the five alone.
// "q" starts an item in the main menu but does nothing here.
INSTANTIATE_TEST_SUITE_P(
    Keys, CustomizationChoice,
    testing::Values(ChoiceCase{"Nothing", {}, "H1 1-6 F"},
                    ChoiceCase{"Six", {"6"}, "H1 1-5 F H2 6-6 F"},
                    ChoiceCase{"LowerL", {"l"}, "H1 1-5 F H2 6-6 F"},
                    ChoiceCase{"UpperL", {"L"}, "H1 1-5 F H2 6-6 F"},
                    ChoiceCase{"EightAfterSix", {"6", "8"}, "H1 1-6 F"},
                    ChoiceCase{"SnowOnAndOffLeaveItAlone", {"6", "s", "n"}, "H1 1-5 F H2 6-6 F"},
                    ChoiceCase{"OtherLettersDoNothing", {"x", "q"}, "H1 1-6 F"}),
    [](const testing::TestParamInfo<ChoiceCase>& case_info) {
        return std::string(case_info.param.what);
    });

TEST(Customization, SnowSwitchesKeepTheMenuDrawing) {
    ToolsDir dir;
    TmuxSession session(dir.command("printer.out"), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_text("o");
    ASSERT_TRUE(session.wait_until(options_up));
    for (const char* key : {"s", "n", "S", "N"}) {
        session.send_text(key);
        // The menu opens again at once with the bar on item 1; Down still moves it.
        session.send_keys({"Down"});
        // The bar on item 2 shows two things: the menu takes keys again, and it had started from
        // item 1.
        ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
            auto grid = session.capture_attributes();
            return grid.at(3, 4) == 0x71 && grid.at(2, 4) == 0x17;
        })) << key;
        // Puts the bar back on item 1, the place each round starts from.
        session.send_keys({"Up"});
        ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
            return session.capture_attributes().at(2, 4) == 0x71;
        })) << key;
    }
    // One Esc closes the customization menu and the other leaves the main menu. The second may be
    // typed before the main menu is back.
    session.send_escape();
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST(Customization, PickedColourShowsAtOnceOnTheWindowItsFrameAndTheMenus) {
    ToolsDir dir;
    TmuxSession session(dir.command("printer.out"), dir.path().string());
    ASSERT_TRUE(open_colour_picker(session));
    EXPECT_FALSE(options_up(session.capture()));  // the menu is gone while the picker is up
    session.send_keys({"Right"});
    // The preview: the contents change at once, the frame stays as it was.
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        // Row 12, column 2 lies in the main window's contents, left of column 3 where the menus
        // start. Right raises the attribute by one, from 0x17 to 0x18.
        return session.capture_attributes().at(12, 2) == 0x18;
    }));
    EXPECT_EQ(session.capture_attributes().at(0, 0), 0x17);
    session.send_keys({"Enter"});
    ASSERT_TRUE(session.wait_until(options_up));
    // The menu and the main window's frame are redrawn separately, so both must have the new
    // colour before the grid for the checks below is taken.
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        auto grid = session.capture_attributes();
        return grid.at(1, 3) == 0x18 && grid.at(0, 0) == 0x18;
    }));
    test_support::AttributeGrid cells = session.capture_attributes();
    EXPECT_EQ(cells.at(23, 79), 0x18);  // the frame
    EXPECT_EQ(cells.at(12, 2), 0x18);   // the contents
    EXPECT_EQ(cells.at(3, 4), 0x18);    // the customization menu
    // Only the low three bits of each colour change places, and the brightness bit 0x08 stays with
    // the foreground. From 0x18, background 1 and foreground 8, the bar gets background 0 and
    // foreground 1 + 8 = 9, thus 0x09. With 0x17 the same rule gives 0x71.
    EXPECT_EQ(cells.at(2, 4), 0x09);    // and its bar, the colours swapped
    EXPECT_EQ(cells.glyph(0, 0), "\xE2\x95\x94");
    session.send_escape();
    ASSERT_TRUE(session.wait_until(
        [](const test_support::Screen& s) { return menu_is_up(s) && !options_up(s); }));
    // The grid is a snapshot, so it has to be captured again once the other menu is up.
    cells = session.capture_attributes();
    EXPECT_EQ(cells.at(1, 3), 0x18);  // the main menu in the new colour
    EXPECT_EQ(cells.at(3, 4), 0x18);
    EXPECT_EQ(cells.at(0, 0), 0x18);
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST(Customization, EscInThePickerRestoresTheColour) {
    ToolsDir dir;
    TmuxSession session(dir.command("printer.out"), dir.path().string());
    ASSERT_TRUE(open_colour_picker(session));
    session.send_keys({"Right"});
    session.send_keys({"Down"});
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        // Right adds 1 and Down adds 0x10, so 0x17 becomes 0x18 and then 0x28. Waiting for this
        // makes sure that there is a previewed colour for Esc to undo.
        return session.capture_attributes().at(12, 2) == 0x28;
    }));
    session.send_escape();
    ASSERT_TRUE(session.wait_until(options_up));
    ASSERT_TRUE(session.wait_until([&](const test_support::Screen&) {
        return session.capture_attributes().at(12, 2) == 0x17;
    }));
    test_support::AttributeGrid cells = session.capture_attributes();
    // The frame, the menu and its bar are checked as well as the contents, since each is drawn
    // with a colour of its own.
    EXPECT_EQ(cells.at(0, 0), 0x17);
    EXPECT_EQ(cells.at(1, 3), 0x17);
    EXPECT_EQ(cells.at(2, 4), 0x71);
    EXPECT_FALSE(picker_up(session.capture()));
    session.send_escape();
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST(Customization, ColourZeroTakesTheFramesAway) {
    ToolsDir dir;
    TmuxSession session(dir.command("printer.out"), dir.path().string());
    ASSERT_TRUE(open_colour_picker(session));
    // Up takes 0x17 to 0x07 and seven times Left takes that to 0x00, which Enter then accepts.
    session.send_keys({"Up", "Left", "Left", "Left", "Left", "Left", "Left", "Left", "Enter"});
    // The menu comes back with neither frame nor title, its first item at row 1 column 3.
    ASSERT_TRUE(session.wait_until([](const test_support::Screen& s) {
        // Three blanks before the text put the item at column 3 of row 1, where the frame's corner
        // used to be; with a frame it would be at row 2, column 4.
        return s.row(1).find("   Color Scheme Selection") == 0 && !s.contains("Quarvel 3.2");
    })) << session.capture().row(1);
    EXPECT_EQ(session.capture_attributes().glyph(0, 0), " ");
    session.send_escape();
    // The main menu is recognised by its first item, since it too has lost its frame and title and
    // has moved up to row 1.
    ASSERT_TRUE(session.wait_until([](const test_support::Screen& s) {
        return s.row(1).find("   Quick Scan") == 0;
    })) << session.capture().row(1);
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

}  // namespace
