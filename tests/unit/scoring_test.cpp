/*
 * Checks the scoring of signature records against a ROM image: field percentages, the weighted
 * score, the A, B and C verdicts, the exact scan and the ranking. Most tests write a sample record
 * into a filler ROM, change the record or the ROM afterwards, and compare the result with a sum
 * worked out by hand. A record must therefore be placed before it is altered, or the ROM would
 * carry the altered text and the two would agree. Tests with random or very large tables use a
 * second calculation as reference instead: the public single-record score, a one-thread run or a
 * separately sorted list. Random generators have fixed seeds, so a failure repeats on the next
 * run.
 */
#include "quarvel/scoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "console/format.h"
#include "support/case_name.h"
#include "support/rom_fixture.h"

namespace {

using quarvel::FieldScore;
using quarvel::RomImage;
using quarvel::Verdict;
using records::SignatureRecord;
using test_support::place_record;
using test_support::sample_record;

// Turns the table's record views into records that own their strings, so a test can edit, insert
// or rename them and assign the list back to the table.
std::vector<SignatureRecord> values_of(const records::SignatureRecords& records) {
    std::vector<SignatureRecord> list;
    for (const records::RecordView record : records) {
        list.push_back(record.values());
    }
    return list;
}

// The ROM carries the record as it is at the time of the call. Changing the record later creates a
// difference to be scored; changing it before does not.
RomImage rom_with(const SignatureRecord& record) {
    RomImage rom = test_support::filler_rom();
    place_record(rom, record);
    return rom;
}

// The sample's four texts weigh their lengths, 7 + 14 + 15 + 5 = 41, while date and model weigh 1
// each. Full agreement gives 4300 / 43 = 100, and the divisor 43 returns in the sums below.
TEST(ScoreRecord, RecordEqualInAllSixFieldsScoresHundred) {
    SignatureRecord record = sample_record();
    RomImage rom = rom_with(record);
    quarvel::RecordScore scored = quarvel::score_record(record, rom);
    EXPECT_EQ(scored.score, 100);
    for (const FieldScore& field : scored.fields) {
        EXPECT_EQ(field.percent, 100);
    }
    EXPECT_EQ(scored.field("model").machine_text, "FC");
    EXPECT_EQ(scored.field("copyright").machine_text, "COPR. TEST 1986");
    EXPECT_EQ(scored.field("part_number").weight, 7u);
    EXPECT_EQ(scored.field("date").weight, 1u);
    EXPECT_EQ(scored.field("model").weight, 1u);
}

// An empty date keeps its weight of 1 although it scores 0, so the record cannot reach 100: 4200 /
// 43 is 97 after truncation. The four texts behave differently, as the parameterised test below
// shows.
TEST(ScoreRecord, EmptyDateScoresBelowHundred) {
    SignatureRecord record = sample_record();
    record.date = "";
    RomImage rom = rom_with(record);
    quarvel::RecordScore scored = quarvel::score_record(record, rom);
    EXPECT_EQ(scored.field("date").percent, 0);
    // (100 + 0 + 100 x (7 + 14 + 15 + 5)) / (2 + 41)
    EXPECT_EQ(scored.score, (100 + 4100) / 43);
    EXPECT_LT(scored.score, 100);
}

// The name must be the one the score knows the field by, since the test looks the result up with
// it; the member pointer lets one test body blank whichever field the case selects.
struct EmptyFieldCase {
    std::string name;
    std::string SignatureRecord::*member;
};

void PrintTo(const EmptyFieldCase& c, std::ostream* out) {
    *out << c.name;
}

class EmptyWeightedField : public testing::TestWithParam<EmptyFieldCase> {};

// An empty text has length 0 and so weight 0: its percentage of 0 adds nothing to the sum and its
// length drops out of the divisor. Without the part number the score is (200 + 100 x 34) / 36 =
// 100.
TEST_P(EmptyWeightedField, HasNoWeightAndLeavesTheScoreAtHundred) {
    SignatureRecord record = sample_record();
    record.*GetParam().member = "";
    RomImage rom = rom_with(record);
    quarvel::RecordScore scored = quarvel::score_record(record, rom);
    EXPECT_EQ(scored.field(GetParam().name).percent, 0);
    EXPECT_EQ(scored.field(GetParam().name).weight, 0u);
    EXPECT_EQ(scored.field(GetParam().name).machine_text, "");
    EXPECT_EQ(scored.score, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, EmptyWeightedField,
    testing::Values(EmptyFieldCase{"part_number", &SignatureRecord::part_number},
                    EmptyFieldCase{"compatibility", &SignatureRecord::compatibility},
                    EmptyFieldCase{"copyright", &SignatureRecord::copyright},
                    EmptyFieldCase{"oem_revision", &SignatureRecord::oem_revision}),
    [](const testing::TestParamInfo<EmptyFieldCase>& case_info) { return case_info.param.name; });

TEST(ScoreRecord, ModelReadAtTheRecordsOwnAddress) {
    SignatureRecord record = sample_record();
    RomImage rom = rom_with(record);
    // Changed after the ROM was built, so the ROM still holds FC at the old address and the
    // difference comes from the address alone.
    record.addr_model = "FE000";  // the first byte of the part number, '6' (36h)
    quarvel::RecordScore scored = quarvel::score_record(record, rom);
    EXPECT_EQ(scored.field("model").machine_text, "36");
    EXPECT_LT(scored.field("model").percent, 100);
    EXPECT_LT(scored.score, 100);
    // Everything else still agrees: only the model's weight of 1 is lost.
    EXPECT_EQ(scored.score, (0 + 100 + 100 * 41) / 43);
}

// The two equal runs hold 6 and 5 characters, 11 of the 15 on either side, which gives 73.3, cut
// to 73. Weighted by 15, the loss brings the record to 3895 / 43 = 90.
TEST(ScoreRecord, WeighsEachFieldByItsLength) {
    SignatureRecord record = sample_record();
    RomImage rom = rom_with(record);
    // "COPR. TEST 1986" against "COPR. ZZZZ 1986": the runs "COPR. " and " 1986".
    test_support::put_bytes(rom, quarvel::rom_offset_of(record.addr_copyright), "COPR. ZZZZ 1986");
    quarvel::RecordScore scored = quarvel::score_record(record, rom);
    EXPECT_EQ(scored.field("copyright").percent, 73);  // 2 x 11 x 100 / 30
    EXPECT_EQ(scored.score, (100 + 100 + 100 * 7 + 100 * 14 + 73 * 15 + 100 * 5) / 43);
}

// The score of the 16-bit form: products, sum and quotient in 16-bit signed integers.
int sixteen_bit_score(const std::array<FieldScore, quarvel::signature_part_count>& fields) {
    std::int16_t sum = 0;
    std::int16_t divisor = 0;
    for (const FieldScore& field : fields) {
        // The product is narrowed before it is added and the sum is narrowed again, so either can
        // wrap. At 100 percent a weight of 327 gives 32700 and fits; 328 gives 32800, beyond the
        // limit of 32767.
        sum = static_cast<std::int16_t>(
            sum + static_cast<std::int16_t>(field.percent * static_cast<int>(field.weight)));
        divisor = static_cast<std::int16_t>(divisor + static_cast<int>(field.weight));
    }
    // Truncates like the full-width form. The weights must not add up to 0; the callers here keep
    // date and model at 1 each, so the divisor starts from 2.
    return sum / divisor;
}

// Four texts of at most 81 characters and the two fixed weights make 326 at most, and 326 x 100 =
// 32600 still fits in 16 bits. Raising the limit on the random weights could make the reference
// wrap and the comparison fail.
TEST(WeightedScore, AgreesWithTheSixteenBitFormWithinItsRange) {
    std::mt19937 random(1234);
    for (int round = 0; round < 2000; ++round) {
        std::array<FieldScore, quarvel::signature_part_count> fields{};
        std::size_t total = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            fields[i].percent = static_cast<std::uint16_t>(random() % 101);
            // The first two entries stand for the fields of fixed weight; the other four vary from
            // 0 to 81, so empty texts are covered too.
            fields[i].weight = i < 2 ? 1 : random() % 82;  // four of at most 81: 324
            total += i < 2 ? 0 : fields[i].weight;
        }
        ASSERT_LE(total, 325u);
        EXPECT_EQ(quarvel::weighted_score(fields), sixteen_bit_score(fields)) << "round " << round;
    }
}

// The weights add up to 414, so a full match sums to 41400. In 16 bits that wraps to -24136 and
// yields -58, while the real score must stay 100.
TEST(WeightedScore, LongRecordsStillScoreTruly) {
    SignatureRecord record = sample_record();
    record.addr_copyright = "F8000";
    record.copyright = std::string(300, 'C');
    record.addr_compatibility = "F9000";
    record.compatibility = std::string(100, 'K');
    RomImage rom = rom_with(record);
    quarvel::RecordScore scored = quarvel::score_record(record, rom);
    EXPECT_EQ(scored.score, 100);
    EXPECT_NE(sixteen_bit_score(scored.fields), 100);  // the 16-bit form overflows

    // Offset 8000h is where address F8000 falls in the image. The 150 remaining letters match, 2 x
    // 150 x 100 / 600 = 50 percent, and the score becomes 26400 / 414 = 63.
    test_support::put_bytes(rom, 0x8000, std::string(150, 'x'));  // half the copyright
    scored = quarvel::score_record(record, rom);
    EXPECT_EQ(scored.field("copyright").percent, 50);
    long long expected = (100 + 100 + 100 * 7 + 100 * 100 + 50 * 300 + 100 * 5) / (2 + 412);
    EXPECT_EQ(scored.score, expected);
}

// The score alone, from working memory kept across records of every length (long texts
// take the other path of the similarity measure), is the score of score_record.
TEST(RecordScore, IsTheScoreOfScoreRecordAcrossManyRecords) {
    std::mt19937 random(1207);
    SignatureRecord base = sample_record();
    RomImage rom = rom_with(base);
    test_support::put_bytes(rom, 0x9000, std::string(200, 'C'));
    // Shared by all 2000 calls on purpose: anything left over from a longer or fuller record would
    // show as a score that differs from score_record's.
    quarvel::ScoringScratch scratch;
    auto mutate = [&](std::string text) {
        for (char& c : text) {
            if (random() % 4 == 0) {
                c = static_cast<char>('A' + random() % 4);
            }
        }
        return text;
    };
    for (int n = 0; n < 2000; ++n) {
        SignatureRecord record = base;
        record.date = mutate(record.date);
        record.part_number = mutate(record.part_number);
        record.copyright = mutate(std::string(random() % 150, 'C') + record.copyright);
        if (n % 3 == 0) {
            record.addr_copyright = "F9000";
        }
        record.oem_revision = n % 5 == 0 ? "" : mutate(record.oem_revision);
        EXPECT_EQ(quarvel::record_score(record, rom, scratch),
                  quarvel::score_record(record, rom).score)
            << "record " << n;
    }
}

TEST(ScoreRecord, SetsEveryScreenValueOfTheRecordDisplay) {
    SignatureRecord record = sample_record();
    RomImage rom = rom_with(record);
    // The byte 01h cannot be shown, and the display value carries FAh in its place. Only the run
    // REV agrees with the record, 2 x 3 x 100 / 10 = 60 percent, stored padded to three
    // characters.
    test_support::put_bytes(rom, quarvel::rom_offset_of(record.addr_oem_revision), "REV\x01Z");
    quarvel::ScreenValues values;
    int score = quarvel::score_record(record, rom, values);
    for (const records::SignatureField& field : records::signature_fields) {
        // Stops the test on a missing value, because the next line dereferences the pointer that
        // find returns.
        ASSERT_NE(values.find(field.name), nullptr) << field.name;
        EXPECT_EQ(*values.find(field.name), record.*field.member) << field.name;
    }
    EXPECT_EQ(*values.find("cur_model"), "FC");
    EXPECT_EQ(*values.find("cur_date"), "01/10/86");
    EXPECT_EQ(*values.find("cur_part_number"), "62X0820");
    EXPECT_EQ(*values.find("cur_compatibility"), "IBM COMPATIBLE");
    EXPECT_EQ(*values.find("cur_copyright"), "COPR. TEST 1986");
    EXPECT_EQ(*values.find("cur_oem_revision"), "REV\xFAZ");
    EXPECT_EQ(*values.find("pct_model"), "100");
    EXPECT_EQ(*values.find("pct_oem_revision"), " 60");
    EXPECT_EQ(*values.find("match"), quarvel::score_text(score));
    // Model and date give 200, the three untouched texts weigh 7 + 14 + 15 = 36, and the revision
    // adds 60 x 5: 4100 / 43 = 95.
    EXPECT_EQ(score, (200 + 100 * 36 + 60 * 5) / 43);
    EXPECT_EQ(values.find("cur_crc"), nullptr);  // computed only when a record is shown
}

TEST(FieldPercentage, StoresTheRightAlignedPercentage) {
    quarvel::ScreenValues values;
    // Letter case counts: CAPS and Caps share just the C, so 2 x 1 x 100 / 8 = 25. The function
    // both returns the number and stores its text under the given name.
    EXPECT_EQ(quarvel::field_percentage(values, "CAPS", "Caps", "pct_date"), 25);
    EXPECT_EQ(*values.find("pct_date"), " 25");
    EXPECT_EQ(quarvel::score_text(7), "  7");
    EXPECT_EQ(quarvel::score_text(100), "100");
    // The range goes past real scores in both directions, so the minus sign and numbers wider than
    // three characters are held to the same layout as the formatter's.
    for (int score = -20; score <= 1200; ++score) {
        EXPECT_EQ(quarvel::score_text(score), console::format_text("%3d", {score})) << score;
    }
}

// CRC and score are passed as the texts shown on screen, the score padded to three characters as
// score_text writes it.
struct VerdictCase {
    std::string name;
    std::string record_crc;
    std::string machine_crc;
    std::string match;
    Verdict verdict = Verdict::c;
};

void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << c.name;
}

class VerdictFor : public testing::TestWithParam<VerdictCase> {};

// The score decides first: below 100 the verdict is C even with an equal CRC. At 100 the CRC
// separates A from B, and it is compared as text, so BB3D is not bb3d and the shorter bb3 differs
// as well.
TEST_P(VerdictFor, ChoosesTheVerdict) {
    const VerdictCase& c = GetParam();
    EXPECT_EQ(quarvel::verdict_for(c.record_crc, c.machine_crc, c.match), c.verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerdictFor,
    testing::Values(VerdictCase{"FullScoreAndCrc", "bb3d", "bb3d", "100", Verdict::a},
                    VerdictCase{"FullScoreOtherCrc", "bb3e", "bb3d", "100", Verdict::b},
                    VerdictCase{"UpperCaseCrcDiffers", "BB3D", "bb3d", "100", Verdict::b},
                    VerdictCase{"ShortCrcDiffers", "bb3", "bb3d", "100", Verdict::b},
                    VerdictCase{"BelowHundredEqualCrc", "bb3d", "bb3d", " 99", Verdict::c},
                    VerdictCase{"BelowHundredOtherCrc", "0000", "bb3d", "  0", Verdict::c}),
    [](const testing::TestParamInfo<VerdictCase>& case_info) { return case_info.param.name; });

// A table of records against one ROM that carries the first record's signature.
struct Fixture {
    records::SignatureTable table;
    RomImage rom = test_support::filler_rom();
};

Fixture exact_fixture() {
    Fixture f;
    SignatureRecord exact = sample_record("EXACT");
    place_record(f.rom, exact);
    // Must follow place_record, since the CRC depends on the bytes in the ROM, and must come
    // before the copies below, which inherit the true CRC.
    test_support::set_true_crc(exact, f.rom);

    SignatureRecord other_model = exact;
    other_model.bios_sig_file = "OTHERMOD";
    other_model.model = "FE";

    SignatureRecord wrong_crc = exact;
    wrong_crc.bios_sig_file = "WRONGCRC";
    // Picks another value if the true CRC happens to be 1234, so this record's CRC is wrong
    // whatever the ROM contents.
    wrong_crc.crc = exact.crc == "1234" ? "4321" : "1234";

    SignatureRecord differs = exact;
    differs.bios_sig_file = "DIFFERS";
    differs.oem_revision = "REV 3";

    SignatureRecord moved_model = exact;  // passes the scan, scores below 100
    moved_model.bios_sig_file = "MOVEDMOD";
    // The byte there is the part number's '6', which reads as model 36 instead of FC. The scan
    // selects by the machine's model byte and the strings and still accepts the record, but its
    // score is 97.
    moved_model.addr_model = "FE000";

    SignatureRecord empty_strings = exact;  // empty texts always match
    empty_strings.bios_sig_file = "EMPTY";
    empty_strings.part_number = "";
    empty_strings.compatibility = "";
    empty_strings.copyright = "";
    empty_strings.oem_revision = "";

    // The tests below refer to these positions. A record of another model stands first and a
    // rejected one in the middle, so an index counted among the candidates or the matches would
    // not equal the index in the table.
    f.table.records = {other_model, exact, differs, wrong_crc, moved_model, empty_strings};
    f.table.bios_count = 6;
    return f;
}

// Matches come back in file order with their table positions 1, 3, 4 and 5; OTHERMOD fails on the
// model and DIFFERS on its revision. EMPTY has only date and model left to weigh, 200 / 2 = 100,
// and with the true CRC it earns verdict A.
TEST(ExactMatches, FindsTheRecordsOfTheModelWhoseFiveStringsStandInTheRom) {
    Fixture f = exact_fixture();
    std::vector<quarvel::ExactMatch> matches = quarvel::exact_matches(f.table, f.rom);
    ASSERT_EQ(matches.size(), 4u);
    EXPECT_EQ(matches[0].index, 1u);
    EXPECT_EQ(matches[0].verdict, Verdict::a);
    EXPECT_TRUE(matches[0].crc_equal);
    EXPECT_EQ(matches[0].score, 100);
    EXPECT_EQ(matches[0].machine_crc, f.table.records[1].crc);

    EXPECT_EQ(matches[1].index, 3u);
    EXPECT_EQ(matches[1].verdict, Verdict::b);
    EXPECT_FALSE(matches[1].crc_equal);

    EXPECT_EQ(matches[2].index, 4u);
    EXPECT_EQ(matches[2].verdict, Verdict::c);
    EXPECT_LT(matches[2].score, 100);
    EXPECT_TRUE(matches[2].crc_equal);

    EXPECT_EQ(matches[3].index, 5u);
    EXPECT_EQ(matches[3].verdict, Verdict::a);
}

TEST(ExactMatches, NoneForAMachineModelInNoRecord) {
    Fixture f = exact_fixture();
    // The fixture's records are of model FC or FE, so with 9A in the model byte there is nothing
    // to scan even though the strings still stand in the ROM.
    f.rom[quarvel::model_id_offset] = 0x9A;
    EXPECT_TRUE(quarvel::exact_matches(f.table, f.rom).empty());
}

TEST(ExactMatches, ShowsTheFirstRecordOfADuplicateName) {
    Fixture f = exact_fixture();
    std::vector<SignatureRecord> list = values_of(f.table.records);
    SignatureRecord first = list[0];  // OTHERMOD: another model, never scanned
    first.bios_sig_file = "EXACT";
    first.crc = "ffff";
    // Shifts the other records down by one, so the real EXACT is now at position 2 and the record
    // that shares its name at 0.
    list.insert(list.begin(), first);
    f.table.records = list;
    std::vector<quarvel::ExactMatch> matches = quarvel::exact_matches(f.table, f.rom);
    ASSERT_FALSE(matches.empty());
    // Two positions are kept apart: index is the record the scan accepted, display_index the first
    // one with the same name. Score, verdict and CRC comparison follow the second.
    EXPECT_EQ(matches[0].index, 2u);
    EXPECT_EQ(matches[0].display_index, 0u);
    // The first record of the name is scored and shown: its model FE is not the
    // machine's, so it scores below 100.
    EXPECT_EQ(matches[0].verdict, Verdict::c);
    EXPECT_EQ(matches[0].machine_crc, f.table.records[2].crc);
    EXPECT_FALSE(matches[0].crc_equal);
}

TEST(StringsMatchExactly, StopsAtTheFirstDifference) {
    SignatureRecord record = sample_record();
    RomImage rom = rom_with(record);
    test_support::put_bytes(rom, quarvel::rom_offset_of(record.addr_compatibility), "X");
    std::vector<std::string> read;
    EXPECT_FALSE(quarvel::strings_match_exactly(
        record, rom, [&](std::string_view name, std::string&&) { read.emplace_back(name); }));
    EXPECT_EQ(read, (std::vector<std::string>{"cur_date", "cur_part_number", "cur_compatibility"}));
}

// Records that score differently against one ROM: how many of the six fields agree.
Fixture ranking_fixture() {
    Fixture f;
    SignatureRecord base = sample_record("BASE");
    place_record(f.rom, base);
    auto variant = [&](std::string name, int spoil) {
        SignatureRecord r = base;
        r.bios_sig_file = std::move(name);
        if (spoil >= 1)
            r.oem_revision = "ZZZZZ";
        if (spoil >= 2)
            r.copyright = "ZZZZZZZZZZZZZZZ";
        return r;
    };
    SignatureRecord other_model = variant("OTHER", 0);
    other_model.model = "FE";  // scores 97 or so: only its pct_model is lower
    f.table.records = {variant("MID-1", 1), variant("BEST-1", 0), other_model,
                       variant("LOW-1", 2), variant("MID-2", 1),  variant("BEST-2", 0)};
    f.table.bios_count = 6;
    return f;
}

std::vector<std::string> names_of(const std::vector<quarvel::RankedRecord>& ranked) {
    std::vector<std::string> names;
    for (const auto& r : ranked) {
        names.push_back(r.bios_sig_file);
    }
    return names;
}

// With the last argument false the whole table is ranked; with true the record of model FE drops
// out and the rest keep their order. BEST-2 leads BEST-1 because it comes later in the file.
TEST(RankRecords, BestFirstEqualScoresLaterInFileFirst) {
    Fixture f = ranking_fixture();
    std::vector<quarvel::RankedRecord> all = quarvel::rank_records(f.table, f.rom, false);
    EXPECT_EQ(names_of(all),
              (std::vector<std::string>{"BEST-2", "BEST-1", "OTHER", "MID-2", "MID-1", "LOW-1"}));
    EXPECT_EQ(all[0].score, 100);
    EXPECT_GT(all[2].score, all[3].score);
    EXPECT_EQ(all[3].score, all[4].score);

    std::vector<quarvel::RankedRecord> same = quarvel::rank_records(f.table, f.rom, true);
    EXPECT_EQ(names_of(same),
              (std::vector<std::string>{"BEST-2", "BEST-1", "MID-2", "MID-1", "LOW-1"}));
    EXPECT_EQ(same[1].index, 1u);
}

TEST(RankRecords, AgreesWithTheBrowseGroupsOfTheRankingTable) {
    Fixture f = ranking_fixture();
    std::vector<quarvel::RankingEntry> table;  // newest first, as the pass builds it
    for (const records::RecordView r : f.table.records) {
        // Inserting at the front reverses the file order, which is what puts the later of two
        // equal scores first within a group.
        table.insert(table.begin(),
                     {std::string(r.bios_sig_file), quarvel::score_record(r, f.rom).score});
    }
    std::vector<std::string> browsed;
    // One above the highest score, so the first group passes the strictly descending check
    // whatever its score.
    int last_score = 101;
    for (const quarvel::ScoreGroup& group : quarvel::browse_groups(table)) {
        EXPECT_LT(group.score, last_score);  // distinct, descending
        last_score = group.score;
        browsed.insert(browsed.end(), group.names.begin(), group.names.end());
    }
    EXPECT_EQ(browsed, names_of(quarvel::rank_records(f.table, f.rom, false)));
}

TEST(RankRecords, DisplayIndexIsTheFirstRecordOfTheName) {
    Fixture f = ranking_fixture();
    std::vector<SignatureRecord> list = values_of(f.table.records);
    list[3].bios_sig_file = "MID-1";  // LOW-1 renamed: two records named MID-1
    f.table.records = list;
    std::vector<quarvel::RankedRecord> all = quarvel::rank_records(f.table, f.rom, false);
    // The renamed record keeps its spoiled texts and so still ranks last, at its own position 3,
    // while the name now leads to the earlier MID-1 at position 0.
    ASSERT_EQ(all.back().index, 3u);
    EXPECT_EQ(all.back().display_index, 0u);
}

TEST(RankRecords, NoCandidatesGivesNothing) {
    Fixture f = ranking_fixture();
    f.rom[quarvel::model_id_offset] = 0x00;
    EXPECT_TRUE(quarvel::rank_records(f.table, f.rom, true).empty());
    EXPECT_TRUE(quarvel::browse_groups({}).empty());
}

// A table of many records (more than one run of candidates), with many scores shared and
// names repeated: the ranking, its first entries alone, every score and the exact matches
// are the same however many threads find them.
TEST(RankRecords, TheSameOnAnyNumberOfThreads) {
    std::mt19937 random(1209);
    SignatureRecord base = sample_record();
    RomImage rom = rom_with(base);
    records::SignatureTable table;
    for (int n = 0; n < 10000; ++n) {
        SignatureRecord record = base;
        record.bios_sig_file = "R" + std::to_string(random() % 9000);
        record.model = random() % 3 == 0 ? "FE" : "FC";
        for (char& c : record.oem_revision) {
            if (random() % 3 == 0) {
                c = static_cast<char>('0' + random() % 10);
            }
        }
        // Cuts the part number to a random length, possibly 0. What is left is still the beginning
        // of the text in the ROM, so such a record can pass the exact scan while its weights
        // differ.
        record.part_number.resize(random() % (record.part_number.size() + 1));
        table.records.push_back(record);
    }
    const std::vector<quarvel::RankedRecord> one = quarvel::rank_records(table, rom, false, 1);
    auto same = [](const quarvel::RankedRecord& x, const quarvel::RankedRecord& y) {
        return x.index == y.index && x.display_index == y.display_index &&
               x.bios_sig_file == y.bios_sig_file && x.score == y.score;
    };
    for (unsigned threads : {2u, 3u, 0u}) {
        std::vector<quarvel::RankedRecord> many = quarvel::rank_records(table, rom, false, threads);
        ASSERT_EQ(many.size(), one.size());
        EXPECT_TRUE(std::equal(many.begin(), many.end(), one.begin(), same)) << threads;
        // Each shortened list must equal the beginning of the full ranking. The last size asks for
        // one entry more than exists and must return just what there is.
        for (std::size_t top : {std::size_t{1}, std::size_t{7}, std::size_t{200}, one.size() + 1}) {
            std::vector<quarvel::RankedRecord> best =
                quarvel::best_ranked(table, rom, top, threads);
            ASSERT_EQ(best.size(), std::min(top, one.size()));
            EXPECT_TRUE(std::equal(best.begin(), best.end(), one.begin(), same))
                << top << " on " << threads;
        }
    }
    const std::vector<quarvel::ExactMatch> exact = quarvel::exact_matches(table, rom, 1);
    ASSERT_FALSE(exact.empty());
    for (unsigned threads : {2u, 3u, 0u}) {
        std::vector<quarvel::ExactMatch> many = quarvel::exact_matches(table, rom, threads);
        ASSERT_EQ(many.size(), exact.size()) << threads;
        for (std::size_t k = 0; k < exact.size(); ++k) {
            EXPECT_EQ(many[k].index, exact[k].index) << threads;
            EXPECT_EQ(many[k].display_index, exact[k].display_index) << threads;
            EXPECT_EQ(many[k].score, exact[k].score) << threads;
            EXPECT_EQ(many[k].machine_crc, exact[k].machine_crc) << threads;
        }
    }
    std::vector<std::size_t> all(table.records.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = i;
    }
    // Scores come back in the order of the positions passed in, here the whole table, so scores[i]
    // belongs to record i. Every 97th is compared with the single-record score.
    std::vector<int> scores = quarvel::candidate_scores(table, rom, all, 0);
    for (std::size_t i = 0; i < all.size(); i += 97) {
        EXPECT_EQ(scores[i], quarvel::score_record(table.records[i], rom).score) << i;
    }
}

// A table of 5000 records (several runs of records, so several threads score them) in
// `classes` scores: record k is of class k % classes, its copyright spoiled by as many
// letters, so the scores of a class are all equal. Names repeat every 700 records.
struct TieCase {
    std::string name;
    // Used as a modulus, so it must be at least 1. It must also be small enough that each further
    // spoiled letter gives a different score: 0 to 4 letters give 100, 97, 95, 93 and 90.
    int classes = 1;
};
void PrintTo(const TieCase& c, std::ostream* out) {
    *out << c.name;
}

class BestRankedTies : public testing::TestWithParam<TieCase> {};

// The best N keep the ranking's order of equal scores, the later in the file first,
// however the records fall to the threads, also where N cuts through records of one
// score and at the ends of the runs; the reference here is sorted on its own.
TEST_P(BestRankedTies, KeepTheRankingsOrderOfEqualScores) {
    constexpr std::size_t count = 5000;
    constexpr std::size_t names = 700;
    SignatureRecord base = sample_record();
    RomImage rom = rom_with(base);
    records::SignatureTable table;
    for (std::size_t k = 0; k < count; ++k) {
        SignatureRecord record = base;
        record.bios_sig_file = "N" + std::to_string(k % names);
        const auto spoiled = static_cast<std::size_t>(static_cast<int>(k) % GetParam().classes);
        // Overwrites the first letters without changing the length, so the weight of 15 stays and
        // the score depends on the number of spoiled letters alone.
        record.copyright.replace(0, spoiled, spoiled, 'Z');
        table.records.push_back(record);
    }
    struct Expected {
        int score = 0;
        std::size_t index = 0;
    };
    std::vector<Expected> expected;
    for (std::size_t k = 0; k < count; ++k) {
        expected.push_back({quarvel::score_record(table.records[k], rom).score, k});
    }
    // Positions are unique, so this order has no ties left and an unstable sort gives one possible
    // result.
    std::sort(expected.begin(), expected.end(), [](const Expected& x, const Expected& y) {
        return x.score > y.score || (x.score == y.score && x.index > y.index);
    });
    const std::size_t ties = static_cast<std::size_t>(
        std::count_if(expected.begin(), expected.end(),
                      [&](const Expected& e) { return e.score == expected.front().score; }));
    // Class 0 is unspoiled and scores highest, and its size is the record count divided by the
    // classes, rounded up: 5000, 2500 or 1000. A different count would mean that two classes had
    // fallen on one score, and the cuts around ties would miss the boundary.
    ASSERT_EQ(ties, (count + static_cast<std::size_t>(GetParam().classes) - 1) /
                        static_cast<std::size_t>(GetParam().classes));
    // Built once and lent to half of the calls below; the others pass null. Both ways must give
    // the same display_index.
    const quarvel::FirstRecordOfName first_of_name(table, 0);
    for (unsigned threads : {1u, 2u, 3u, 0u, 16u}) {
        for (std::size_t top : {std::size_t{1}, std::size_t{64}, std::size_t{65}, std::size_t{1023},
                                std::size_t{1024}, std::size_t{1025}, ties - 1, ties, ties + 1,
                                count - 1, count, count + 1}) {
            for (bool shared : {false, true}) {
                std::vector<quarvel::RankedRecord> best = quarvel::best_ranked(
                    table, rom, top, threads, shared ? &first_of_name : nullptr);
                ASSERT_EQ(best.size(), std::min(top, count));
                for (std::size_t k = 0; k < best.size(); ++k) {
                    ASSERT_EQ(best[k].index, expected[k].index)
                        << "entry " << k << " of " << top << " on " << threads << " threads";
                    ASSERT_EQ(best[k].score, expected[k].score) << k;
                    // Names repeat every 700 records, so the first record of a name is at the
                    // position modulo 700: record 1500 is shown as record 100.
                    ASSERT_EQ(best[k].display_index, expected[k].index % names) << k;
                    ASSERT_EQ(best[k].bios_sig_file,
                              "N" + std::to_string(expected[k].index % names));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Scores, BestRankedTies,
                         testing::Values(TieCase{"AllEqual", 1}, TieCase{"TwoScores", 2},
                                         TieCase{"FiveScores", 5}),
                         test_support::CaseName());

// The first record of every name, on one thread and on many, in a table larger than a
// run of its build, names repeated and one of them empty; a name no record has is not found.
TEST(FirstRecordOfName, FindsTheFirstRecordOfEachName) {
    std::mt19937 random(77);
    records::SignatureTable table;
    std::map<std::string, std::size_t> first;
    for (std::size_t k = 0; k < 40000; ++k) {
        SignatureRecord record = sample_record();
        const unsigned n = random() % 9000;
        record.bios_sig_file = n == 0 ? "" : "R" + std::to_string(n);
        // emplace leaves an existing entry alone, so the map keeps the lowest position of each
        // name.
        first.emplace(record.bios_sig_file, k);
        table.records.push_back(record);
    }
    for (unsigned threads : {1u, 3u, 0u}) {
        const quarvel::FirstRecordOfName lookup(table, threads);
        for (const auto& [name, index] : first) {
            ASSERT_EQ(lookup.find(name), std::optional<std::size_t>(index))
                << "\"" << name << "\" on " << threads << " threads";
        }
        // The random names end at R8999, so this one lies just past them and must not be found.
        EXPECT_EQ(lookup.find("R9000"), std::nullopt);
        EXPECT_EQ(lookup.find("NOT-THERE"), std::nullopt);
    }
    const records::SignatureTable empty;
    const quarvel::FirstRecordOfName none(empty, 0);
    // An empty name is a valid key when a record has it, as in the table above, but in a table
    // without records it must not be found either.
    EXPECT_EQ(none.find(""), std::nullopt);
}

}  // namespace
