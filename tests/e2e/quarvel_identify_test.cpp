// QUARVEL identifying a ROM in a real terminal: the exact-match scan with its verdict, the
// invitation after the last match, and the best-match browse, on the demonstration image
// and on the BIOS images of Debian's seabios and bochsbios packages, against a small
// database of their own records. The expected records, scores, verdicts and CRCs are
// written out here, so that a fault in the scan, the ranking or the verdict shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::Screen;
using test_support::shell_quote;
using test_support::TmuxSession;

// The records of the fixture database, in file order: the demonstration image's family
// and the Debian images', each as --make-record made it.
// clang-format off
const char* const fixture_records =
    R"db(known_bios("Quarvel demonstration AT","Quarvel Demo BIOS 1.00","Quarvel project sample data","04/01/91","QVDEMO01","FFFF5","04/01/91","FFFFE","FC","FE000","QV-1000-A","FE010","IBM COMPATIBLE 286 BIOS","FE040","Copyright (C) 1991 Quarvel Project","FE080","Rev 1.00","FE000","0000"))db" "\r\n"
    R"db(known_bios("Quarvel demonstration AT, later board","Quarvel Demo BIOS 1.10","Quarvel project sample data","09/15/91","QVDEMO02","FFFF5","09/15/91","FFFFE","FC","FE000","QV-1000-B","FE010","IBM COMPATIBLE 286 BIOS","FE040","Copyright (C) 1991 Quarvel Project","FE080","Rev 1.10","FE000","0000"))db" "\r\n"
    R"db(known_bios("Quarvel demonstration XT","Quarvel Demo XT BIOS 2.0","Quarvel project sample data","11/08/88","QVDEMO03","FFFF5","11/08/88","FFFFE","FE","FE000","QV-88-XT","FE00E","IBM COMPATIBLE XT BIOS","FE040","(C) 1988 Quarvel Project","FE070","V2.0","FE000","0000"))db" "\r\n"
    R"db(known_bios("Quarvel demonstration PC","Quarvel Demo PC BIOS 1.0","Quarvel project sample data","04/24/81","QVDEMO04","FFFF5","04/24/81","FFFFE","FF","FE000","QV-81","FE008","","FE040","(C) 1981 Quarvel Project","FE060","","FE000","0000"))db" "\r\n"
    R"db(known_bios("QEMU/KVM PC, Debian seabios bios.bin (128 KiB)","SeaBIOS 1.16.2","Debian package seabios 1.16.2-1","04/01/2014","SEABIOS","FFFF5","06/23/99","FFFFE","FC","F348C","SeaBIOS","F3D19","SMBIOS 3.0","F0000","","F5F88","1.16.2-debian-1.16.2-1","F0000","9827"))db" "\r\n"
    R"db(known_bios("QEMU/KVM PC, Debian seabios bios-256k.bin (256 KiB)","SeaBIOS 1.16.2","Debian package seabios 1.16.2-1","04/01/2014","SEABI256","FFFF5","06/23/99","FFFFE","FC","F10DD","SeaBIOS","F1037","SMBIOS 3.0","F0000","","F51C8","1.16.2-debian-1.16.2-1","F0000","d774"))db" "\r\n"
    R"db(known_bios("Bochs PC, Debian bochsbios BIOS-bochs-latest","Bochs BIOS 2.7 (rombios32)","Debian package bochsbios 2.7+dfsg-4+deb12u1","08/01/21","BOCHS27","FFFF5","08/01/21","FFFFE","FC","F0165","$Revision: 14314 $","FD93E","apmbios pcibios pnpbios eltorito rombios32","FCC00","(c) 2001-2021  The Bochs Project","FD975","Bochs 2.7 BIOS","F0000","5a89"))db" "\r\n"
    ;
// clang-format on

// A database of `lines` (each ending in CR LF) and its count line.
std::string database_of(const std::string& lines) {
    std::size_t count = 0;
    for (std::size_t at = lines.find("known_bios("); at != std::string::npos;
         at = lines.find("known_bios(", at + 1)) {
        ++count;
    }
    return lines + "bios_count(" + std::to_string(count) + ")\r\n";
}

// A working directory with the shipped layouts and `database` in place of the shipped
// one, QUARVEL run on `rom`.
class IdentifyDir : public test_support::WorkDir {
  public:
    IdentifyDir(const std::string& rom, const std::string& database)
        : WorkDir("quarvel-identify"), rom_(rom) {
        add_shipped_data();
        write("quarvel.dba", database);
    }
    std::string command() const {
        return "sh -c " +
               shell_quote("QUARVEL_DATA_DIR=/nonexistent " + std::string(QUARVEL_BIN) + " --rom " +
                           shell_quote(rom_) + " 2> stderr.txt; echo $? > status.txt");
    }

  private:
    std::string rom_;
};

using test_support::menu_is_up;

bool invitation_is_up(const Screen& s) {
    return s.contains(" Press Y to participate by capturing your rom, any other key to go back.");
}

std::string padded(std::string text, std::size_t length) {
    text.resize(length, ' ');
    return text;
}

// The record display's top row: "Database entry NAME     ...  Overall match SCORE%", the
// score in three places.
bool shows_record(const Screen& s, const std::string& name, int score) {
    const std::string row = s.row(1);
    std::string match = std::to_string(score);
    match.insert(0, 3 - match.size(), ' ');
    return row.find("Database entry " + padded(name.substr(0, 8), 8)) != std::string::npos &&
           row.find("Overall match " + match + "%") != std::string::npos;
}

// The verdict's four rows at column 38 of the main window.
using VerdictRows = std::vector<std::string>;
const VerdictRows verdict_crc_equal = {std::string(31, ' '), "Your BIOS Signature is in our  ",
                                       "Database as shown below. Please",
                                       "inform us if you disagree.     "};
const VerdictRows verdict_crc_differs = {
    "Your BIOS Signature is in our  ", "Database as shown below, but   ",
    "its CRC does not match.  Please", "submit this BIOS and its Info. "};
const VerdictRows verdict_no_match = {
    "Your BIOS does not match the   ", "currently displayed database   ",
    "entry.  The second line of any ", "pair comes from the database.  "};

bool shows_verdict(const Screen& s, const VerdictRows& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Column 38 of the interior: the row's first 39 cells hold one-byte characters
        // apart from the frame's three-byte one.
        if (s.row(3 + static_cast<int>(i)).compare(3 + 38, 31, rows[i]) != 0) {
            return false;
        }
    }
    return true;
}

// A record and its overall score against the image.
using Ranked = std::vector<std::pair<std::string, int>>;

struct ImageCase {
    std::string name;
    std::string path;
    std::string own_record;  // bios_sig_file of the image's own record in the database
    std::string crc;         // the CRC of the image over its record's range
    Ranked all;              // every record of the fixture, best match first
    Ranked same_model;       // the records of the image's model (FCh), best match first
};

void PrintTo(const ImageCase& c, std::ostream* out) {
    *out << c.name;
}

// Equal scores: the record later in the file comes first.
std::vector<ImageCase> image_cases() {
    return {
        {"Demo",
         DEMO_ROM,
         "QVDEMO01",
         "0000",
         {{"QVDEMO01", 100},
          {"QVDEMO02", 96},
          {"QVDEMO04", 57},
          {"QVDEMO03", 56},
          {"SEABI256", 10},
          {"SEABIOS", 8},
          {"BOCHS27", 6}},
         {{"QVDEMO01", 100}, {"QVDEMO02", 96}, {"SEABI256", 10}, {"SEABIOS", 8}, {"BOCHS27", 6}}},
        {"SeabiosBiosBin",
         "/usr/share/seabios/bios.bin",
         "SEABIOS",
         "9827",
         {{"SEABIOS", 100},
          {"SEABI256", 14},
          {"BOCHS27", 10},
          {"QVDEMO04", 9},
          {"QVDEMO02", 6},
          {"QVDEMO01", 6},
          {"QVDEMO03", 5}},
         {{"SEABIOS", 100}, {"SEABI256", 14}, {"BOCHS27", 10}, {"QVDEMO02", 6}, {"QVDEMO01", 6}}},
        {"Seabios256k",
         "/usr/share/seabios/bios-256k.bin",
         "SEABI256",
         "d774",
         {{"SEABI256", 100},
          {"BOCHS27", 9},
          {"QVDEMO04", 9},
          {"SEABIOS", 7},
          {"QVDEMO03", 5},
          {"QVDEMO02", 5},
          {"QVDEMO01", 5}},
         {{"SEABI256", 100}, {"BOCHS27", 9}, {"SEABIOS", 7}, {"QVDEMO02", 5}, {"QVDEMO01", 5}}},
        {"BochsLatest",
         "/usr/share/bochs/BIOS-bochs-latest",
         "BOCHS27",
         "5a89",
         {{"BOCHS27", 100},
          {"SEABI256", 13},
          {"SEABIOS", 5},
          {"QVDEMO02", 4},
          {"QVDEMO01", 4},
          {"QVDEMO04", 3},
          {"QVDEMO03", 1}},
         {{"BOCHS27", 100}, {"SEABI256", 13}, {"SEABIOS", 5}, {"QVDEMO02", 4}, {"QVDEMO01", 4}}},
    };
}

class Identify : public testing::TestWithParam<ImageCase> {
  protected:
    void SetUp() override {
        if (!fs::exists(GetParam().path)) {
            GTEST_SKIP() << GetParam().path
                         << " is not installed (tools/install_deps.sh installs it)";
        }
    }
};

TEST_P(Identify, QuickScanShowsTheExactMatchWithItsVerdictThenTheInvitation) {
    IdentifyDir dir(GetParam().path, database_of(fixture_records));
    const std::string& own = GetParam().own_record;
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"q"});
    ASSERT_TRUE(session.wait_until([&](const Screen& s) {
        return shows_record(s, own, 100) && shows_verdict(s, verdict_crc_equal);
    })) << session.capture().row(1)
        << "\n"
        << session.capture().row(3);
    Screen screen = session.capture();
    EXPECT_TRUE(screen.contains("Esc to return to Main Menu, F10 to attempt another Exact match"));
    EXPECT_TRUE(screen.contains(GetParam().crc));
    // No other record of the fixture matches exactly.
    session.send_keys({"F10"});
    ASSERT_TRUE(session.wait_until(invitation_is_up)) << session.capture().row(1);
    session.send_keys({"n"});
    ASSERT_TRUE(session.wait_until(menu_is_up));

    // Esc at a match goes straight back to the menu.
    session.send_keys({"q"});
    ASSERT_TRUE(session.wait_until([&](const Screen& s) { return shows_record(s, own, 100); }));
    session.send_escape();
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// The demonstration record and a copy of it after it, under another name and with another
// CRC: the demonstration image then matches two records exactly.
std::string database_with_demo_copy() {
    std::string records = fixture_records;
    std::string line = records.substr(0, records.find('\n') + 1);
    std::string copy = line;
    copy.replace(copy.find("\"QVDEMO01\""), 10, "\"QVDEMOCP\"");
    copy.replace(copy.rfind("\"0000\")"), 7, "\"ffff\")");
    return database_of(line + copy);
}

TEST(IdentifyDemo, F10GoesToTheNextExactMatchInFileOrderAndThenToTheInvitation) {
    IdentifyDir dir(DEMO_ROM, database_with_demo_copy());
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"q"});
    ASSERT_TRUE(session.wait_until([](const Screen& s) {
        return shows_record(s, "QVDEMO01", 100) && shows_verdict(s, verdict_crc_equal);
    })) << session.capture().row(1);
    session.send_keys({"F10"});
    // The copy: every string agrees, the CRC does not, so its own line shows under the
    // machine's.
    ASSERT_TRUE(session.wait_until([](const Screen& s) {
        return shows_record(s, "QVDEMOCP", 100) && shows_verdict(s, verdict_crc_differs) &&
               s.contains("ffff");
    })) << session.capture().row(1);
    session.send_keys({"F10"});
    ASSERT_TRUE(session.wait_until(invitation_is_up)) << session.capture().row(1);
    session.send_keys({"n"});
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// Browses every candidate with F10, checking each display against the expected ranking.
void browse_all(TmuxSession& session, const Ranked& ranked) {
    for (const auto& [name, score] : ranked) {
        ASSERT_TRUE(session.wait_until([&, n = name, m = score](const Screen& s) {
            return shows_record(s, n, m) &&
                   s.contains("Press F10 for next worst match, Press Esc to Quit");
        })) << name
            << " " << score << "\n"
            << session.capture().row(1);
        session.send_keys({"F10"});
    }
    ASSERT_TRUE(session.wait_until(menu_is_up));
}

TEST_P(Identify, BestMatchBrowsesEveryCandidateBestFirst) {
    IdentifyDir dir(GetParam().path, database_of(fixture_records));
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"b"});
    browse_all(session, GetParam().same_model);
    session.send_keys({"a"});
    browse_all(session, GetParam().all);

    // Esc in the middle of the browse returns to the menu.
    const Ranked& all = GetParam().all;
    session.send_keys({"a"});
    ASSERT_TRUE(session.wait_until(
        [&](const Screen& s) { return shows_record(s, all[0].first, all[0].second); }));
    session.send_keys({"F10"});
    ASSERT_TRUE(session.wait_until(
        [&](const Screen& s) { return shows_record(s, all[1].first, all[1].second); }));
    session.send_escape();
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// The image's own record comes first with the verdict of an exact match, the records that
// follow with the verdict of one that does not match.
TEST_P(Identify, AbsoluteBestMatchShowsEachRecordsVerdict) {
    IdentifyDir dir(GetParam().path, database_of(fixture_records));
    const Ranked& all = GetParam().all;
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"a"});
    for (std::size_t i = 0; i < 3; ++i) {
        const VerdictRows& verdict = i == 0 ? verdict_crc_equal : verdict_no_match;
        ASSERT_TRUE(session.wait_until([&](const Screen& s) {
            return shows_record(s, all[i].first, all[i].second) && shows_verdict(s, verdict);
        })) << all[i].first
            << "\n"
            << session.capture().row(1) << "\n"
            << session.capture().row(3);
        session.send_keys({"F10"});
    }
    session.send_escape();
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Images, Identify, testing::ValuesIn(image_cases()),
                         [](const testing::TestParamInfo<ImageCase>& case_info) {
                             return case_info.param.name;
                         });

}  // namespace
