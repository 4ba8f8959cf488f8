// TALVOR: the translation run on fixture databases, checked byte for byte against the
// expected reports, the console output in both forms, and every fatal stop.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/signature_db.h"
#include "talvor/address.h"
#include "talvor/console_view.h"
#include "talvor/database_lines.h"
#include "talvor/statistics.h"
#include "talvor/talvor.h"

#include "support/case_name.h"
#include "support/talvor_run_dir.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;

// A temporary directory for one run; the run is told where it is, the test process
// never changes its own directory.
using RunDir = test_support::TalvorRunDir;
using test_support::talvor_fixture;

struct RunResult {
    int exit_code = -1;
    std::string console;  // what the console showed, in the plain form
    std::string errors;   // what went to standard error
    int beeps = 0;
};

RunResult run_in(const RunDir& dir, bool as_terminal = false) {
    host::PlainConsole console = host::PlainConsole::in_memory(as_terminal);
    host::PlainConsole errors = host::PlainConsole::in_memory(false);
    talvor::RunOptions options;
    options.directory = dir.path().string();
    RunResult result;
    result.exit_code = talvor::run_translation(options, console, errors);
    console.flush();
    errors.flush();
    result.console = console.sent();
    result.errors = errors.sent();
    result.beeps = console.beeps();
    return result;
}

const std::string older_report = "an older, complete report\r\n";

const std::string banner_plain =
    "QUARVEL.DBA ==> QUARVELS.TXT Translation utility.\n"
    "Converts the BIOS signature database into a text report.\n"
    "\n";

std::string complete_console(const std::string& shown, const std::string& count, int bad) {
    std::string text = banner_plain + "Processing BIOS Signature Number:  " + shown + "\n" +
                       "Translation complete!\n" + count + " BIOS signatures processed.\n";
    if (bad != 0) {
        text += "*!* " + std::to_string(bad) + " possible bad addresses!\n";
    }
    return text;
}

std::string stopped_console(const std::string& shown, const std::string& message) {
    return banner_plain + "Processing BIOS Signature Number:  " + shown + "\n" + message + "\n\n";
}

// ---------------------------------------------------------------------------------------
// Complete runs against their expected reports.

struct GoldenCase {
    const char* name;
    const char* shown;  // the last progress number: lines read
    const char* count;  // the count of the final console line
    int bad_addresses;
};

class TalvorGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(TalvorGolden, ReportMatchesByteForByte) {
    const GoldenCase& c = GetParam();
    RunDir dir;
    dir.copy_fixture(std::string(c.name) + ".dba", "QUARVEL.DBA");
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_complete);
    std::string expected =
        test_support::read_existing_file(talvor_fixture(std::string(c.name) + ".txt"));
    ASSERT_FALSE(expected.empty());
    std::string actual = dir.read("QUARVELS.TXT");
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected) << "QUARVELS.TXT differs from " << c.name << ".txt";
    EXPECT_EQ(result.console, complete_console(c.shown, c.count, c.bad_addresses));
    // One bell for each flagged report line, and one more at the end when there were any.
    EXPECT_EQ(result.beeps, c.bad_addresses == 0 ? 0 : c.bad_addresses + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TalvorGolden,
    testing::Values(
        GoldenCase{"empty", "", "0", 0}, GoldenCase{"no_totals", "2", "2", 0},
        GoldenCase{"six_records", "7", "6", 0}, GoldenCase{"seven_records", "8", "7", 0},
        GoldenCase{"totals_sixth", "6", "5", 0}, GoldenCase{"bad_addresses", "4", "3", 4},
        GoldenCase{"address_forms", "4", "3", 1}, GoldenCase{"bits_per_char", "2", "1", 0},
        GoldenCase{"long_value", "2", "1", 0}, GoldenCase{"long_line", "3", "2", 0},
        GoldenCase{"line_ends", "5", "5", 0}, GoldenCase{"end_mark", "1", "1", 0},
        GoldenCase{"quotes_and_names", "2", "2", 0}, GoldenCase{"every_character", "2", "1", 0},
        GoldenCase{"page_256", "1537", "1536", 0}),
    [](const testing::TestParamInfo<GoldenCase>& case_info) {
        return std::string(case_info.param.name);
    });

TEST(Talvor, DatabaseNameIsFoundInAnyLetterCaseAndAnOldReportIsReplaced) {
    RunDir dir;
    dir.copy_fixture("no_totals.dba", "quarvel.dba");
    dir.write("Quarvels.Txt", std::string(100000, 'x'));
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_complete);
    EXPECT_EQ(dir.read("Quarvels.Txt"),
              test_support::read_existing_file(talvor_fixture("no_totals.txt")));
    EXPECT_EQ(dir.file_names(), (std::vector<std::string>{"Quarvels.Txt", "quarvel.dba"}));
    EXPECT_EQ(result.errors, "");
}

// The report is written under a temporary name; an older report, and one that stands
// under the temporary name, are replaced only by a complete one. Its permissions stay.
TEST(Talvor, CompleteReportReplacesTheOlderOneAndTheTemporaryName) {
    RunDir dir;
    dir.copy_fixture("no_totals.dba", "QUARVEL.DBA");
    dir.write("QUARVELS.TXT", older_report);
    dir.write("quarvels.tmp", "left by a run that stopped");
    fs::permissions(dir.path() / "QUARVELS.TXT", fs::perms(0640));
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_complete);
    EXPECT_EQ(dir.read("QUARVELS.TXT"),
              test_support::read_existing_file(talvor_fixture("no_totals.txt")));
    EXPECT_EQ(fs::status(dir.path() / "QUARVELS.TXT").permissions(), fs::perms(0640));
    EXPECT_EQ(dir.file_names(), (std::vector<std::string>{"QUARVEL.DBA", "QUARVELS.TXT"}));
}

// A report its owner made read-only is not replaced.
// Root may write any file, so under root the run is made as another user, in a child.
TEST(TalvorStops, ReadOnlyReportIsNotReplaced) {
    RunDir dir;
    dir.copy_fixture("no_totals.dba", "QUARVEL.DBA");
    dir.write("QUARVELS.TXT", older_report);
    fs::permissions(dir.path() / "QUARVELS.TXT", fs::perms(0444));
    fs::permissions(dir.path(), fs::perms::all);  // the directory itself may be written
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            _exit(100);
        }
        RunResult result = run_in(dir);
        bool refused =
            result.console == banner_plain + "Unable to open QUARVELS.TXT for output!\n\n";
        _exit(result.exit_code == talvor::exit_fatal_stop && refused ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 100) << "cannot run as another user";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run did not stop with the message";
    EXPECT_EQ(dir.read("QUARVELS.TXT"), older_report);
    EXPECT_FALSE(dir.exists("QUARVELS.TMP"));
}

// A database saved with LF line ends, or with CR alone, gives the report of the same
// database with CR LF, byte for byte: the sample database of 200-odd records.
TEST(Talvor, EveryKindOfLineEndGivesTheSameReport) {
    std::string crlf_text =
        test_support::read_existing_file(fs::path(PROJECT_DATA_DIR) / "quarvel.dba");
    ASSERT_NE(crlf_text.find("\r\n"), std::string::npos);
    auto with_line_end = [&crlf_text](const std::string& end) {
        std::string text;
        for (std::size_t at = 0;;) {
            std::size_t next = crlf_text.find("\r\n", at);
            if (next == std::string::npos) {
                return text + crlf_text.substr(at);
            }
            text += crlf_text.substr(at, next - at) + end;
            at = next + 2;
        }
    };
    RunDir reference;
    reference.write("QUARVEL.DBA", crlf_text);
    ASSERT_EQ(run_in(reference).exit_code, talvor::exit_complete);
    std::string expected = reference.read("QUARVELS.TXT");
    ASSERT_NE(expected.find("*** Total BIOS Signatures:  "), std::string::npos);
    for (const std::string end : {"\n", "\r"}) {
        RunDir dir;
        dir.write("QUARVEL.DBA", with_line_end(end));
        RunResult result = run_in(dir);
        EXPECT_EQ(result.exit_code, talvor::exit_complete);
        EXPECT_TRUE(dir.read("QUARVELS.TXT") == expected) << "line end " << int(end[0]);
    }
}

// ---------------------------------------------------------------------------------------
// Fatal stops: the message on the console, and on standard error with the database line,
// the report as far as it got in QUARVELS.TMP, an older QUARVELS.TXT untouched, exit
// code 1.

struct StopCase {
    const char* name;
    const char* database;  // fixture, copied as QUARVEL.DBA
    const char* shown;
    const char* message;
    const char* report;  // fixture holding the report expected
    const char* error;   // the line on standard error
};

class TalvorStop : public testing::TestWithParam<StopCase> {};

TEST_P(TalvorStop, StopsWithTheMessageAndKeepsTheReportSoFar) {
    const StopCase& c = GetParam();
    RunDir dir;
    dir.copy_fixture(c.database, "QUARVEL.DBA");
    dir.write("QUARVELS.TXT", older_report);
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_fatal_stop);
    EXPECT_EQ(result.console, stopped_console(c.shown, c.message));
    EXPECT_EQ(result.errors, std::string(c.error) + "\n");
    EXPECT_EQ(dir.read("QUARVELS.TMP"), test_support::read_existing_file(talvor_fixture(c.report)));
    EXPECT_EQ(dir.read("QUARVELS.TXT"), older_report);
    EXPECT_EQ(result.beeps, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TalvorStop,
    testing::Values(
        StopCase{"bad_address", "stop_bad_address.dba", "2",
                 "Error converting address (FE00G) to normalized Pointer!", "stop_bad_address.txt",
                 "talvor: QUARVEL.DBA line 2: Error converting address (FE00G) to normalized "
                 "Pointer!"},
        StopCase{"empty_line", "stop_empty_line.dba", "2",
                 "Error converting address () to normalized Pointer!", "stop_empty_line.txt",
                 "talvor: QUARVEL.DBA line 2: Error converting address () to normalized "
                 "Pointer!"},
        StopCase{"no_quotes", "stop_no_quotes.dba", "2",
                 "Error converting address () to normalized Pointer!", "stop_no_quotes.txt",
                 "talvor: QUARVEL.DBA line 2: Error converting address () to normalized "
                 "Pointer!"},
        // A line longer than the database's line form is refused as such.
        StopCase{"long_line", "stop_long_line.dba", "2",
                 "Line number 2 of QUARVEL.DBA is longer than 1024 characters!",
                 "stop_long_line.txt",
                 "talvor: QUARVEL.DBA line 2: Line number 2 of QUARVEL.DBA is longer than 1024 "
                 "characters!"},
        // The message is cut to 80 characters on the console, not on standard error.
        StopCase{"long_address", "stop_long_address.dba", "2",
                 "Error converting address (ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"
                 "ZZZ",
                 "stop_long_address.txt",
                 "talvor: QUARVEL.DBA line 2: Error converting address (ZZZZZZZZZZZZZZZZZZZZZZZZZ"
                 "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"
                 ") to normalized Pointer!"}),
    [](const testing::TestParamInfo<StopCase>& case_info) {
        return std::string(case_info.param.name);
    });

// The three programs read database lines of one length: a line QUARVEL and KORVATH refuse
// (their reader of the database) stops TALVOR at that line, and the longest line that
// they read TALVOR converts.
TEST(TalvorLineLength, IsTheOneQuarvelAndKorvathRead) {
    EXPECT_EQ(talvor::line_max, records::line_max_chars);
    const std::string longest =
        test_support::read_existing_file(test_support::talvor_fixture("long_line.dba"));
    EXPECT_TRUE(records::parse_signature_file(longest, "QUARVEL.DBA"));
    RunDir read;
    read.write("QUARVEL.DBA", longest);
    EXPECT_EQ(run_in(read).exit_code, talvor::exit_complete);

    const std::string too_long =
        test_support::read_existing_file(test_support::talvor_fixture("stop_long_line.dba"));
    auto refused = records::parse_signature_file(too_long, "QUARVEL.DBA");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message,
              "QUARVEL.DBA, line 2: expected a line of at most 1024 characters, found one of 2000");
    RunDir stopped;
    stopped.write("QUARVEL.DBA", too_long);
    RunResult result = run_in(stopped);
    EXPECT_EQ(result.exit_code, talvor::exit_fatal_stop);
    EXPECT_EQ(result.errors.rfind("talvor: QUARVEL.DBA line 2: ", 0), 0u) << result.errors;
}

// The R1 record of the fixtures, with one address field replaced.
std::string record_with_address(int field, const std::string& address) {
    std::vector<std::string> fields = {"IBM PC",  "IBM BIOS 1", "IBM",    "1981",  "IBM-001",
                                       "FFFF5",   "04/24/81",   "FFFFE",  "FF",    "FE000",
                                       "5700051", "FE00E",      "COMPAT", "FE008", "(C) IBM",
                                       "FE100",   "rev 1",      "FE000",  "1234"};
    fields[static_cast<std::size_t>(field - 1)] = address;
    std::string line = "known_bios(\"";
    for (std::size_t i = 0; i < fields.size(); ++i) {
        line += (i == 0 ? "" : "\",\"") + fields[i];
    }
    return line + "\")";
}

struct BadAddressCase {
    const char* address;
    int field;
    // How the console shows the text: control characters appear as their glyphs.
    const char* shown = nullptr;
};

class TalvorBadAddressText : public testing::TestWithParam<BadAddressCase> {};

// Whatever the address field, a text that is not 1 to 8 hexadecimal digits (trailing
// blanks aside) stops the run before any line of its record is written.
TEST_P(TalvorBadAddressText, StopsWithTheConversionMessage) {
    const BadAddressCase& c = GetParam();
    RunDir dir;
    std::string good = record_with_address(6, "FFFF5");
    dir.write("QUARVEL.DBA", good + "\r\n" + record_with_address(c.field, c.address) + "\r\n" +
                                 good + "\r\nbios_count(3)\r\n");
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_fatal_stop);
    std::string message = "Error converting address (" +
                          std::string(c.shown != nullptr ? c.shown : c.address) +
                          ") to normalized Pointer!";
    EXPECT_EQ(result.console, stopped_console("2", message.substr(0, 80)));
    EXPECT_EQ(dir.read("QUARVELS.TMP"),
              test_support::read_existing_file(talvor_fixture("stop_bad_address.txt")));
    EXPECT_FALSE(dir.exists("QUARVELS.TXT"));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TalvorBadAddressText,
    testing::Values(BadAddressCase{" FE000", 6}, BadAddressCase{"", 8},
                    BadAddressCase{"FFFFFFFFF", 10}, BadAddressCase{"0xFE000", 12},
                    BadAddressCase{"-FE00", 14}, BadAddressCase{"+FE00", 16},
                    BadAddressCase{"FE 00", 6}, BadAddressCase{"FE000h", 8},
                    BadAddressCase{"\tFE000", 10, "\u25cbFE000"},
                    BadAddressCase{"FE000\t", 12, "FE000\u25cb"}, BadAddressCase{"   ", 14}),
    [](const testing::TestParamInfo<BadAddressCase>& case_info) {
        std::string text = test_support::identifier_from(case_info.param.address);
        return std::to_string(case_info.index) + "_field_" + std::to_string(case_info.param.field) +
               (text.empty() ? "" : "_" + text);
    });

TEST(TalvorStops, MissingDatabaseCreatesNoReport) {
    RunDir dir;
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_fatal_stop);
    // The banner ended its lines, so the message follows it directly.
    EXPECT_EQ(result.console, banner_plain + "Unable to open QUARVEL.DBA for input!\n\n");
    EXPECT_EQ(result.errors, "talvor: Unable to open QUARVEL.DBA for input!\n");
    EXPECT_TRUE(dir.file_names().empty());
}

TEST(TalvorStops, DatabaseThatIsADirectoryCannotBeOpened) {
    RunDir dir;
    fs::create_directory(dir.path() / "QUARVEL.DBA");
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_fatal_stop);
    EXPECT_EQ(result.console, banner_plain + "Unable to open QUARVEL.DBA for input!\n\n");
    EXPECT_FALSE(dir.exists("QUARVELS.TXT"));
}

TEST(TalvorStops, ReportThatCannotBeCreated) {
    RunDir dir;
    dir.copy_fixture("no_totals.dba", "QUARVEL.DBA");
    fs::create_directory(dir.path() / "QUARVELS.TXT");
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_fatal_stop);
    EXPECT_EQ(result.console, banner_plain + "Unable to open QUARVELS.TXT for output!\n\n");
    EXPECT_TRUE(fs::is_directory(dir.path() / "QUARVELS.TXT"));
}

// Reading /proc/self/mem at its start fails with an I/O error: a database the file system
// refuses to read. The page header is written before the line is read.
TEST(TalvorStops, LineThatCannotBeRead) {
    RunDir dir;
    fs::create_symlink("/proc/self/mem", dir.path() / "QUARVEL.DBA");
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_fatal_stop);
    EXPECT_EQ(result.console,
              stopped_console("1", "Error reading line number 1 from QUARVEL.DBA!"));
    EXPECT_EQ(result.errors,
              "talvor: QUARVEL.DBA line 1: Error reading line number 1 from QUARVEL.DBA!\n");
    EXPECT_EQ(dir.read("QUARVELS.TMP"), " \r\n \r\n \r\n");
    EXPECT_FALSE(dir.exists("QUARVELS.TXT"));
}

// /dev/full accepts the file's creation and refuses every write. The first line of the
// totals block is sent at once, so its failure has its own message.
TEST(TalvorStops, FirstTotalsLineThatCannotBeWritten) {
    RunDir dir;
    dir.copy_fixture("seven_records.dba", "QUARVEL.DBA");
    fs::create_symlink("/dev/full", dir.path() / "QUARVELS.TXT");
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_fatal_stop);
    EXPECT_EQ(result.console, stopped_console("8", "Error writing the last line to QUARVELS.TXT!"));
    EXPECT_EQ(result.errors,
              "talvor: QUARVEL.DBA line 8: Error writing the last line to QUARVELS.TXT!\n");
}

TEST(TalvorStops, ReportThatCannotBeWritten) {
    RunDir dir;
    dir.copy_fixture("no_totals.dba", "QUARVEL.DBA");
    fs::create_symlink("/dev/full", dir.path() / "QUARVELS.TXT");
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_fatal_stop);
    // Found when the last of the report goes out, after the statistics: no database line.
    EXPECT_EQ(result.console, stopped_console("2", "Error writing to QUARVELS.TXT!"));
    EXPECT_EQ(result.errors, "talvor: Error writing to QUARVELS.TXT!\n");
}

TEST(TalvorStops, LongReportThatCannotBeWritten) {
    RunDir dir;
    dir.copy_fixture("page_256.dba", "QUARVEL.DBA");
    fs::create_symlink("/dev/full", dir.path() / "QUARVELS.TXT");
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_fatal_stop);
    // Found when the buffer first fills, long before the totals line: the run stops there.
    ASSERT_TRUE(result.console.starts_with(banner_plain + "Processing BIOS Signature Number:  "))
        << result.console;
    std::string rest = result.console.substr(banner_plain.size() + 35);
    std::size_t end = rest.find('\n');
    int stopped_at = std::stoi(rest.substr(0, end));
    EXPECT_GT(stopped_at, 100);
    EXPECT_LT(stopped_at, 1537);
    EXPECT_EQ(rest.substr(end), "\nError writing to QUARVELS.TXT!\n\n");
}

// A database whose address texts for one field type are all different.
std::string distinct_addresses(int field, int records) {
    std::string text;
    for (int n = 0; n < records; ++n) {
        char address[16];
        std::snprintf(address, sizeof address, "%05X", 0x10000 + n);
        text += record_with_address(field, address) + "\r\n";
    }
    return text;
}

struct SetFullCase {
    int field;
    const char* type;
};

class TalvorLocationSet : public testing::TestWithParam<SetFullCase> {};

// 8000 distinct texts fit; the 8001st ends the run with status 10008, and its record is
// not in the report: the report is the one of 8000 records without its last line and
// statistics.
TEST_P(TalvorLocationSet, The8001stDistinctTextIsAnError) {
    const SetFullCase& c = GetParam();
    RunDir full;
    full.write("QUARVEL.DBA", distinct_addresses(c.field, 8000));
    RunResult complete = run_in(full);
    ASSERT_EQ(complete.exit_code, talvor::exit_complete);
    std::string complete_report = full.read("QUARVELS.TXT");
    std::string list_head = "   List of addresses used:  (8000 total)\r\n";
    std::size_t list = complete_report.find(list_head);
    ASSERT_NE(list, std::string::npos);
    // The list is sorted: the first is 1000:0000, the last the 8000th address.
    EXPECT_EQ(complete_report.substr(list + list_head.size(), 40),
              std::string(28, ' ') + "*1000:0000\r\n");

    RunDir over;
    over.write("QUARVEL.DBA", distinct_addresses(c.field, 8001));
    RunResult stopped = run_in(over);
    EXPECT_EQ(stopped.exit_code, talvor::exit_fatal_stop);
    EXPECT_EQ(stopped.console,
              stopped_console("8001", std::string(c.type) + " location set error:  10008"));
    EXPECT_EQ(stopped.errors, "talvor: QUARVEL.DBA line 8001: " + std::string(c.type) +
                                  " location set error:  10008\n");
    std::string partial = over.read("QUARVELS.TMP");
    ASSERT_TRUE(complete_report.starts_with(partial));
    EXPECT_TRUE(complete_report.substr(partial.size()).starts_with(" \r\nMachine Fields:\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Types, TalvorLocationSet,
                         testing::Values(SetFullCase{6, "BIOS Date"}, SetFullCase{8, "Model ID"},
                                         SetFullCase{10, "Part Number"},
                                         SetFullCase{12, "Compatibility"},
                                         SetFullCase{14, "Copyright"},
                                         SetFullCase{16, "OEM Revision"}),
                         [](const testing::TestParamInfo<SetFullCase>& case_info) {
                             return test_support::identifier_from(case_info.param.type);
                         });

// ---------------------------------------------------------------------------------------
// More than 65535 lines are still counted right.

TEST(Talvor, CountsBeyondSixteenBits) {
    RunDir dir;
    std::string line = record_with_address(6, "E0000") + "\r\n";
    std::string text;
    text.reserve(line.size() * 70001);
    for (int n = 0; n < 70000; ++n) {
        text += line;
    }
    dir.write("QUARVEL.DBA", text + "bios_count(70000)\r\n");
    RunResult result = run_in(dir);
    EXPECT_EQ(result.exit_code, talvor::exit_complete);
    EXPECT_EQ(result.console, complete_console("70001", "70000", 70000));
    std::string report = dir.read("QUARVELS.TXT");
    EXPECT_NE(report.find("*** Total BIOS Signatures:  70000\r\n \r\n"
                          "*!* 70000 possible bad addresses!\r\n"),
              std::string::npos);
}

}  // namespace
