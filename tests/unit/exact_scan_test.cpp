/*
 * Runs the exact scan over a made-up ROM and small databases, and checks which record is
 * displayed, with which verdict, and when the invitation to capture the ROM appears instead.
 * ScanFixture supplies a ROM and a record that agrees with it; a test alters copies of the record,
 * hands database and ROM to QuarvelRig, queues the keys and calls exact_scan. The checks then look
 * at the screen saved at each key read and at the screen values left behind. Since the ROM's
 * content stays the same, each outcome follows from the record fields a test changed. The verdict
 * texts and their placing are also tested alone.
 */
#include "quarvel/exact_scan.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <ostream>

#include "support/quarvel_rig.h"
#include "support/rom_fixture.h"

namespace {

using quarvel::RomImage;
using quarvel::Verdict;
using records::SignatureRecord;
using test_support::QuarvelRig;

const host::BiosKey f10 = host::extended_key(host::scan::f10);

// Index i runs from 0 to 3, the four lines of a verdict. The copy into a string lets it be joined
// and compared with screen text.
std::string verdict_line(Verdict verdict, int i) {
    return std::string(quarvel::verdict_texts(verdict)[static_cast<std::size_t>(i)]);
}

// The padding is part of the texts: a line written at full width wipes whatever stood in its
// place, which is why A's first line is 31 blanks and not an empty string.
TEST(VerdictTexts, AreFourLinesOf31Characters) {
    for (Verdict v : {Verdict::a, Verdict::b, Verdict::c}) {
        for (std::string_view line : quarvel::verdict_texts(v)) {
            EXPECT_EQ(line.size(), 31u) << line;
        }
    }
    EXPECT_EQ(verdict_line(Verdict::a, 0), std::string(31, ' '));
    EXPECT_EQ(verdict_line(Verdict::b, 2), "its CRC does not match.  Please");
    EXPECT_EQ(verdict_line(Verdict::c, 3), "pair comes from the database.  ");
}

// record_crc is set against the fixed machine CRC "bb3d". match is the score as text,
// right-aligned in three places, such as " 99".
struct VerdictTextCase {
    std::string name;
    std::string record_crc;
    std::string match;
    std::array<std::string, 4> rows;
};

void PrintTo(const VerdictTextCase& c, std::ostream* out) {
    *out << c.name;
}

class ShowVerdict : public testing::TestWithParam<VerdictTextCase> {};

// The four rows from column 38 of the main window, over a window whose verdict area was
// filled before, so that verdict A's blank first row shows as blanks.
TEST_P(ShowVerdict, WritesTheFourRowsFromColumn38) {
    const VerdictTextCase& c = GetParam();
    QuarvelRig q;
    // The x's cover columns 36 to 70 of rows 1 to 6, while the verdict takes columns 38 to 68 of
    // rows 2 to 5, so a margin is left on all sides to show any stray write.
    for (int row = 1; row <= 6; ++row) {
        q.rig.console.write_field(row, 36, 35, std::string(35, 'x'));
    }
    // The score reaches show_verdict through the screen values, not as an argument, so it has to
    // be set before the call.
    q.app.values.set("match", c.match);
    quarvel::show_verdict(q.app, c.record_crc, "bb3d");
    using test_support::verdict_screen_col;
    using test_support::verdict_screen_row;
    for (int i = 0; i < 4; ++i) {
        // 33 columns are the 31 of the text and one x on either side: the text must fill its field
        // exactly and spill over neither edge.
        EXPECT_EQ(q.rig.row_text(verdict_screen_row + i, verdict_screen_col - 1, 33),
                  "x" + c.rows[static_cast<std::size_t>(i)] + "x")
            << "row " << i + 2;
    }
    // Rows 1 and 6 are not written.
    EXPECT_EQ(q.rig.row_text(verdict_screen_row - 1, verdict_screen_col, 31), std::string(31, 'x'));
    EXPECT_EQ(q.rig.row_text(verdict_screen_row + 4, verdict_screen_col, 31), std::string(31, 'x'));
}

// The score is decided first and the CRC matters just for a full score: " 99" gives C although
// both CRCs are "bb3d".
INSTANTIATE_TEST_SUITE_P(
    Verdicts, ShowVerdict,
    testing::Values(
        VerdictTextCase{"A_ScoreHundredCrcEqual",
                        "bb3d",
                        "100",
                        {"                               ", "Your BIOS Signature is in our  ",
                         "Database as shown below. Please", "inform us if you disagree.     "}},
        VerdictTextCase{"B_ScoreHundredCrcDiffers",
                        "bb3e",
                        "100",
                        {"Your BIOS Signature is in our  ", "Database as shown below, but   ",
                         "its CRC does not match.  Please", "submit this BIOS and its Info. "}},
        VerdictTextCase{"C_ScoreBelowHundred",
                        "bb3d",
                        " 99",
                        {"Your BIOS does not match the   ", "currently displayed database   ",
                         "entry.  The second line of any ", "pair comes from the database.  "}},
        // Only the text "100" is a full score.
        VerdictTextCase{"C_HundredNotRightAligned",
                        "bb3d",
                        "100 ",
                        {"Your BIOS does not match the   ", "currently displayed database   ",
                         "entry.  The second line of any ", "pair comes from the database.  "}}),
    [](const testing::TestParamInfo<VerdictTextCase>& case_info) { return case_info.param.name; });

// One ROM carrying the signature of `exact`, whose crc is the ROM's own.
struct ScanFixture {
    // The order matters: placing the record's texts changes ROM bytes, so the CRC has to be
    // computed afterwards or it would not be the CRC of the finished ROM.
    ScanFixture() {
        test_support::place_record(rom, exact);
        test_support::set_true_crc(exact, rom);
    }
    RomImage rom = test_support::filler_rom();
    SignatureRecord exact = test_support::sample_record("EXACT");
};

// spoil edits the record before it goes into the database; null leaves it in full agreement with
// the ROM. Being a plain function pointer, it takes lambdas without captures.
struct VerdictCase {
    std::string name;
    Verdict verdict = Verdict::a;
    void (*spoil)(SignatureRecord&) = nullptr;
};

void PrintTo(const VerdictCase& c, std::ostream* out) {
    *out << c.name;
}

class ExactScanVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(ExactScanVerdict, ShowsTheMatchWithItsVerdict) {
    ScanFixture f;
    // A copy, so that f.exact keeps the ROM's true CRC for the checks on cur_crc below.
    SignatureRecord record = f.exact;
    if (GetParam().spoil != nullptr) {
        GetParam().spoil(record);
    }
    QuarvelRig q;
    q.set_database({record});
    q.set_rom(f.rom);
    q.rig.keys.push_keys({host::key_escape});
    quarvel::exact_scan(q.app);

    ASSERT_EQ(q.reads(), 1u);  // the record display, left with Esc: no invitation
    using namespace test_support;
    EXPECT_EQ(q.text_at_read(0, sig_file_row, sig_file_col, 8), "EXACT   ");
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(q.text_at_read(0, verdict_screen_row + i, verdict_screen_col, 31),
                  verdict_line(GetParam().verdict, i))
            << "row " << i;
    }
    EXPECT_EQ(q.text_at_read(0, status_row, 0, 62),
              "Esc to return to Main Menu, F10 to attempt another Exact match");
    // The date agrees: only the machine's line shows it.
    EXPECT_EQ(q.text_at_read(0, cur_date_row, value_col, 8), "01/10/86");
    EXPECT_EQ(q.text_at_read(0, date_row, value_col, 8), std::string(8, ' '));
    EXPECT_EQ(q.text_at_read(0, cur_crc_row, value_col, 4), f.exact.crc);
    // The database line of a pair stays blank where the values agree. In the C case just the model
    // address was changed, so the CRC line is blank there too.
    std::string crc_line = GetParam().verdict == Verdict::b ? record.crc : "    ";
    EXPECT_EQ(q.text_at_read(0, crc_row, value_col, 4), crc_line);
    EXPECT_EQ(*q.app.values.find("cur_crc"), f.exact.crc);
    // After the display the main window is cleared.
    EXPECT_EQ(q.rig.row_text(4, 1, 78), std::string(78, ' '));
}

// Each case spoils one field. The first B case falls back to "0002" when the true CRC happens to
// be "0001", so the two differ whatever the ROM yields.
INSTANTIATE_TEST_SUITE_P(
    Verdicts, ExactScanVerdict,
    testing::Values(VerdictCase{"A_ScoreAndCrcAgree", Verdict::a, nullptr},
                    VerdictCase{
                        "B_CrcDiffers", Verdict::b,
                        [](SignatureRecord& r) { r.crc = r.crc == "0001" ? "0002" : "0001"; }},
                    VerdictCase{"B_CrcInUpperCase", Verdict::b,
                                [](SignatureRecord& r) {
                                    // The CRC texts are compared with regard to letter case: the
                                    // same number in capitals, BB3D for bb3d, already counts as
                                    // different.
                                    for (char& c : r.crc)
                                        c = static_cast<char>(std::toupper(c));
                                    // A CRC made of digits alone, such as "0123", is unchanged by
                                    // toupper and would still agree, giving verdict A. A value
                                    // with letters takes its place so that the case still tests a
                                    // difference.
                                    if (r.crc == "0000" ||
                                        r.crc.find_first_of("ABCDEF") == std::string::npos) {
                                        r.crc = "ABCD";
                                    }
                                }},
                    VerdictCase{"C_ModelAddressElsewhere", Verdict::c,
                                [](SignatureRecord& r) { r.addr_model = "FE000"; }}),
    [](const testing::TestParamInfo<VerdictCase>& case_info) { return case_info.param.name; });

// A wrong model address does not stop the record from being an exact match, since its texts and
// its model value still fit. It costs points in the display: the byte found at FE000h is 36h, not
// FCh, so that pair scores 0 and the total drops to 97, below the 100 needed for A or B.
TEST(ExactScan, VerdictCShowsTheModelPairAndItsPercentage) {
    ScanFixture f;
    SignatureRecord record = f.exact;
    record.addr_model = "FE000";
    QuarvelRig q;
    q.set_database({record});
    q.set_rom(f.rom);
    q.rig.keys.push_keys({host::key_escape});
    quarvel::exact_scan(q.app);
    EXPECT_EQ(q.text_at_read(0, 9, 23, 2), "36");   // cur_model: the byte at FE000h, '6'
    EXPECT_EQ(q.text_at_read(0, 10, 23, 2), "FC");  // model, from the database
    EXPECT_EQ(q.text_at_read(0, 9, 73, 3), "  0");
    EXPECT_EQ(q.text_at_read(0, test_support::match_row, test_support::match_col, 3), " 97");
}

// Rows as interior_at_read returns them: the leading blank is kept, trailing blanks are cut, and
// an empty string is a blank row. These are 21 of the 22 interior rows; the last one is blank and
// gets dropped.
const std::vector<std::string> invitation_rows = {
    " Your exact BIOS Signature is not in our Database.  To help us make the",
    " database more complete, you can press the 'Y' key to capture information",
    " from your BIOS to a file.",
    "",
    " As you exit this program, we will tell you how to send the file to us by",
    " mail or how to upload it to a Washington D.C. area Bulletin Board System.",
    " Once your BIOS file has been captured, the program will request a few more",
    " details about your BIOS for inclusion in the disk file (and ultimately our",
    " database).  We will ask you for:",
    "  - A Name for the file",
    "  - Your Name",
    "  - the Computer Manufacturers Name",
    "  - What your PC prints as a boot message on power up",
    "  - Any other comments you have that might help us identify the BIOS",
    "",
    " When you return to the Main Menu, select the 'Best Match' option.  QUARVEL",
    " will compare your BIOS ROM to those entries in our database that have the",
    " same Model Id byte as yours.  You may then peruse our database from the best",
    " to the worst match.  The display will show you what info we are collecting.",
    "",
    " Press Y to participate by capturing your rom, any other key to go back.",
};

// Returns what stands inside the main window's border at read n, rows 1 to 22 and columns 1 to 78,
// in a form that compares directly with a list of texts.
std::vector<std::string> interior_at_read(const QuarvelRig& q, std::size_t n) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 22; ++row) {
        std::string text = q.text_at_read(n, row, 1, 78);
        // For a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
        // row is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    // Drops blank rows at the bottom only; those between paragraphs stay, so the vertical layout
    // is still compared.
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

TEST(ExactScan, NoRecordOfTheModelShowsTheInvitationAtOnce) {
    ScanFixture f;
    SignatureRecord other = f.exact;
    // The ROM's model byte is FCh, so a record for FE is no candidate and the first key read is
    // already the invitation's.
    other.model = "FE";
    QuarvelRig q;
    q.set_database({other});
    q.set_rom(f.rom);
    q.rig.keys.push_text("n");
    quarvel::exact_scan(q.app);
    ASSERT_EQ(q.reads(), 1u);
    EXPECT_EQ(interior_at_read(q, 0), invitation_rows);
    EXPECT_EQ(q.text_at_read(0, test_support::status_row, 0, 80), std::string(80, ' '));
    EXPECT_EQ(q.rig.row_text(1, 1, 78), std::string(78, ' '));  // cleared after the key
}

TEST(ExactScan, F10GoesToTheNextMatchInFileOrderThenToTheInvitation) {
    ScanFixture f;
    SignatureRecord second = f.exact;
    second.bios_sig_file = "SECOND";
    SignatureRecord differs = f.exact;
    differs.bios_sig_file = "DIFFERS";
    differs.copyright = "COPR. TEST 1987";
    QuarvelRig q;
    q.set_database({f.exact, differs, second});
    q.set_rom(f.rom);
    // The first F10 leads from EXACT to SECOND; the second finds no further match and brings up
    // the invitation, which the x declines.
    q.rig.keys.push_keys({f10, f10, host::char_key('x')});
    quarvel::exact_scan(q.app);
    ASSERT_EQ(q.reads(), 3u);
    using test_support::sig_file_col;
    using test_support::sig_file_row;
    EXPECT_EQ(q.text_at_read(0, sig_file_row, sig_file_col, 8), "EXACT   ");
    EXPECT_EQ(q.text_at_read(1, sig_file_row, sig_file_col, 8), "SECOND  ");
    EXPECT_EQ(interior_at_read(q, 2), invitation_rows);
}

// Each ignored key still costs one read, so three of them and Esc make four. An empty queue at the
// end proves that it was Esc, the last key, that closed the display. The y has a meaning at the
// invitation but none here.
TEST(ExactScan, OtherKeysDuringTheDisplayChangeNothing) {
    ScanFixture f;
    QuarvelRig q;
    q.set_database({f.exact});
    q.set_rom(f.rom);
    q.rig.keys.push_keys({host::char_key('y'), host::key_enter,
                          host::extended_key(host::scan::down), host::key_escape});
    quarvel::exact_scan(q.app);
    EXPECT_EQ(q.reads(), 4u);
    EXPECT_EQ(q.rig.keys.keys_left(), 0u);
}

TEST(ExactScan, TheScanReadsTheFiveTextsIntoTheScreenValues) {
    ScanFixture f;
    SignatureRecord differs = f.exact;
    // One letter differs from the ROM's text. The scan stores what it reads from the ROM as it
    // goes, so the mismatching text is still stored, in the ROM's spelling, before this record is
    // given up.
    differs.compatibility = "XBM COMPATIBLE";
    QuarvelRig q;
    q.set_database({differs});
    q.set_rom(f.rom);
    q.rig.keys.push_text("n");
    quarvel::exact_scan(q.app);
    EXPECT_EQ(*q.app.values.find("cur_part_number"), "62X0820");
    EXPECT_EQ(*q.app.values.find("cur_compatibility"), "IBM COMPATIBLE");
    EXPECT_EQ(q.app.values.find("cur_copyright"), nullptr);  // the scan stopped before it
}

// The scan matches the second record, but the display looks its record up by name and gets the
// first one in the file. That one has another model, so the verdict beside it is C even though an
// exact match was found.
TEST(ExactScan, DuplicateNameShowsTheFirstRecordOfIt) {
    ScanFixture f;
    SignatureRecord first = f.exact;
    first.model = "FE";  // never a candidate, but shown for its name
    first.pc = "First of the name";
    QuarvelRig q;
    q.set_database({first, f.exact});
    q.set_rom(f.rom);
    q.rig.keys.push_keys({host::key_escape});
    quarvel::exact_scan(q.app);
    ASSERT_EQ(q.reads(), 1u);
    EXPECT_EQ(q.text_at_read(0, 2, 17, 17), "First of the name");
    EXPECT_EQ(q.text_at_read(0, test_support::verdict_screen_row + 1,
                             test_support::verdict_screen_col, 31),
              verdict_line(Verdict::c, 1));
}

TEST(ExactScan, YAtTheInvitationStartsTheCaptureInEitherCase) {
    // A fresh fixture and rig for each letter start the counts of reads and releases from zero.
    for (char y : {'y', 'Y'}) {
        ScanFixture f;
        QuarvelRig q;
        // With no records the scan goes straight to the invitation. The first key answers it, the
        // second dismisses the message about the failed capture.
        q.set_database({});
        q.set_rom(f.rom);
        std::string old_path = std::getenv("PATH");
        setenv("PATH", "/nonexistent-bin", 1);  // no capture program: the capture fails
        q.rig.keys.push_keys({host::char_key(static_cast<std::uint8_t>(y)), host::char_key(' ')});
        quarvel::exact_scan(q.app);
        // Restored before the checks, because a failing ASSERT returns from the test at once and
        // would leave later tests with the unusable PATH.
        setenv("PATH", old_path.c_str(), 1);
        ASSERT_EQ(q.reads(), 2u) << y;
        EXPECT_EQ(q.rig.keys.releases, 1) << y;  // the terminal was handed to the command
        EXPECT_EQ(q.text_at_read(1, 2, 1, 69),
                  " Unable to capture information from your BIOS, please check diskette.");
    }
}

}  // namespace

namespace {

TEST(ExactScan, KeysTypedAheadCutEachFormShortAndMoveOnAtOnce) {
    ScanFixture f;
    SignatureRecord second = f.exact;
    second.bios_sig_file = "SECOND";
    second.pc = "Second PC";
    QuarvelRig q;
    // Makes the keyboard report waiting keys while a form is being drawn. The other tests leave
    // this alone, and their forms are drawn in full before the key is read.
    q.rig.keys.typed_ahead = true;
    q.set_database({f.exact, second});
    q.set_rom(f.rom);
    q.rig.keys.push_keys({f10, host::key_escape});
    quarvel::exact_scan(q.app);
    ASSERT_EQ(q.reads(), 2u);
    // Drawing stopped after the first field of each form.
    EXPECT_EQ(q.text_at_read(0, test_support::sig_file_row, test_support::sig_file_col, 8),
              "EXACT   ");
    // Row 2, column 17 is where the pc text goes, which is drawn after the signature file name. It
    // stays blank for both records, yet each form still takes its own key: F10 moves on to SECOND
    // and Esc leaves.
    EXPECT_EQ(q.text_at_read(0, 2, 17, 7), std::string(7, ' '));
    EXPECT_EQ(q.text_at_read(1, test_support::sig_file_row, test_support::sig_file_col, 8),
              "SECOND  ");
    EXPECT_EQ(q.text_at_read(1, 2, 17, 9), std::string(9, ' '));
}

}  // namespace
