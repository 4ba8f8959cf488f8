// quarvel --identify: the same exact matches, verdicts and ranking as menu items 1 and 3
// show for the same image and database, as plain text and as JSON, with its exit status.
#include "quarvel/identify.h"
#include "host/cp437.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "host/keys.h"
#include "host/rom_window.h"
#include "quarvel/best_match.h"
#include "quarvel/exact_scan.h"
#include "records/signature_db.h"
#include "support/quarvel_rig.h"
#include "support/rom_corpus.h"
#include "support/rom_fixture.h"
#include "support/sample_data.h"

namespace {

namespace fs = std::filesystem;

// Moves a record display on to the next record. The menu tests queue enough of these beforehand,
// since the menu code reads its keys from the queue while it runs.
const host::BiosKey f10 = host::extended_key(host::scan::f10);

// Throws instead of asserting, because GoogleTest's ASSERT macros work only in functions that
// return void. An exception that leaves a test body or SetUp is reported as a failure of that
// test.
records::SignatureTable sample_database() {
    std::string text = test_support::demo_and_shipped_database();
    auto table = records::parse_signature_file(text, "quarvel.dba");
    if (!table) {
        throw std::runtime_error("the sample database does not read: " + table.error().message);
    }
    return table.value();
}

// The path is either a file or the marker altered_demo, which names no file, so code that touches
// the disk must check for the marker first. The name becomes part of the test's name, and the
// tests compare it to pick out the demo cases.
struct ImageCase {
    std::string name;
    std::string path;
};
void PrintTo(const ImageCase& c, std::ostream* out) {
    *out << c.name;
}

// The demo image with one letter of its copyright notice changed: no record matches it
// exactly, and the demo records score high but unequal.
constexpr const char* altered_demo = "altered demo image";

// The demo image, in which the demonstration records find QVDEMO01, and the free BIOS
// images of Debian's seabios and bochsbios packages, which the shipped records know.
std::vector<ImageCase> identify_images() {
    return {{"DemoImage", QUARVEL_DEMO_ROM},
            {"AlteredDemoImage", altered_demo},
            {"SeaBios", "/usr/share/seabios/bios.bin"},
            {"SeaBios256k", "/usr/share/seabios/bios-256k.bin"},
            {"SeaBiosMicrovm", "/usr/share/seabios/bios-microvm.bin"},
            {"Bochs", "/usr/share/bochs/BIOS-bochs-latest"}};
}

quarvel::RomImage load_image(const std::string& path) {
    // The marker is compared by content, as path is a std::string. The inner call passes the real
    // demo path, so the recursion goes one level deep.
    if (path == altered_demo) {
        quarvel::RomImage rom = load_image(QUARVEL_DEMO_ROM);
        // Bit 20h is the difference between the cases of an ASCII letter: 6Fh "o" XOR 20h is 4Fh
        // "O". The offset is tied to where the demo image keeps its notice and has to follow if
        // that image is rebuilt differently.
        rom[0xE041] ^= 0x20;  // "Copyright" becomes "COpyright"
        return rom;
    }
    auto rom = host::load_rom_image(path);
    if (!rom) {
        throw std::runtime_error(rom.error().message);
    }
    return rom.value().bytes;
}

// What the image says about itself, as --identify reads it.
quarvel::RomFacts facts_of(const std::string& path) {
    // Reads the file again, because the facts need the size and the sum of the image as well as
    // the bytes that load_image returns. The marker altered_demo is not handled here;
    // present_images leaves it out for the program tests.
    auto rom = host::load_rom_image(path);
    if (!rom) {
        throw std::runtime_error(rom.error().message);
    }
    const host::RomWindow& window = rom.value();
    return quarvel::read_rom_facts(window.bytes, window.image_bytes, window.image_sum);
}

// A record as the display shows it: its name, the overall score and the verdict's rows.
struct Shown {
    // The name and the verdict rows are held without trailing blanks, while the score keeps its
    // padded width of three, so expected values have to be built the same way: trimmed names and
    // score_field for the number.
    std::string sig_file;
    std::string match;
    std::string verdict_top;  // interior row 2 (blank for verdict A)
    std::string verdict_next;

    // Lets GoogleTest compare whole vectors of displays at once, which checks their number and
    // order along with their contents.
    bool operator==(const Shown&) const = default;
};
void PrintTo(const Shown& s, std::ostream* out) {
    *out << s.sig_file << " " << s.match << " [" << s.verdict_top << "|" << s.verdict_next << "]";
}

// Screen fields are padded with blanks up to their width, the expected strings are not. Leading
// blanks stay, and a row of blanks becomes an empty string, which is what verdict_rows gives as
// the top row of verdict a.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// Every record display of a menu run: one key was read for each.
std::vector<Shown> shown_records(const test_support::QuarvelRig& rig, std::size_t reads) {
    using namespace test_support;
    std::vector<Shown> shown;
    // The caller says how many of the reads were record displays. The quick scan ends with a read
    // for the capture invitation, which is not one, so its test passes one less than the total.
    for (std::size_t n = 0; n < reads; ++n) {
        shown.push_back(
            {trimmed(rig.text_at_read(n, sig_file_row, sig_file_col, 8)),
             rig.text_at_read(n, match_row, match_col, 3),
             trimmed(rig.text_at_read(n, verdict_screen_row, verdict_screen_col, 31)),
             trimmed(rig.text_at_read(n, verdict_screen_row + 1, verdict_screen_col, 31))});
    }
    return shown;
}

// The verdict rows the display writes for a verdict.
std::pair<std::string, std::string> verdict_rows(quarvel::Verdict verdict) {
    // Verdict a has its text start one row lower, hence the empty first string. Verdict c breaks
    // out to the return below, so the function has a value to return on that path too.
    switch (verdict) {
        case quarvel::Verdict::a:
            return {"", "Your BIOS Signature is in our"};
        case quarvel::Verdict::b:
            return {"Your BIOS Signature is in our", "Database as shown below, but"};
        case quarvel::Verdict::c:
            break;
    }
    return {"Your BIOS does not match the", "currently displayed database"};
}

std::string score_field(int score) {
    char text[8];
    // Right-aligned in three columns, like the score on the display: 100 gives "100", 95 gives "
    // 95" and 7 gives two blanks and "7".
    std::snprintf(text, sizeof text, "%3d", score);
    return text;
}

class IdentifyLikeTheMenu : public testing::TestWithParam<ImageCase> {
  protected:
    void SetUp() override {
        // The marker is tested before the disk, so the altered image is not skipped as missing.
        // GTEST_SKIP in SetUp keeps the test body from running, which would otherwise work on an
        // empty table and a blank image.
        if (GetParam().path != altered_demo && !fs::exists(GetParam().path)) {
            GTEST_SKIP() << GetParam().path << " is not there (Debian packages seabios, bochsbios)";
        }
        table = sample_database();
        rom = load_image(GetParam().path);
        // Asks for as many best matches as there are records, so that the ranking is not cut short
        // and can be held against the full run of menu item 3.
        report = quarvel::identify_image(table, rom, table.records.size());
    }
    records::SignatureTable table;
    quarvel::RomImage rom{};
    quarvel::ImageReport report;
};

TEST_P(IdentifyLikeTheMenu, ExactMatchesAndVerdictsAreThoseOfTheQuickScan) {
    test_support::QuarvelRig rig;
    rig.set_database(table.records);
    rig.set_rom(rom);
    // The report under test decides how many keys are queued: one F10 for each exact match, then
    // the "n" that declines the capture. If the scan showed another number of records, the
    // displays compared below would differ.
    for (std::size_t i = 0; i < report.exact.size(); ++i) {
        rig.rig.keys.push_key(f10);
    }
    rig.rig.keys.push_key(host::BiosKey{'n', 0x31});  // no capture at the invitation
    quarvel::exact_scan(rig.app);

    std::vector<Shown> expected;
    for (const quarvel::ExactMatch& match : report.exact) {
        auto [top, next] = verdict_rows(match.verdict);
        // display_index is the position in table.records, the same table the rig was given, so the
        // name comes from the record that the match refers to.
        expected.push_back({std::string(table.records[match.display_index].bios_sig_file),
                            score_field(match.score), top, next});
    }
    // reads() - 1 is unsigned and would wrap to a huge count at zero reads, so the test stops here
    // if nothing was read. The read left off is the capture invitation.
    ASSERT_GE(rig.reads(), 1u);
    EXPECT_EQ(shown_records(rig, rig.reads() - 1), expected);
    if (GetParam().name == "AlteredDemoImage") {
        EXPECT_TRUE(report.exact.empty());
        EXPECT_EQ(rig.reads(), 1u);  // the capture invitation only
    }
    if (GetParam().name == "DemoImage") {
        // Stops before front() is called on an empty vector, which would be undefined behaviour.
        ASSERT_FALSE(report.exact.empty());
        EXPECT_EQ(table.records[report.exact.front().display_index].bios_sig_file, "QVDEMO01");
        EXPECT_EQ(quarvel::verdict_text(report.exact.front().verdict), "exact, CRC equal");
    }
}

TEST_P(IdentifyLikeTheMenu, BestMatchesAreRankedAsMenuItemThreeShowsThem) {
    test_support::QuarvelRig rig;
    rig.set_database(table.records);
    rig.set_rom(rom);
    // One key for each record of the table, so that the display can be moved on through the whole
    // ranking.
    for (std::size_t i = 0; i < table.records.size(); ++i) {
        rig.rig.keys.push_key(f10);
    }
    quarvel::best_match_all(rig.app);

    std::vector<Shown> shown = shown_records(rig, rig.reads());
    // The sizes must agree before the loop, which indexes both vectors with the same i. Name and
    // score are compared at each rank; the verdict rows are not, as this test is about order.
    ASSERT_EQ(shown.size(), report.best.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].sig_file, report.best[i].bios_sig_file) << "rank " << i + 1;
        EXPECT_EQ(shown[i].match, score_field(report.best[i].score)) << "rank " << i + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Images, IdentifyLikeTheMenu, testing::ValuesIn(identify_images()),
                         [](const testing::TestParamInfo<ImageCase>& case_info) {
                             return case_info.param.name;
                         });

// --- The program itself -------------------------------------------------------------------

struct ProgramRun {
    std::string out;
    std::string err;
    // Stays -1 unless the child ended by itself; run_in also gives -1 for a child ended by a
    // signal, which no expected status equals.
    int status = -1;
};

// Runs `argv` in `dir` with extra environment settings, standard input from /dev/null.
ProgramRun run_in(const fs::path& dir, const std::vector<std::string>& argv,
                  const std::vector<std::string>& env = {}) {
    // The output goes to files and not to pipes, so a long report cannot fill a pipe and block the
    // child while the parent waits. They lie in the test's directory under names starting with a
    // dot and are removed after reading.
    fs::path out_file = dir / ".run.out";
    fs::path err_file = dir / ".run.err";
    pid_t pid = fork();
    if (pid == 0) {
        // Changing directory in the child leaves the test process where it was. The output paths
        // are opened after this, so dir must be absolute or they would be looked up beneath
        // itself.
        if (chdir(dir.c_str()) != 0) {
            // _exit ends the child without running the exit handlers or flushing the stdio buffers
            // it copied from the test process, which would print the parent's pending output a
            // second time.
            _exit(127);
        }
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        for (const std::string& setting : env) {
            // putenv keeps the pointer and does not copy the text. That works here because env
            // outlives the call to execv, and since this is the child, the test's own environment
            // is unchanged.
            putenv(const_cast<char*>(setting.c_str()));
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        // execv needs the list to end in a null pointer. It also does not search PATH, so argv[0]
        // must be a path to the program.
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails, as a successful call does not return. Like the failed
        // chdir it gives 127, the status a shell uses for a command it cannot find.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramRun run;
    // WEXITSTATUS has a meaning only after WIFEXITED, so the check comes first.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = test_support::read_whole_file(out_file);
    run.err = test_support::read_whole_file(err_file);
    fs::remove(out_file);
    fs::remove(err_file);
    return run;
}

// A directory holding the sample database, with no installed data directory to fall
// back on.
class IdentifyProgram : public testing::Test {
  protected:
    void SetUp() override {
        dir.write("quarvel.dba", test_support::demo_and_shipped_database());
        // An image the sample database does not know: all FFh, model byte FFh.
        dir.write("blank.rom", std::string(65536, '\xFF'));
    }
    ProgramRun identify(std::vector<std::string> args, std::vector<std::string> env = {}) {
        // Both arguments are inserted at the front together, so {"--top", "7"} becomes the
        // program, --identify, --top, 7. The caller's order of images stays as it was.
        args.insert(args.begin(), {QUARVEL_BIN, "--identify"});
        // Added last, so it also overrides a QUARVEL_DATA_DIR in the caller's settings: run_in
        // applies them in order, and a later putenv replaces an earlier one of the same name.
        env.push_back("QUARVEL_DATA_DIR=/nonexistent-quarvel-data");
        return run_in(dir.path(), args, env);
    }
    std::vector<ImageCase> present_images() const {
        std::vector<ImageCase> images;
        for (const ImageCase& image : identify_images()) {
            // The altered demo exists only in memory and cannot be named on a command line. Images
            // whose packages are not installed are dropped instead of skipping the whole test.
            if (image.path != altered_demo && fs::exists(image.path)) {
                images.push_back(image);
            }
        }
        return images;
    }
    test_support::TempDir dir;
};

TEST_F(IdentifyProgram, PrintsThePlainReportOfEachImageInArgumentOrder) {
    records::SignatureTable table = sample_database();
    std::vector<std::string> args = {"--top", "7"};
    std::vector<quarvel::ImageReport> reports;
    auto images = present_images();
    // Twice over, and reversed: the order of the output is the order of the arguments.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < images.size(); ++k) {
            // The second pass counts down: with 5 images, k = 0 takes index 4 and k = 4 takes
            // index 0. The last image of the first pass is therefore followed by itself.
            const ImageCase& image = pass == 0 ? images[k] : images[images.size() - 1 - k];
            args.push_back(image.path);
            reports.push_back(quarvel::identify_image(table, load_image(image.path), 7));
            // The name and the facts are filled in here, from the path, because identify_image
            // receives neither the path nor the size and sum of the file. The plain report prints
            // them.
            reports.back().image = image.path;
            reports.back().facts = facts_of(image.path);
        }
    }
    ProgramRun run = identify(args);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, quarvel::format_plain_report(table, reports));
    bool all_exact = true;
    for (const auto& report : reports) {
        all_exact = all_exact && !report.exact.empty();
    }
    // A single image without an exact match turns the status to 1, however many others matched.
    EXPECT_EQ(run.status, all_exact ? 0 : 1);
}

// One image (its records split among the threads) or several (the images shared out),
// plain or JSON: the output is the same whatever --threads says.
TEST_F(IdentifyProgram, OutputDoesNotDependOnTheNumberOfThreads) {
    std::vector<std::vector<std::string>> runs = {{"--top", "9", QUARVEL_DEMO_ROM},
                                                  {"--json", "--top", "3", QUARVEL_DEMO_ROM}};
    for (const ImageCase& image : present_images()) {
        // The demo image is named first and comes again among the present images, so equal images
        // are also handed out to the threads. The JSON run keeps to one image.
        runs[0].push_back(image.path);
    }
    for (const std::vector<std::string>& args : runs) {
        std::string one;
        for (const char* threads : {"1", "2", "5", "0"}) {
            std::vector<std::string> with_threads = {"--threads", threads};
            with_threads.insert(with_threads.end(), args.begin(), args.end());
            ProgramRun run = identify(with_threads);
            EXPECT_EQ(run.err, "") << threads;
            // The first run, on one thread, sets the text that the runs after it must repeat byte
            // for byte.
            if (one.empty()) {
                one = run.out;
            }
            EXPECT_EQ(run.out, one) << "--threads " << threads;
        }
    }
}

// A database of 3000 copies of the demo image's record in three scores (the copyright
// spoiled by k % 3 letters), named by k % 700 so that names repeat, and each with a
// machine name of its own: long rankings cut through records of equal score, which the
// threads share out. The best entries are those of the whole ranking (rank_records), in
// its order, with the first record of each name shown, whatever --threads says.
TEST_F(IdentifyProgram, EqualScoresKeepTheirOrderOnAnyNumberOfThreads) {
    auto demo = records::parse_signature_file(
        test_support::read_whole_file(test_support::demo_database_path()), "quarvel.dba");
    ASSERT_TRUE(demo.has_value()) << demo.error().message;
    std::optional<records::RecordView> found = records::find_by_sig_file(*demo, "QVDEMO01");
    ASSERT_TRUE(found.has_value());
    // A copy of the record's values, which the loop copies again and changes, so that the records
    // differ in nothing but the name, the machine and the spoiled letters.
    const records::SignatureRecord base = found->values();
    std::string text;
    for (int k = 0; k < 3000; ++k) {
        records::SignatureRecord record = base;
        // 700 is not a multiple of 3, so records sharing a name do not share a score: TIE0 stands
        // at k = 0, 700, 1400, 2100 and 2800, with 0, 1, 2, 0 and 1 letters spoiled.
        record.bios_sig_file = "TIE" + std::to_string(k % 700);
        record.pc = "Tie PC " + std::to_string(k);
        const auto spoiled = static_cast<std::size_t>(k % 3);
        record.copyright.replace(0, spoiled, spoiled, 'Z');
        text += records::format_signature_line(record) + "\r\n";
    }
    // The reader refuses a database without its count line, and the number must follow the loop
    // above if that is changed.
    text += "bios_count(3000)\r\n";
    dir.write("quarvel.dba", text);
    auto parsed = records::parse_signature_file(text, "quarvel.dba");
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
    const records::SignatureTable& table = *parsed;
    const quarvel::RomImage rom = load_image(QUARVEL_DEMO_ROM);
    // The whole ranking, from which the expected best entries are cut below. That keeps the
    // expectation apart from the way the program divides the records and joins the parts.
    const std::vector<quarvel::RankedRecord> ranking = quarvel::rank_records(table, rom, false);

    // The three kinds of record number 1000 each. With a score to each kind, 40 cuts inside the
    // first group, 999 stops one short of its end and 1500 cuts through the middle of the second.
    for (std::size_t top : {std::size_t{40}, std::size_t{999}, std::size_t{1500}}) {
        // One image makes the threads divide its records; three make them share out the images, so
        // the order of ties is checked on both paths.
        for (std::size_t images : {std::size_t{1}, std::size_t{3}}) {
            std::vector<std::string> args = {"--top", std::to_string(top)};
            std::vector<quarvel::ImageReport> reports;
            for (std::size_t n = 0; n < images; ++n) {
                args.push_back(QUARVEL_DEMO_ROM);
                quarvel::ImageReport report;
                report.image = QUARVEL_DEMO_ROM;
                report.facts = facts_of(QUARVEL_DEMO_ROM);
                report.model = quarvel::machine_model_id(rom);
                report.exact = quarvel::exact_matches(table, rom);
                // Copies the first top entries, so the ranking must hold at least 1500, the
                // largest top. Names that repeat are not removed from it; 3000 records leave
                // enough.
                report.best.assign(ranking.begin(),
                                   ranking.begin() + static_cast<std::ptrdiff_t>(top));
                reports.push_back(report);
            }
            const std::string expected = quarvel::format_plain_report(table, reports);
            for (const char* threads : {"1", "2", "5", "0"}) {
                std::vector<std::string> with_threads = {"--threads", threads};
                with_threads.insert(with_threads.end(), args.begin(), args.end());
                ProgramRun run = identify(with_threads);
                EXPECT_EQ(run.err, "");
                EXPECT_EQ(run.out, expected)
                    << "--top " << top << ", " << images << " images, --threads " << threads;
            }
        }
    }
}

TEST_F(IdentifyProgram, TheDemoImageMatchesExactlyWithItsCrc) {
    ProgramRun run = identify({QUARVEL_DEMO_ROM});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("exact: QVDEMO01  exact, CRC equal"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("best:  100%  QVDEMO01  Quarvel demonstration AT | "
                           "Quarvel Demo BIOS 1.00\n"),
              std::string::npos)
        << run.out;
}

// The exact match's line says what the image is, as the JSON document does, also when
// no ranking is asked for.
TEST_F(IdentifyProgram, AnExactMatchNamesItsMachineAndBios) {
    ProgramRun run = identify({"--top", "0", QUARVEL_DEMO_ROM});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("exact: QVDEMO01  exact, CRC equal  (CRC 0000, ROM 0000)  "
                           "Quarvel demonstration AT | Quarvel Demo BIOS 1.00\n"),
              std::string::npos)
        << run.out;
    // With --top 0 the ranking must be absent altogether, not printed as an empty "best:" line.
    EXPECT_EQ(run.out.find("best:"), std::string::npos) << run.out;
}

TEST_F(IdentifyProgram, WithoutAnImageIdentifiesTheRomNamedInTheEnvironment) {
    ProgramRun run = identify({}, {std::string("QUARVEL_ROM=") + QUARVEL_DEMO_ROM});
    EXPECT_EQ(run.status, 0) << run.err;
    // Takes the text up to the first newline, so the path must be the whole of the image line and
    // not merely a part of it.
    EXPECT_EQ(run.out.substr(0, run.out.find('\n')), std::string("image: ") + QUARVEL_DEMO_ROM);
    EXPECT_NE(run.out.find("exact: QVDEMO01"), std::string::npos) << run.out;
}

// What a Python script prints of a JSON document, read by Python's own parser: the
// document and the script are written to `dir`, where the script runs.
std::string python_reading(const fs::path& dir, const std::string& json, const char* script) {
    // The stream is a temporary that is closed at the end of the statement, so the file is
    // complete before Python opens it. Binary mode writes the bytes of the document unchanged.
    std::ofstream(dir / "report.json", std::ios::binary) << json;
    std::ofstream(dir / "read.py", std::ios::binary) << script;
    // Goes through the shell because execv does not search PATH, and python3 has no fixed place.
    ProgramRun run = run_in(dir, {"/bin/sh", "-c", "python3 read.py report.json"});
    // A document that Python cannot parse shows up here, as the script then ends with a status
    // other than 0; the message carries the document itself.
    EXPECT_EQ(run.status, 0) << run.err << "\n" << json;
    return run.out;
}

// The JSON document boiled down to one line per fact.
std::string json_facts(const fs::path& dir, const std::string& json) {
    // The lines must match those of expected_facts down to the blanks: print puts one blank
    // between its arguments and writes booleans as True and False. An image with an error gets two
    // lines and the rest is passed over.
    static const char* script =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
        "print('records',d['records'])\n"
        "for i in d['images']:\n"
        "  print('image',i['image'])\n"
        "  if 'error' in i: print('error',i['error']); continue\n"
        "  print('model',i['model'],'exact_match',i['exact_match'])\n"
        "  for e in i['exact']: print('exact',e['bios_sig_file'],e['score'],e['crc'],"
        "e['rom_crc'],e['crc_equal'],e['verdict'],'|',e['pc'],'|',e['bios_id'])\n"
        "  for b in i['best']: print('best',b['rank'],b['score'],b['bios_sig_file'],'|',"
        "b['pc'],'|',b['bios_id'])\n";
    return python_reading(dir, json, script);
}

std::string expected_facts(const records::SignatureTable& table,
                           const std::vector<quarvel::ImageReport>& reports) {
    std::string facts = "records " + std::to_string(table.records.size()) + "\n";
    for (const quarvel::ImageReport& report : reports) {
        facts += "image " + report.image + "\n";
        // An image that could not be read has no model and no matches to list, so it stops after
        // the error line, as the script does with its continue.
        if (!report.error.empty()) {
            facts += "error " + report.error + "\n";
            continue;
        }
        facts += "model " + report.model + " exact_match " +
                 (report.exact.empty() ? "False" : "True") + "\n";
        for (const auto& match : report.exact) {
            const records::RecordView record = table.records[match.display_index];
            facts += "exact " + std::string(record.bios_sig_file) + " " +
                     std::to_string(match.score) + " " + std::string(record.crc) + " " +
                     match.machine_crc + " " + (match.crc_equal ? "True" : "False") + " " +
                     std::string(quarvel::verdict_text(match.verdict)) + " | " +
                     host::cp437_to_utf8(record.pc) + " | " + host::cp437_to_utf8(record.bios_id) +
                     "\n";
        }
        for (std::size_t i = 0; i < report.best.size(); ++i) {
            const auto& entry = report.best[i];
            const auto& record = table.records[entry.display_index];
            // Ranks count from 1, the index from 0.
            facts += "best " + std::to_string(i + 1) + " " + std::to_string(entry.score) + " " +
                     entry.bios_sig_file + " | " + host::cp437_to_utf8(record.pc) + " | " +
                     host::cp437_to_utf8(record.bios_id) + "\n";
        }
    }
    return facts;
}

TEST_F(IdentifyProgram, JsonParsesAndHoldsTheSameFacts) {
    records::SignatureTable table = sample_database();
    std::vector<std::string> args = {"--json", "--top", "4"};
    std::vector<quarvel::ImageReport> reports;
    for (const ImageCase& image : present_images()) {
        args.push_back(image.path);
        // The facts are left unset, as json_facts does not print them; the pair tests further down
        // cover that part of the document.
        reports.push_back(quarvel::identify_image(table, load_image(image.path), 4));
        reports.back().image = image.path;
    }
    ProgramRun run = identify(args);
    // Which of the two it is depends on the images installed on the machine. Status 2 would mean
    // that an image or the database could not be used.
    EXPECT_TRUE(run.status == 0 || run.status == 1) << run.err;
    EXPECT_EQ(json_facts(dir.path(), run.out), expected_facts(table, reports));
    EXPECT_NE(run.out.find("\"database\": \"quarvel.dba\""), std::string::npos);
}

TEST_F(IdentifyProgram, JsonOfAnUnreadableImageNamesItAndItsError) {
    ProgramRun run = identify({"--json", QUARVEL_DEMO_ROM, "missing.rom"});
    // One unreadable image makes the status 2 although the other one matches. The document must
    // still parse, and the error appears both in it and on standard error.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("missing.rom"), std::string::npos) << run.err;
    std::string facts = json_facts(dir.path(), run.out);
    EXPECT_NE(facts.find("image missing.rom\nerror cannot read the ROM image missing.rom"),
              std::string::npos)
        << facts;
}

// --- Facts and interleaved pairs -------------------------------------------------------

// A 32 KiB system image with a copyright and a sign-on, and its two halves.
struct PairFixture {
    std::string image;
    std::string even;
    std::string odd;
};
PairFixture pair_fixture() {
    PairFixture f;
    f.image = test_support::system_image_bytes(32768);
    // The replaced length equals the length of the new text, 39 here and 29 below. Any difference
    // would change the size of the image and shift what follows it.
    f.image.replace(0x6000, 39, "Copyright (C) 1990 Example Systems Inc.");
    f.image.replace(0x6040, 29, "EXAMPLE 286 BIOS Version 2.10");
    // Byte 0 goes to the even half, byte 1 to the odd half, byte 2 to the even half again, so
    // 32768 bytes give two halves of 16384.
    for (std::size_t i = 0; i < f.image.size(); ++i) {
        (i % 2 == 0 ? f.even : f.odd).push_back(f.image[i]);
    }
    return f;
}

// The images of a JSON report, one line each: names, pairing and facts.
std::string json_pairs(const fs::path& dir, const std::string& json) {
    // get() prints None where a key is left out, as for an image that is not part of a pair, while
    // the facts are read with [] and must be there. Fields are joined with "|" because versions
    // contain blanks.
    static const char* script =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
        "for i in d['images']:\n"
        "  if 'error' in i: print(i['image'],i.get('odd_image'),'error',i['error'],sep='|');"
        " continue\n"
        "  f=i['facts']\n"
        "  print(i['image'],i.get('odd_image'),i.get('paired'),i.get('swapped'),f['kind'],"
        "f['maker'],f['version'],f['dates'],f['size'],f['checksum'],sep='|')\n";
    return python_reading(dir, json, script);
}

TEST_F(IdentifyProgram, FindsThePairAmongTheImagesAndSaysHow) {
    PairFixture f = pair_fixture();
    dir.write("even.bin", f.even);
    dir.write("odd.bin", f.odd);
    dir.write("whole.bin", f.image);
    // The even bytes of a 16384-byte image make a half of 8192 bytes. No other file of that size
    // is given, so it has no partner and must be reported as a half alone.
    std::string small = test_support::system_image_bytes(16384);
    std::string lone;
    for (std::size_t i = 0; i < small.size(); i += 2) {
        lone.push_back(small[i]);
    }
    dir.write("lone.bin", lone);
    dir.write("other.bin", std::string(16384, '\x90'));  // as large as a half, but no half
    ProgramRun json =
        identify({"--json", "--top", "0", "whole.bin", "odd.bin", "other.bin", "even.bin"});
    EXPECT_EQ(json.status, 1) << json.err;
    // The pair takes the place of the half named first, odd.bin, ahead of other.bin, but the even
    // half is named first in its line. The sum 43 is the 2Bh of the plain report, and it equals
    // that of the unsplit image.
    EXPECT_EQ(json_pairs(dir.path(), json.out),
              "whole.bin|None|None|None|system|Example Systems|EXAMPLE 286 BIOS Version 2.10|"
              "['01/10/86']|32768|43\n"
              "even.bin|odd.bin|found|False|system|Example Systems|EXAMPLE 286 BIOS Version 2.10|"
              "['01/10/86']|32768|43\n"
              "other.bin|None|None|None|other|None|None|[]|16384|0\n");

    ProgramRun plain = identify({"--top", "0", "odd.bin", "even.bin", "lone.bin"});
    EXPECT_EQ(plain.out,
              "image: even.bin\n"
              "odd image: odd.bin\n"
              "paired: found among the images: even.bin is the even half, odd.bin the odd half\n"
              "kind: system\n"
              "maker: Example Systems\n"
              "version: EXAMPLE 286 BIOS Version 2.10\n"
              "id string: none\n"
              "dates: 01/10/86\n"
              "size: 32768 bytes, checksum 2Bh\n"
              "model: FC\n"
              "exact: none\n"
              "\n"
              "image: lone.bin\n"
              "kind: half (one half of an interleaved pair: give both halves with --interleave)\n"
              "maker: not named\n"
              "version: none\n"
              "id string: none\n"
              "dates: none\n"
              "size: 8192 bytes, checksum FDh\n"
              "model: 36\n"
              "exact: none\n");
}

// The accented letters of code page 437 in the image's maker, version and identification
// line reach the JSON and the plain report as UTF-8.
TEST_F(IdentifyProgram, AccentedLettersOfTheFactsAreWrittenInUtf8) {
    std::string image = test_support::system_image_bytes(32768);
    // The counts are bytes, and each accented letter is one byte in code page 437: 40, 36 and 38
    // match the three texts, so the image keeps its 32768 bytes.
    image.replace(0x6000, 40, "Copyright (C) 1990 Soci\x82t\x82 G\x82n\x82rale Inc.");
    image.replace(0x6040, 36, "M\x81ller BIOS Version 2.1 f\x81r K\x99HLMANN");
    image.replace(0x6080, 38, "40-0101-001107-00001111-060692-M\x9ANCHEN");
    dir.write("accents.bin", image);
    ProgramRun json = identify({"--json", "--top", "0", "accents.bin"});
    EXPECT_EQ(json.status, 1) << json.err;
    // Encodes the text itself and writes to sys.stdout.buffer, since print would use the encoding
    // of the locale and could fail on accented letters where that is plain ASCII.
    static const char* script =
        "import json,sys\n"
        "d=json.load(open(sys.argv[1],encoding='utf-8'))\n"
        "f=d['images'][0]['facts']\n"
        "sys.stdout.buffer.write(('|'.join([f['maker'],f['version'],f['id_string']])+'\\n')"
        ".encode('utf-8'))\n";
    EXPECT_EQ(python_reading(dir.path(), json.out, script),
              "Soci\u00e9t\u00e9 G\u00e9n\u00e9rale|M\u00fcller BIOS Version 2.1 f\u00fcr "
              "K\u00d6HLMANN|40-0101-001107-00001111-060692-M\u00dcNCHEN\n");
    ProgramRun plain = identify({"--top", "0", "accents.bin"});
    EXPECT_NE(plain.out.find("maker: Soci\u00e9t\u00e9 G\u00e9n\u00e9rale\n"
                             "version: M\u00fcller BIOS Version 2.1 f\u00fcr K\u00d6HLMANN\n"
                             "id string: 40-0101-001107-00001111-060692-M\u00dcNCHEN (date "
                             "06/06/92)\n"),
              std::string::npos)
        << plain.out;
}

TEST_F(IdentifyProgram, TakesPairsWithInterleaveAndPutsAPairGivenTheWrongWayRound) {
    PairFixture f = pair_fixture();
    dir.write("even.bin", f.even);
    dir.write("odd.bin", f.odd);
    // Two pairs from the same files, the second turned round. Both must come out with the same
    // facts and even.bin first; the swapped field alone tells them apart.
    ProgramRun json = identify(
        {"--json", "--top", "0", "--interleave", "even.bin", "odd.bin", "odd.bin", "even.bin"});
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_EQ(json_pairs(dir.path(), json.out),
              "even.bin|odd.bin|given|False|system|Example Systems|EXAMPLE 286 BIOS Version 2.10|"
              "['01/10/86']|32768|43\n"
              "even.bin|odd.bin|given|True|system|Example Systems|EXAMPLE 286 BIOS Version 2.10|"
              "['01/10/86']|32768|43\n");
    ProgramRun plain = identify({"--top", "0", "--interleave", "odd.bin", "even.bin"});
    EXPECT_NE(plain.out.find("image: even.bin\nodd image: odd.bin\npaired: given in the wrong "
                             "order: even.bin is the even half, odd.bin the odd half\nkind: "
                             "system\n"),
              std::string::npos)
        << plain.out;
}

TEST_F(IdentifyProgram, APairOfHalvesOfDifferentSizesIsAnErrorNamingBoth) {
    PairFixture f = pair_fixture();
    dir.write("even.bin", f.even);
    // Leaves out the first byte, so this half has 16383 bytes against 16384. The difference of one
    // must be refused, and not padded or cut off.
    dir.write("short.bin", f.odd.substr(1));
    ProgramRun run = identify({"--top", "0", "--interleave", "even.bin", "short.bin"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err,
              "quarvel: cannot interleave even.bin (16384 bytes) with short.bin (16383 bytes): the "
              "two halves of a pair are of the same size\n");
}

// Every pair of the shared collection, its halves named in a jumble among one another,
// is found with its even and its odd half where the collection says.
TEST_F(IdentifyProgram, FindsEveryPairOfTheCollection) {
    fs::path roms = test_support::shared_roms_dir();
    // parent_path is taken only when there is a directory, so an empty path stays empty and leads
    // to the skip below.
    fs::path pairs = roms.empty() ? fs::path() : roms.parent_path() / "rom-pairs";
    if (roms.empty() || !fs::exists(pairs / "PAIRS.tsv")) {
        GTEST_SKIP() << "no ../shared/rom-pairs beside the source tree: the real pairs are "
                        "not tested";
    }
    std::string table = test_support::read_whole_file(pairs / "PAIRS.tsv");
    std::vector<std::string> args = {"--json", "--top", "0"};
    std::string expected;
    std::vector<std::string> odd_halves;
    // Starts behind the first newline, which passes over the heading line of the table.
    std::size_t line_start = table.find('\n') + 1;
    while (line_start < table.size()) {
        std::size_t line_end = table.find('\n', line_start);
        std::string line = table.substr(line_start, line_end - line_start);
        // A last line without a newline gives npos; moving to the end of the table then finishes
        // the loop, where npos + 1 would wrap to 0 and start over.
        line_start = line_end == std::string::npos ? table.size() : line_end + 1;
        std::size_t tab = line.find('\t');
        // The first column is the even half. For "a.bin", tab, "b.bin", tab, the tabs are at 5 and
        // 11, so the second name starts at 6 and has 11 - 5 - 1 = 5 characters.
        std::string even = (pairs / line.substr(0, tab)).string();
        std::string odd =
            (pairs / line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1)).string();
        args.push_back(even);
        odd_halves.push_back(odd);
        // Written in the order of the even halves, which are named before the odd ones on the
        // command line and so fix the order of the report.
        expected += even + "|" + odd + "|found|system\n";
    }
    // The odd halves follow in reverse order. With three pairs the arguments are even 1, 2, 3 and
    // then odd 3, 2, 1, so neighbours or equal distances cannot be what pairs them.
    args.insert(args.end(), odd_halves.rbegin(), odd_halves.rend());
    ProgramRun run = identify(args);
    std::string found;
    std::istringstream lines(json_pairs(dir.path(), run.out));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        // The "<=" admits an empty field after a last bar. Where no bar is left, min turns npos
        // into the length of the line, and at then passes the end and stops the loop.
        for (std::size_t at = 0; at <= line.size();) {
            std::size_t bar = std::min(line.find('|', at), line.size());
            fields.push_back(line.substr(at, bar - at));
            at = bar + 1;
        }
        // The line of an image with an error has four fields, so this stops with that line shown
        // before fields[4] is read.
        ASSERT_GE(fields.size(), 5u) << line;
        found += fields[0] + "|" + fields[1] + "|" + fields[2] + "|" + fields[4] + "\n";
    }
    EXPECT_EQ(found, expected);
}

TEST(JsonString, EscapesWhatJsonCannotCarryAndKeepsCodePage437) {
    EXPECT_EQ(quarvel::json_string("plain"), "\"plain\"");
    EXPECT_EQ(quarvel::json_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(quarvel::json_string("\n\r\t\x01"), "\"\\n\\r\\t\\u0001\"");
    EXPECT_EQ(quarvel::json_string("\x7F"), "\"\\u007f\"");
    EXPECT_EQ(quarvel::json_string("\xFA"), "\"\xC2\xB7\"");                // the middle dot U+00B7
    EXPECT_EQ(quarvel::json_string("\x82t\xE9"), "\"\xC3\xA9t\xCE\x98\"");  // é, Θ
}

TEST(JsonNameString, KeepsUtf8FileNamesAndMarksOtherBytes) {
    EXPECT_EQ(quarvel::json_name_string("roms/caf\xC3\xA9.bin"), "\"roms/caf\xC3\xA9.bin\"");
    EXPECT_EQ(quarvel::json_name_string("a\"b\\c\n"), "\"a\\\"b\\\\c\\n\"");
    // Names are taken as UTF-8 and not as code page 437, so a lone E9h is not a letter here and
    // becomes U+FFFD. In the next case a sequence cut off after two bytes gives one mark for each
    // byte.
    EXPECT_EQ(quarvel::json_name_string("bad\xE9.bin"), "\"bad\\ufffd.bin\"");
    EXPECT_EQ(quarvel::json_name_string("cut\xE2\x82"), "\"cut\\ufffd\\ufffd\"");
}

struct StatusCase {
    std::string name;
    std::vector<std::string> args;
    std::string database;  // replaces the sample database when not empty; "-" removes it
    int status = 0;
    std::string message;  // part of standard error
};
void PrintTo(const StatusCase& c, std::ostream* out) {
    *out << c.name;
}

// A database line of a record with the machine name `pc`.
std::string one_record_line(const std::string& pc) {
    // Puts pc between the quotes as it is, so it must hold no quote or backslash. The line ends in
    // CR LF and has no count line, which the cases add or leave out.
    return "known_bios(\"" + pc +
           "\",\"BIOS\",\"src\",\"1990\",\"K1\",\"FFFF5\",\"01/01/90\",\"FFFFE\",\"FC\","
           "\"FE000\",\"\",\"FE010\",\"\",\"FE020\",\"\",\"FE030\",\"\",\"FE000\",\"1234\")\r\n";
}

// Takes the directory, the database and identify() from IdentifyProgram and adds the parameter.
// WithParamInterface is used because TestWithParam would bring in testing::Test a second time.
class IdentifyExitStatus : public IdentifyProgram,
                           public testing::WithParamInterface<StatusCase> {};

TEST_P(IdentifyExitStatus, TellsWhetherEveryImageMatchedExactly) {
    const StatusCase& c = GetParam();
    if (c.database == "-") {
        fs::remove(dir.path() / "quarvel.dba");
    } else if (c.database.starts_with("/dev/")) {
        // SetUp has already written quarvel.dba, and create_symlink fails on a name that exists.
        // The link keeps the name quarvel.dba, which the expected message contains.
        fs::remove(dir.path() / "quarvel.dba");
        fs::create_symlink(c.database, dir.path() / "quarvel.dba");
    } else if (!c.database.empty()) {
        // Opening with "w" empties the sample database first, and "b" keeps the CR LF endings as
        // they are in the case.
        std::FILE* out = std::fopen((dir.path() / "quarvel.dba").c_str(), "wb");
        std::fputs(c.database.c_str(), out);
        std::fclose(out);
    }
    ProgramRun run = identify(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty message is itself a check: nothing at all may be written to standard error.
    if (c.message.empty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, IdentifyExitStatus,
    testing::Values(
        StatusCase{"EveryImageMatches", {QUARVEL_DEMO_ROM, QUARVEL_DEMO_ROM}, "", 0, ""},
        StatusCase{"OneImageHasNoExactMatch", {QUARVEL_DEMO_ROM, "blank.rom"}, "", 1, ""},
        StatusCase{"AnImageCannotBeRead",
                   {QUARVEL_DEMO_ROM, "no-such-image.bin"},
                   "",
                   2,
                   "no-such-image.bin"},
        StatusCase{"TheDatabaseHasABadLine",
                   {QUARVEL_DEMO_ROM},
                   "known_bios(\"a\",\"b\")\r\nbios_count(1)\r\n",
                   2,
                   "quarvel.dba"},
        StatusCase{"TheDatabaseIsMissing", {QUARVEL_DEMO_ROM}, "-", 2, "quarvel.dba"},
        StatusCase{"AnImageWithoutEnd",
                   {QUARVEL_DEMO_ROM, "/dev/zero"},
                   "",
                   2,
                   "quarvel: cannot use the ROM image /dev/zero: it goes on past 64 MiB"},
        StatusCase{"ADatabaseWithoutEnd",
                   {QUARVEL_DEMO_ROM},
                   "/dev/zero",
                   2,
                   "quarvel: cannot read the database quarvel.dba: longer than 64 MiB"},
        // As the menu does, a database without its count line is refused.
        StatusCase{"TheDatabaseHasNoCountLine",
                   {QUARVEL_DEMO_ROM},
                   one_record_line("IBM PC"),
                   2,
                   "quarvel: bad database quarvel.dba: the count line bios_count(N) is missing"},
        // A value of 10 kB would take seconds to score; its line is refused, and so is a
        // value over 255 characters on a line of the database's length.
        StatusCase{"TheDatabaseHasAValueOver255Characters",
                   {QUARVEL_DEMO_ROM},
                   one_record_line("IBM PC") + one_record_line(std::string(300, 'x')) +
                       "bios_count(2)\r\n",
                   2,
                   "quarvel.dba, line 2: expected a text of at most 255 characters as argument 1 "
                   "(pc) of known_bios, found one of 300"},
        StatusCase{"TheDatabaseHasALineOver1024Characters",
                   {QUARVEL_DEMO_ROM},
                   one_record_line("IBM PC") + one_record_line(std::string(10000, 'x')) +
                       "bios_count(2)\r\n",
                   2,
                   "quarvel.dba, line 2: expected a line of at most 1024 characters, found one "
                   "of 10"},
        StatusCase{"TopIsNotANumber", {"--top", "many", QUARVEL_DEMO_ROM}, "", 2, "--top"}),
    [](const testing::TestParamInfo<StatusCase>& case_info) { return case_info.param.name; });

}  // namespace
