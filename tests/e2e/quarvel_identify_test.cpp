// QUARVEL identifying a ROM in a real terminal: the exact-match scan with its verdict, the
// invitation after the last match, and the best-match browse, on the demonstration image
// and on the BIOS images of Debian's seabios and bochsbios packages. What the screens show
// is checked against the program's own scan and ranking functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "host/rom_window.h"
#include "quarvel/exact_scan.h"
#include "quarvel/scoring.h"
#include "records/signature_db.h"
#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::Screen;
using test_support::shell_quote;
using test_support::TmuxSession;

// The first `count` signature lines of the shipped database and a count line.
std::string first_records(std::size_t count) {
    std::istringstream in(read_file(fs::path(PROJECT_DATA_DIR) / "quarvel.dba"));
    std::string out;
    std::string line;
    std::size_t taken = 0;
    while (taken < count && std::getline(in, line)) {
        if (line.rfind("known_bios(", 0) == 0) {
            out += line + "\n";
            ++taken;
        }
    }
    return out + "bios_count(" + std::to_string(taken) + ")\r\n";
}

// A working directory with the shipped layouts and a database, QUARVEL run on `rom`.
class IdentifyDir {
  public:
    IdentifyDir(const std::string& rom, const std::string& database) : rom_(rom) {
        for (const char* name : {"quarvel1.scr", "quarvel2.scr"}) {
            fs::copy_file(fs::path(PROJECT_DATA_DIR) / name, dir_.path() / name);
        }
        dir_.write("quarvel.dba", database);
        auto table = records::parse_signature_file(database, "quarvel.dba");
        table_ = std::move(table).value();
        auto window = host::load_rom_image(rom);
        image_ = std::get<host::RomWindow>(std::move(window)).bytes;
    }
    std::string command() const {
        return "sh -c " +
               shell_quote("QUARVEL_DATA_DIR=/nonexistent " + std::string(QUARVEL_BIN) + " --rom " +
                           shell_quote(rom_) + " 2> stderr.txt; echo $? > status.txt");
    }
    const fs::path& path() const { return dir_.path(); }
    const records::SignatureTable& table() const { return table_; }
    const quarvel::RomImage& image() const { return image_; }

  private:
    std::string rom_;
    test_support::WorkDir dir_{"quarvel-identify"};
    records::SignatureTable table_;
    quarvel::RomImage image_{};
};

bool menu_is_up(const Screen& s) {
    return s.contains(" Main Menu ");
}

bool invitation_is_up(const Screen& s) {
    return s.contains(" Press Y to participate by capturing your rom, any other key to go back.");
}

std::string padded(std::string text, std::size_t length) {
    text.resize(length, ' ');
    return text;
}

// The record display's top row: "Database entry NAME     ...  Overall match SCORE%".
bool shows_record(const Screen& s, const std::string& name, int score) {
    const std::string row = s.row(1);
    return row.find("Database entry " + padded(name.substr(0, 8), 8)) != std::string::npos &&
           row.find("Overall match " + quarvel::score_text(score) + "%") != std::string::npos;
}

bool shows_verdict(const Screen& s, quarvel::Verdict verdict) {
    const auto& lines = quarvel::verdict_texts(verdict);
    for (int i = 0; i < 4; ++i) {
        // Column 38 of the interior: the row's first 39 cells hold one-byte characters
        // apart from the frame's three-byte one.
        if (s.row(3 + i).compare(3 + 38, 31, lines[static_cast<std::size_t>(i)]) != 0) {
            return false;
        }
    }
    return true;
}

struct ImageCase {
    std::string name;
    std::string path;
    std::string own_record;  // bios_sig_file of the image's own record in the database
};

void PrintTo(const ImageCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<ImageCase> image_cases() {
    return {
        {"Demo", DEMO_ROM, "QVDEMO01"},
        {"SeabiosBiosBin", "/usr/share/seabios/bios.bin", "SEABIOS"},
        {"Seabios256k", "/usr/share/seabios/bios-256k.bin", "SEABI256"},
        {"BochsLatest", "/usr/share/bochs/BIOS-bochs-latest", "BOCHS27"},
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

TEST_P(Identify, QuickScanShowsEachExactMatchWithItsVerdictThenTheInvitation) {
    IdentifyDir dir(GetParam().path, read_file(fs::path(PROJECT_DATA_DIR) / "quarvel.dba"));
    std::vector<quarvel::ExactMatch> matches = quarvel::exact_matches(dir.table(), dir.image());
    ASSERT_FALSE(matches.empty());
    const records::SignatureRecord& own = dir.table().records[matches[0].display_index];
    EXPECT_EQ(own.bios_sig_file, GetParam().own_record);
    EXPECT_EQ(matches[0].verdict, quarvel::Verdict::a);

    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"q"});
    for (const quarvel::ExactMatch& match : matches) {
        const std::string& name = dir.table().records[match.display_index].bios_sig_file;
        ASSERT_TRUE(session.wait_until([&](const Screen& s) {
            return shows_record(s, name, match.score) && shows_verdict(s, match.verdict);
        })) << name
            << "\n"
            << session.capture().row(1) << "\n"
            << session.capture().row(3);
        Screen screen = session.capture();
        EXPECT_TRUE(
            screen.contains("Esc to return to Main Menu, F10 to attempt another Exact match"));
        EXPECT_TRUE(screen.contains(quarvel::crc_text(
            quarvel::rom_crc(dir.image(), dir.table().records[match.display_index].addr_crc))));
        session.send_keys({"F10"});
    }
    ASSERT_TRUE(session.wait_until(invitation_is_up)) << session.capture().row(1);
    session.send_keys({"n"});
    ASSERT_TRUE(session.wait_until(menu_is_up));

    // Esc at a match goes straight back to the menu.
    session.send_keys({"q"});
    ASSERT_TRUE(session.wait_until(
        [&](const Screen& s) { return shows_record(s, own.bios_sig_file, matches[0].score); }));
    session.send_escape();
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// The shipped database with a copy of the demonstration record at its end, under another
// name and with another CRC: the demonstration image then matches two records exactly.
std::string database_with_demo_copy() {
    std::string database = read_file(fs::path(PROJECT_DATA_DIR) / "quarvel.dba");
    std::string line = database.substr(0, database.find('\n') + 1);
    EXPECT_EQ(line.rfind("known_bios(\"Quarvel demonstration AT\"", 0), 0u) << line;
    line.replace(line.find("\"QVDEMO01\""), 10, "\"QVDEMOCP\"");
    line.replace(line.rfind("\"0000\")"), 7, "\"ffff\")");
    std::size_t count_line = database.find("bios_count(");
    long long count = std::stoll(database.substr(count_line + 11));
    return database.substr(0, count_line) + line + "bios_count(" + std::to_string(count + 1) +
           ")\r\n";
}

TEST(IdentifyDemo, F10GoesToTheNextExactMatchInFileOrderAndThenToTheInvitation) {
    IdentifyDir dir(DEMO_ROM, database_with_demo_copy());
    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"q"});
    ASSERT_TRUE(session.wait_until([](const Screen& s) {
        return shows_record(s, "QVDEMO01", 100) && shows_verdict(s, quarvel::Verdict::a);
    })) << session.capture().row(1);
    session.send_keys({"F10"});
    // The copy: every string agrees, the CRC does not, so its own line shows under the
    // machine's.
    ASSERT_TRUE(session.wait_until([](const Screen& s) {
        return shows_record(s, "QVDEMOCP", 100) && shows_verdict(s, quarvel::Verdict::b) &&
               s.contains("ffff");
    })) << session.capture().row(1);
    session.send_keys({"F10"});
    ASSERT_TRUE(session.wait_until(invitation_is_up)) << session.capture().row(1);
    session.send_keys({"n"});
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

// Browses every candidate with F10, checking each display against the ranking.
void browse_all(TmuxSession& session, const std::vector<quarvel::RankedRecord>& ranked,
                const records::SignatureTable& table) {
    for (const quarvel::RankedRecord& entry : ranked) {
        const std::string& name = table.records[entry.display_index].bios_sig_file;
        ASSERT_TRUE(session.wait_until([&](const Screen& s) {
            return shows_record(s, name, entry.score) &&
                   s.contains("Press F10 for next worst match, Press Esc to Quit");
        })) << name
            << " " << entry.score << "\n"
            << session.capture().row(1);
        session.send_keys({"F10"});
    }
    ASSERT_TRUE(session.wait_until(menu_is_up));
}

TEST_P(Identify, BestMatchBrowsesEveryCandidateBestFirst) {
    // The database's first records, so that every one can be browsed; the image's own
    // record is among them.
    IdentifyDir dir(GetParam().path, first_records(24));
    ASSERT_NE(records::find_by_sig_file(dir.table(), GetParam().own_record), nullptr);
    std::vector<quarvel::RankedRecord> same = quarvel::rank_records(dir.table(), dir.image(), true);
    std::vector<quarvel::RankedRecord> all = quarvel::rank_records(dir.table(), dir.image(), false);
    ASSERT_GT(all.size(), same.size());
    EXPECT_EQ(same[0].bios_sig_file, GetParam().own_record);
    EXPECT_EQ(same[0].score, 100);
    for (std::size_t i = 1; i < all.size(); ++i) {
        ASSERT_GE(all[i - 1].score, all[i].score);
        if (all[i - 1].score == all[i].score) {
            EXPECT_GT(all[i - 1].index, all[i].index);  // equal scores: later in file first
        }
    }

    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"b"});
    browse_all(session, same, dir.table());
    session.send_keys({"a"});
    browse_all(session, all, dir.table());

    // Esc in the middle of the browse returns to the menu.
    session.send_keys({"a"});
    ASSERT_TRUE(session.wait_until(
        [&](const Screen& s) { return shows_record(s, all[0].bios_sig_file, all[0].score); }));
    session.send_keys({"F10"});
    ASSERT_TRUE(session.wait_until(
        [&](const Screen& s) { return shows_record(s, all[1].bios_sig_file, all[1].score); }));
    session.send_escape();
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_escape();
    EXPECT_EQ(session.wait_for_exit(), 0);
}

TEST_P(Identify, AbsoluteBestMatchOnTheWholeDatabaseStartsWithTheImagesOwnRecord) {
    IdentifyDir dir(GetParam().path, read_file(fs::path(PROJECT_DATA_DIR) / "quarvel.dba"));
    std::vector<quarvel::RankedRecord> all = quarvel::rank_records(dir.table(), dir.image(), false);
    ASSERT_EQ(all.size(), dir.table().records.size());
    EXPECT_EQ(all[0].bios_sig_file, GetParam().own_record);

    TmuxSession session(dir.command(), dir.path().string());
    ASSERT_TRUE(session.wait_until(menu_is_up));
    session.send_keys({"a"});
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string& name = dir.table().records[all[i].display_index].bios_sig_file;
        ASSERT_TRUE(session.wait_until([&](const Screen& s) {
            return shows_record(s, name, all[i].score);
        })) << name
            << "\n"
            << session.capture().row(1);
        if (i == 0) {
            EXPECT_TRUE(shows_verdict(session.capture(), quarvel::Verdict::a));
        }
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
