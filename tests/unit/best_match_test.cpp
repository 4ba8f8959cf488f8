#include "quarvel/best_match.h"

#include <gtest/gtest.h>

#include <random>

#include "console/popup_menu.h"

#include "support/quarvel_rig.h"
#include "support/rom_fixture.h"

namespace {

using quarvel::RomImage;
using records::SignatureRecord;
using test_support::QuarvelRig;

const host::BiosKey f10 = host::extended_key(host::scan::f10);

// Records scored against one ROM: BEST-x agree in all six fields, MID-x differ in the
// OEM revision, LOW-1 in the copyright too, OTHER has another model id.
struct RankFixture {
    // The order of the records matters: tests pick them by index (0 is MID-1, 1 is BEST-1, 3 is
    // LOW-1, 5 is BEST-2), and the two BEST and two MID records stand apart so that the order of
    // equal scores can be seen.
    RankFixture() {
        SignatureRecord base = test_support::sample_record("BASE");
        test_support::place_record(rom, base);
        auto variant = [&](std::string name, int spoil) {
            SignatureRecord r = base;
            r.bios_sig_file = std::move(name);
            if (spoil >= 1)
                r.oem_revision = "ZZZZZ";
            if (spoil >= 2)
                r.copyright = "ZZZZZZZZZZZZZZZ";
            return r;
        };
        SignatureRecord other = variant("OTHER", 0);
        other.model = "FE";
        records = {variant("MID-1", 1), variant("BEST-1", 0), other,
                   variant("LOW-1", 2), variant("MID-2", 1),  variant("BEST-2", 0)};
    }
    RomImage rom = test_support::filler_rom();
    std::vector<SignatureRecord> records;
};

// Gives one name per key read, in the order shown. Only 8 columns are taken, so longer names would
// come back cut.
std::vector<std::string> shown_names(const QuarvelRig& q) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < q.reads(); ++i) {
        std::string name =
            q.text_at_read(i, test_support::sig_file_row, test_support::sig_file_col, 8);
        // On an all-blank field the search returns npos, and adding 1 wraps it to 0, so the whole
        // string is erased.
        name.erase(name.find_last_not_of(' ') + 1);
        names.push_back(name);
    }
    return names;
}

TEST(ComparisonPass, WritesOneScoreLinePerCandidateAndFillsTheRanking) {
    RankFixture f;
    QuarvelRig q;
    q.set_database(f.records);
    q.set_rom(f.rom);
    q.app.database_count = 321;  // the count line, not the number of candidates
    quarvel::comparison_pass(q.app, {0, 1, 3});
    // The name starts at column 0 of the window's interior; the score is right-aligned in columns
    // 14 to 16 with the percent sign in column 17, which makes 18 characters.
    EXPECT_EQ(q.rig.row_text(1, 1, 18), "MID-1          88%");
    EXPECT_EQ(q.rig.row_text(2, 1, 18), "BEST-1        100%");
    EXPECT_EQ(q.rig.row_text(3, 1, 18), "LOW-1          53%");
    EXPECT_EQ(q.rig.row_text(4, 1, 18), std::string(18, ' '));
    EXPECT_EQ(q.rig.row_text(24, 0, 48), "Comparing Your BIOS ROM to Database of 321 BIOSs");
    ASSERT_EQ(q.app.ranking.size(), 3u);
    EXPECT_EQ(q.app.ranking[0].bios_sig_file, "LOW-1");  // the newest entry first
    EXPECT_EQ(q.app.ranking[0].score, 53);               // (2 x 100 + 100 x (7 + 14)) / 43
    EXPECT_EQ(q.app.ranking[2].bios_sig_file, "MID-1");
    EXPECT_EQ(q.app.ranking[2].score, 88);  // (2 x 100 + 100 x (7 + 14 + 15)) / 43
}

TEST(ComparisonPass, LongNameIsOverwrittenByTheScoreAndTheWindowScrolls) {
    RankFixture f;
    std::vector<SignatureRecord> many;
    for (int i = 0; i < 30; ++i) {
        SignatureRecord r = f.records[1];
        // "NAME-29-LONGER-THAN-14" has 22 characters; the score and percent sign replace the four
        // from column 14, "-THA", and leave "N-14" standing behind them.
        r.bios_sig_file = "NAME-" + std::to_string(i) + "-LONGER-THAN-14";
        many.push_back(r);
    }
    QuarvelRig q;
    q.set_database(many);
    q.set_rom(f.rom);
    std::vector<std::size_t> all(many.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = i;
    quarvel::comparison_pass(q.app, all);
    // 22 rows: the last line written stands on the bottom row, with an empty row below
    // the cursor scrolled in; the line of candidate 29 is one row above it.
    EXPECT_EQ(q.rig.row_text(21, 1, 33), "NAME-29-LONGER100%N-14           ");
    // With candidate 29 on row 21, row 1 is 20 lines earlier and holds candidate 9. Its number is
    // one digit shorter, so the 14 columns before the score include the second hyphen.
    EXPECT_EQ(q.rig.row_text(1, 1, 18), "NAME-9-LONGER-100%");
}

// Many candidates, names of every length (some wrap), over a window that holds old text:
// the pass leaves the screen, the cursor and the ranking as writing each candidate's line
// in turn (the name, the cursor to column 14, the score, "%" and a line feed) leaves them.
TEST(ComparisonPass, ShowsWhatWritingEachLineInTurnShows) {
    RankFixture f;
    std::mt19937 random(1212);
    std::vector<SignatureRecord> many;
    for (int i = 0; i < 3000; ++i) {
        SignatureRecord r = f.records[random() % f.records.size()];
        const std::size_t length = random() % 10 == 0 ? random() % 100 : random() % 15;
        r.bios_sig_file = std::string(length, static_cast<char>('A' + i % 26));
        many.push_back(r);
    }
    std::vector<std::size_t> all(many.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    QuarvelRig pass;
    QuarvelRig by_line;
    for (QuarvelRig* q : {&pass, &by_line}) {
        q->set_database(many);
        q->set_rom(f.rom);
        for (int row = 0; row < 22; row += 3) {
            q->rig.console.write_field(row, 20, 10, "old text");
        }
        q->rig.console.set_cursor(5, 0);
    }
    quarvel::comparison_pass(pass.app, all);
    console::Console& con = by_line.rig.console;
    console::show_status(con, "Comparing Your BIOS ROM to Database of 3000 BIOSs");
    for (const SignatureRecord& r : many) {
        con.write(r.bios_sig_file);
        con.set_cursor(con.cursor().first, quarvel::score_line_column);
        con.write(quarvel::score_text(quarvel::score_record(r, f.rom).score));
        con.write("%\n");
    }
    EXPECT_EQ(pass.rig.console.cursor(), con.cursor());
    EXPECT_TRUE(pass.rig.host.video().cells == by_line.rig.host.video().cells);
    for (int row = 0; row < host::screen_rows; ++row) {
        EXPECT_EQ(pass.rig.row_text(row, 0, host::screen_cols),
                  by_line.rig.row_text(row, 0, host::screen_cols))
            << "row " << row;
    }
    ASSERT_EQ(pass.app.ranking.size(), many.size());
    EXPECT_EQ(pass.app.ranking.front().bios_sig_file, many.back().bios_sig_file);
    // The whole ranking table, newest first.
    for (std::size_t k = 0; k < many.size(); ++k) {
        const quarvel::RankingEntry& entry = pass.app.ranking[many.size() - 1 - k];
        ASSERT_EQ(entry.bios_sig_file, many[k].bios_sig_file) << k;
        ASSERT_EQ(entry.score, quarvel::score_record(many[k], f.rom).score) << k;
    }
}

// More candidates than the pass gathers at once, most with short names, a few with names
// that wrap (written one by one): every flush of the pass shows what writing the lines
// one by one shows at some point, in the order they come, so the lines gathered and those
// left out because they scroll out of the window change nothing a flush can show.
TEST(ComparisonPass, EveryFlushShowsWhatWritingTheLinesInTurnShows) {
    RankFixture f;
    std::mt19937 random(1313);
    std::vector<SignatureRecord> many;
    for (int i = 0; i < 12000; ++i) {
        SignatureRecord r = f.records[random() % f.records.size()];
        // Long names now and then, runs of short ones longer than the pass gathers between.
        const bool wraps = i % 4999 == 100 || i == 7;
        const std::size_t length = wraps ? 20 + random() % 80 : random() % 12;
        r.bios_sig_file = std::string(length, static_cast<char>('A' + i % 26)) +
                          std::to_string(i % 1000).substr(0, std::min<std::size_t>(3, length));
        many.push_back(r);
    }
    std::vector<std::size_t> all(many.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    QuarvelRig pass;
    QuarvelRig by_line;
    for (QuarvelRig* q : {&pass, &by_line}) {
        q->set_database(many);
        q->set_rom(f.rom);
    }
    pass.rig.keys.record_flushes = true;
    quarvel::comparison_pass(pass.app, all);
    const std::vector<host::VideoMemory>& flushed = pass.rig.keys.flushed;
    ASSERT_GT(flushed.size(), 3u);

    console::Console& con = by_line.rig.console;
    std::size_t matched = 0;
    auto match_flushes = [&] {
        while (matched < flushed.size() &&
               flushed[matched].cells == by_line.rig.host.video().cells) {
            ++matched;
        }
    };
    console::show_status(con, "Comparing Your BIOS ROM to Database of 12000 BIOSs");
    match_flushes();
    for (const SignatureRecord& r : many) {
        con.write(r.bios_sig_file);
        con.set_cursor(con.cursor().first, quarvel::score_line_column);
        con.write(quarvel::score_text(quarvel::score_record(r, f.rom).score));
        con.write("%\n");
        match_flushes();
    }
    EXPECT_EQ(matched, flushed.size()) << "flush " << matched << " shows no state of the lines";
    EXPECT_TRUE(pass.rig.host.video().cells == by_line.rig.host.video().cells);
    EXPECT_EQ(pass.rig.console.cursor(), con.cursor());
}

TEST(BrowseRanking, BestFirstEqualScoresLaterInFileFirst) {
    RankFixture f;
    QuarvelRig q;
    q.set_database(f.records);
    q.set_rom(f.rom);
    // One key for each of the six records: the last F10 has no further match to show and ends the
    // browsing, so there are six reads and no key is left.
    for (int i = 0; i < 6; ++i)
        q.rig.keys.push_key(f10);
    quarvel::best_match_all(q.app);
    EXPECT_EQ(shown_names(q),
              (std::vector<std::string>{"BEST-2", "BEST-1", "OTHER", "MID-2", "MID-1", "LOW-1"}));
    EXPECT_EQ(q.text_at_read(0, test_support::status_row, 0, 49),
              "Press F10 for next worst match, Press Esc to Quit");
    EXPECT_EQ(q.rig.keys.keys_left(), 0u);
    // The order agrees with the ranking the non-interactive identification uses.
    std::vector<std::string> ranked;
    for (const auto& r : quarvel::rank_records(q.app.database, f.rom, false)) {
        ranked.push_back(r.bios_sig_file);
    }
    EXPECT_EQ(shown_names(q), ranked);
}

TEST(BrowseRanking, SameModelOnlyAndEscStops) {
    RankFixture f;
    QuarvelRig q;
    q.set_database(f.records);
    q.set_rom(f.rom);
    // Esc is taken at the third read, so MID-1 and LOW-1 are not shown and the last F10 stays in
    // the queue. The ranking still holds all five records of the model.
    q.rig.keys.push_keys({f10, f10, host::key_escape, f10});
    quarvel::best_match_same_model(q.app);
    EXPECT_EQ(shown_names(q), (std::vector<std::string>{"BEST-2", "BEST-1", "MID-2"}));
    EXPECT_EQ(q.rig.keys.keys_left(), 1u);
    EXPECT_EQ(q.app.ranking.size(), 5u);
}

TEST(BrowseRanking, FullScoreShowsVerdictAOrBInTheBrowserToo) {
    RankFixture f;
    // BEST-1 also scores 100 but keeps a CRC that does not match, so the first two reads tell
    // verdict A from B; the third shows OTHER, which scores below 100.
    test_support::set_true_crc(f.records[5], f.rom);  // BEST-2: true CRC
    QuarvelRig q;
    q.set_database(f.records);
    q.set_rom(f.rom);
    q.rig.keys.push_keys({f10, f10, f10, host::key_escape});
    quarvel::best_match_all(q.app);
    using test_support::verdict_screen_col;
    using test_support::verdict_screen_row;
    EXPECT_EQ(q.text_at_read(0, verdict_screen_row + 1, verdict_screen_col, 31),
              "Your BIOS Signature is in our  ");  // A
    EXPECT_EQ(q.text_at_read(1, verdict_screen_row + 2, verdict_screen_col, 31),
              "its CRC does not match.  Please");  // B
    EXPECT_EQ(q.text_at_read(2, verdict_screen_row, verdict_screen_col, 31),
              "Your BIOS does not match the   ");  // C
}

TEST(BestMatch, NoCandidateOfTheModelReturnsAtOnce) {
    RankFixture f;
    // No record carries this model id. No key is queued either, since the command must return
    // without reading one or writing a score line.
    f.rom[quarvel::model_id_offset] = 0x12;
    QuarvelRig q;
    q.set_database(f.records);
    q.set_rom(f.rom);
    quarvel::best_match_same_model(q.app);
    EXPECT_EQ(q.reads(), 0u);
    EXPECT_TRUE(q.app.ranking.empty());
    EXPECT_EQ(q.rig.row_text(1, 1, 78), std::string(78, ' '));
}

TEST(BestMatch, ThePassStartsWithAnEmptyRanking) {
    RankFixture f;
    QuarvelRig q;
    q.set_database(f.records);
    q.set_rom(f.rom);
    q.rig.keys.push_key(host::key_escape);
    quarvel::best_match_all(q.app);
    q.rig.keys.push_key(host::key_escape);
    quarvel::best_match_same_model(q.app);
    // Six entries from the first command would make eleven with these five if the ranking were not
    // emptied in between.
    EXPECT_EQ(q.app.ranking.size(), 5u);
}

}  // namespace
