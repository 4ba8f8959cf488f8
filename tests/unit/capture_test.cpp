// ROM capture: the name rule, the details block, and the whole dialogue driven through the
// headless console with a stand-in capture program found as ROM_CAPT on PATH.
#include "quarvel/capture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/fatal.h"
#include "console/popup_menu.h"
#include "support/case_name.h"
#include "support/headless_rig.h"

namespace {

namespace fs = std::filesystem;
using host::BiosKey;
using test_support::HeadlessRig;
using test_support::TempDir;

// --- The name rule -------------------------------------------------------------------

TEST(CaptureNameLetter, IsExactlyTheListedBytes) {
    // A-Z, a-z, and the code page 437 letters 81h-8Dh, 8Eh, 8Fh, 90h, 91h, 92h, 93h-98h,
    // 99h, 9Ah, 9Bh, 9Dh, 9Eh, 9Fh, A0h-A4h, A5h, A6h, A7h, A9h, AAh.
    std::vector<bool> letter(256, false);
    // One pass sets both cases, because c - 'A' + 'a' moves a capital to its small letter: for
    // 'C', 43h - 41h + 61h gives 63h, which is 'c'. The table is built here by hand so that the
    // expectation does not come from the function under test.
    for (int c = 'A'; c <= 'Z'; ++c) {
        letter[static_cast<std::size_t>(c)] = true;
        letter[static_cast<std::size_t>(c - 'A' + 'a')] = true;
    }
    for (int c : {0x8E, 0x8F, 0x90, 0x91, 0x92, 0x99, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA5, 0xA6,
                  0xA7, 0xA9, 0xAA}) {
        letter[static_cast<std::size_t>(c)] = true;
    }
    // The first element spells out std::pair to fix the element type, and the bare braces after it
    // convert to that type. Both ends belong to their range, hence the <= below: 93h to 98h marks
    // six bytes.
    for (auto [from, to] : {std::pair{0x81, 0x8D}, {0x93, 0x98}, {0xA0, 0xA4}}) {
        for (int c = from; c <= to; ++c) {
            letter[static_cast<std::size_t>(c)] = true;
        }
    }
    // Walking all 256 values checks the refusals too: bytes left false in the table, such as 80h,
    // 9Ch and A8h, must be refused. The counter is an int because an eight-bit one would wrap from
    // 255 to 0 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(quarvel::is_capture_name_letter(static_cast<std::uint8_t>(c)),
                  letter[static_cast<std::size_t>(c)])
            << "byte " << std::hex << c;
    }
}

// One row of the name table. The label becomes part of the test's name, so the tested name itself
// is free to be empty or to hold bytes that a test name cannot carry.
struct NameCase {
    const char* label;
    std::string name;
    bool acceptable;
};

// GoogleTest finds this overload by the argument's type and uses it whenever it prints the
// parameter. Without it the struct would be dumped as raw bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.label;
}

class CaptureNameRule : public testing::TestWithParam<NameCase> {};

TEST_P(CaptureNameRule, AcceptsOrRefuses) {
    EXPECT_EQ(quarvel::capture_name_acceptable(GetParam().name), GetParam().acceptable);
}

// The CP437 cases split their literals, as in "\x81" "bc", because a hex escape takes in every hex
// digit that follows: b and c would otherwise become part of the number. ALL_64K1 is accepted
// while ALL_64K is refused in three letter cases, so the image's name is compared as a whole and
// not as a prefix.
INSTANTIATE_TEST_SUITE_P(
    Names, CaptureNameRule,
    testing::Values(NameCase{"letters_digits_underscore", "ITT_217", true},
                    NameCase{"leading_underscore", "_X1", true},
                    NameCase{"lone_underscore", "_", true}, NameCase{"single_letter", "q", true},
                    NameCase{"cp437_letter_81h",
                             "\x81"
                             "bc",
                             true},
                    NameCase{"cp437_letter_AAh_inside", "a\xAA", true},
                    NameCase{"long_name", std::string(127, 'x'), true},
                    NameCase{"image_name_with_more", "ALL_64K1", true},
                    NameCase{"empty", "", false}, NameCase{"leading_digit", "217ITT", false},
                    NameCase{"hyphen", "ITT-217", false}, NameCase{"blank", "ITT 217", false},
                    NameCase{"dot", "ITT.217", false}, NameCase{"pound_sign_9Ch", "a\x9C", false},
                    NameCase{"byte_A8h", "a\xA8", false},
                    NameCase{"byte_80h",
                             "\x80"
                             "a",
                             false},
                    NameCase{"line_drawing_C4h", "a\xC4", false},
                    NameCase{"image_itself_upper", "ALL_64K", false},
                    NameCase{"image_itself_lower", "all_64k", false},
                    NameCase{"image_itself_mixed", "All_64k", false}),
    [](const testing::TestParamInfo<NameCase>& case_info) {
        // GoogleTest accepts only letters, digits and underscores here and needs each name to be
        // unique within the suite, so a new row needs a label that keeps to both.
        return std::string(case_info.param.label);
    });

// --- The details block ---------------------------------------------------------------

TEST(CaptureDetailsBlock, FourEmptyAnswersGiveTheTwentyFourTagBytes) {
    // "Boot" and "Comm" start new literals because B and C are hex digits and would be taken into
    // the \xFE before them. "Name" and "Manu" can follow the escape directly.
    EXPECT_EQ(quarvel::details_block({}), std::string("\xFEName\xFE\xFEManu\xFE\xFE"
                                                      "Boot\xFE\xFE"
                                                      "Comm\xFE"));
    // Each tag is FEh, four letters and FEh, which makes 6 bytes, and four tags make 24. An empty
    // answer adds nothing, not even a blank or a terminator.
    EXPECT_EQ(quarvel::details_block({}).size(), 24u);
}

TEST(CaptureDetailsBlock, ValuesFollowTheirTagsUnchanged) {
    // The values cover what a tidying step would change: trailing blanks, leading blanks, an FEh
    // inside the answer and mixed case. The FEh goes into the block as it is, without an escape,
    // although the same byte marks the tags.
    quarvel::CaptureDetails details{"Ann  ", "  ACME", "x\xFEy", "MiXeD case"};
    EXPECT_EQ(quarvel::details_block(details), std::string("\xFEName\xFE"
                                                           "Ann  \xFEManu\xFE  ACME\xFE"
                                                           "Boot\xFEx\xFEy\xFE"
                                                           "Comm\xFEMiXeD case"));
}

// --- The dialogue --------------------------------------------------------------------

// The text of the main window's interior rows (screen rows 1-22, columns 1-78), with
// trailing blanks removed.
std::vector<std::string> interior(const host::VideoMemory& video) {
    std::vector<std::string> rows;
    for (int row = 1; row <= 22; ++row) {
        std::string text;
        for (int col = 1; col <= 78; ++col) {
            text += static_cast<char>(video.at(row, col).ch);
        }
        // For a row of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // text is erased and the row becomes an empty string.
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    // Only the empty rows at the bottom go. Blank rows above or between texts stay, so an index
    // into the result is still the interior row, and a cleared window gives an empty vector.
    while (!rows.empty() && rows.back().empty()) {
        rows.pop_back();
    }
    return rows;
}

// Unlike interior(), this keeps all 80 columns and their blanks, so a blank row compares equal to
// 80 spaces and a single leftover character shows up.
std::string screen_row(const host::VideoMemory& video, int row) {
    std::string text;
    for (int col = 0; col < 80; ++col) {
        text += static_cast<char>(video.at(row, col).ch);
    }
    return text;
}

// A 64 KiB image in which every offset holds its own pattern.
std::string test_image() {
    std::string image(65536, '\0');
    // Multiplying by 7 runs through all 256 values within a page, and i >> 8 shifts each page by
    // its number: offset 1 holds 07h and offset 100h holds 01h. Offset 8000h holds 80h where
    // offset 0 holds 0, so the two halves differ at each position and cannot be mistaken for one
    // another.
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>((i * 7 + (i >> 8)) & 0xFF);
    }
    return image;
}

// These rows come back after each refused name. They keep the leading blank that the dialogue
// writes, because interior() trims on the right side only.
const std::vector<std::string> name_question = {
    " Please enter a file name for this BIOS (ie. ITT_217 for an ITT PC with a",
    " Rev 2.17 BIOS) [This Question repeats until an acceptable name is entered]",
    " The Name must start with a letter and consist only of letters, digits or _.",
};
const std::string thank_you = " Thank You, we appreciate your participation in our Quarvel Project";
const std::vector<std::string> details_intro = {
    " If you do not know the answer or do not wish to respond, you may answer",
    " any of the following questions by pressing return.  Responses may be up to",
    " 127 characters long terminated by a return.  If you want to stop and reboot",
    " to refresh your memory, please do so.  This process is under your control.",
};
const std::string reporter_question =
    " Please enter Your Name so we may give you credit for reporting a new BIOS!";
const std::string manufacturer_question = " Please enter the Name of the Manufacturer of your PC";
const std::string boot_question =
    " Please enter the message (if any) displayed when you boot your PC";
const std::string comments_question =
    " Please enter any comments that may help us identify your BIOS/PC";
// The leading empty string is the blank first row of the window. It has to be listed, since
// interior() drops blank rows only at the bottom.
const std::vector<std::string> failure_report = {
    "",
    " Unable to capture information from your BIOS, please check diskette.",
    " The most probable cause is insufficent room to write 65536 bytes.",
    "",
    " Press Space to continue.",
};

// QUARVEL's two windows over the headless console, a ROM image in a temporary
// directory, and the stand-in capture program as ROM_CAPT on PATH, told what to do.
class Capture : public testing::Test {
  protected:
    Capture() {
        // The value is copied into a string before PATH is changed, because the pointer that
        // getenv returns may no longer be valid after setenv. A missing PATH counts as an empty
        // one.
        old_path_ = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        // The directory has to exist first, as copy_file does not create it. The tests that list
        // the files therefore expect "bin" as well.
        fs::create_directory(dir_.path() / "bin");
        fs::copy_file(CAPTURE_STAND_IN_BIN, dir_.path() / "bin" / "rom_capt");
        // The private directory goes in front of the old PATH, so its program is found before
        // another of the same name. The rest is kept for whatever else is looked up there.
        setenv("PATH", ((dir_.path() / "bin").string() + ":" + old_path_).c_str(), 1);
        dir_.write("rom.bin", image_);
        auto rom = host::load_rom_image("rom.bin");
        rig_.host.set_rom(std::move(rom).value());

        // The frame takes rows 0 and 23 and columns 0 and 79 of this window, which leaves the rows
        // 1-22 and columns 1-78 that interior() reads. Row 24 stays outside for the status line.
        console::WindowSpec main_window;
        main_window.number = quarvel::main_window_number;
        main_window.screen_attr = 0x17;
        main_window.frame_attr = 0x17;
        main_window.frame = console::double_line_frame;
        main_window.height = 24;
        rig_.console.create_window(main_window);
        console::open_status_line(rig_.console, quarvel::status_line_attr, "menu prompt");
    }
    // The environment belongs to the whole process, so a PATH or a capture mode left behind would
    // carry over into the next test that runs in it.
    ~Capture() override {
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("QUARVEL_TEST_CAPTURE");
    }

    // The capture program is a separate process, so its orders travel in an environment variable
    // that it inherits. Call this before capture_rom; a test that does not call it gets a whole
    // image written.
    void capture_program_does(const char* mode) { setenv("QUARVEL_TEST_CAPTURE", mode, 1); }
    // This only queues keys. capture_rom takes them later while it runs, so a test has to queue
    // its whole dialogue first, in the order of the questions.
    void type_line(const std::string& text) {
        rig_.keys.push_text(text);
        rig_.keys.push_key(host::key_enter);
    }
    // Types each of `names` at the name question (all but the last are refused), passes
    // over the four details questions with Return, and runs the capture.
    void capture_with_names(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            type_line(name);
        }
        // Four bare Returns give four empty answers, which is why the tests built on this helper
        // expect the image followed by details_block({}).
        for (int i = 0; i < 4; ++i) {
            rig_.keys.push_key(host::key_enter);
        }
        quarvel::capture_rom(app_);
    }
    // The screen at the n-th key read (0 = first).
    std::vector<std::string> screen_at_read(std::size_t n) const {
        // A number past the last read makes at() throw, so a dialogue that stopped asking too
        // early fails the test instead of reading outside the vector.
        return interior(rig_.keys.screens_at_reads.at(n));
    }

    // The order of these members matters: app_ is built on rig_.console, so rig_ must stand before
    // it, and members are destroyed in reverse order. image_ is filled before the constructor's
    // body runs, which writes it to rom.bin.
    TempDir dir_;
    HeadlessRig rig_;
    quarvel::Quarvel app_{rig_.console};
    std::string image_ = test_image();
    std::string old_path_;
};

TEST_F(Capture, WritesTheImageAndTheDetailsUnderTheChosenName) {
    type_line("ITT_217");
    type_line("Ann Example");
    type_line("ITT");
    type_line("ITT XTRA BIOS v2.17");
    type_line("bought in 1985");
    quarvel::capture_rom(app_);

    // The block follows the image's last byte directly, with no padding or length field, so it
    // starts at offset 65536.
    EXPECT_EQ(dir_.read("ITT_217.rom"), image_ +
                                            "\xFEName\xFE"
                                            "Ann Example\xFEManu\xFEITT\xFE"
                                            "Boot\xFE"
                                            "ITT XTRA BIOS v2.17\xFE"
                                            "Comm\xFE"
                                            "bought in 1985");
    // ALL_64K.ROM is missing from the list, which shows that the image was renamed and not copied.
    // The list includes directories and has capitals ahead of small letters.
    EXPECT_EQ(dir_.file_names(),
              (std::vector<std::string>{"ITT_217.rom", "bin", "capture_runs.log", "rom.bin"}));
    // The stand-in ran once, with the image QUARVEL uses handed on.
    EXPECT_EQ(dir_.read("capture_runs.log"), "write " + (dir_.path() / "rom.bin").string() + "\n");
    // One line for the name and four for the details were queued. Nothing left over means that the
    // dialogue asked no fewer questions than that.
    EXPECT_EQ(rig_.keys.keys_left(), 0u);
    EXPECT_TRUE(interior(rig_.video()).empty()) << "the main window is cleared at the end";
}

TEST_F(Capture, DialogueTextsStandWhereTheyAreWritten) {
    type_line("Q1");
    type_line("A");
    type_line("B");
    type_line("C");
    type_line("D");
    quarvel::capture_rom(app_);

    // The status line is blank while the capture runs.
    EXPECT_EQ(screen_row(rig_.keys.screens_at_reads.at(0), 24), std::string(80, ' '));
    std::vector<std::string> name_screen = {
        "", thank_you, "", name_question[0], name_question[1], name_question[2], "", " Q"};
    // Read 0 happens before any letter is typed and read 1 after the first one was echoed, so the
    // last row holds " Q" and not yet " Q1".
    EXPECT_EQ(screen_at_read(1), name_screen);  // after the first letter of the name
    const auto& cursor = rig_.keys.screens_at_reads.at(0);
    // The answer's row has index 7 in name_screen, and index 0 is screen row 1, which gives row 8.
    // In the same way interior column 1, after the leading blank, is screen column 2.
    EXPECT_EQ(cursor.cursor_row, 8);  // interior row 7, column 1: after "\n\n "
    EXPECT_EQ(cursor.cursor_col, 2);

    // The thank-you and the name question are absent from this screen, so the window must have
    // been cleared before the details were asked for.
    std::vector<std::string> details_screen = details_intro;
    details_screen.insert(details_screen.begin(), "");
    details_screen.insert(details_screen.end(),
                          {"", reporter_question, "", " A", manufacturer_question, "", " B",
                           boot_question, "", " C", comments_question, "", " D"});
    // The last key read is the Return that ends the fourth answer. The screen was recorded before
    // that key took effect, so "D" is shown and the final clearing has not happened yet.
    EXPECT_EQ(interior(rig_.keys.screens_at_reads.back()), details_screen);
}

struct RefusedName {
    const char* label;
    std::string name;
};

void PrintTo(const RefusedName& c, std::ostream* out) {
    *out << c.label;
}

// Capture already derives from testing::Test, so the parameter comes from WithParamInterface.
// TestWithParam would bring in testing::Test a second time.
class CaptureRefusal : public Capture, public testing::WithParamInterface<RefusedName> {};

TEST_P(CaptureRefusal, AsksTheNameAgainBelowWithoutAnotherThankYou) {
    type_line(GetParam().name);
    capture_with_names({"GOOD_1"});

    // At the first key of the second name: the question stands twice, the thank-you once.
    std::size_t second_name = GetParam().name.size() + 1;
    std::vector<std::string> expected = {"",
                                         thank_you,
                                         "",
                                         name_question[0],
                                         name_question[1],
                                         name_question[2],
                                         "",
                                         " " + GetParam().name,
                                         name_question[0],
                                         name_question[1],
                                         name_question[2],
                                         ""};
    // Each letter and the Return cost one read: "217ITT" uses reads 0 to 6, so read 7 is the first
    // of the second name. For the empty name read 0 is its Return, and the index is 1.
    std::vector<std::string> shown = screen_at_read(second_name);
    // interior() dropped the blank row at the bottom where the second name will stand. Resizing to
    // twelve rows puts it back, so that the vectors can be equal.
    shown.resize(expected.size());
    // For the empty name the answer row is a single blank, which interior() shows as an empty
    // string. The expected rows get the same trimming; the others end in no blank and stay as they
    // are.
    for (std::string& row : expected) {
        row.erase(row.find_last_not_of(' ') + 1);
    }
    EXPECT_EQ(shown, expected);

    EXPECT_EQ(dir_.read("GOOD_1.rom"), image_ + quarvel::details_block({}));
    // No file of the refused name may appear, and the capture program's log is the same single
    // file as after an ordinary run.
    EXPECT_EQ(dir_.file_names(),
              (std::vector<std::string>{"GOOD_1.rom", "bin", "capture_runs.log", "rom.bin"}));
}

INSTANTIATE_TEST_SUITE_P(Names, CaptureRefusal,
                         testing::Values(RefusedName{"leading_digit", "217ITT"},
                                         RefusedName{"hyphen", "ITT-217"},
                                         RefusedName{"blank", "ITT 217"},
                                         RefusedName{"dot", "ITT.217"}, RefusedName{"empty", ""},
                                         RefusedName{"image_name", "ALL_64K"},
                                         RefusedName{"image_name_lower_case", "all_64k"}),
                         [](const testing::TestParamInfo<RefusedName>& case_info) {
                             return std::string(case_info.param.label);
                         });

TEST_F(Capture, AnImageNamedNameIsNeverDeleted) {
    // However often the image's own name is typed, the image stays until a good name.
    capture_with_names({"ALL_64K", "All_64k", "KEPT"});
    // The refused names were spellings of the file that holds the fresh capture. Accepting one
    // would have set the deletion of an older submission against that very file, so the full
    // contents are compared here.
    EXPECT_EQ(dir_.read("KEPT.rom"), image_ + quarvel::details_block({}));
}

// QUARVEL may read its ROM from an image in the current directory whose name ends in
// ".rom": a capture name that would replace that image is refused like the image file's
// own, in any letter case, so the image the user named is never deleted.
TEST_F(Capture, ANameOfTheRomImageInUseIsRefused) {
    std::string flash = image_ + image_;  // 128 KiB: the capture keeps only its top half
    dir_.write("MYBIOS.rom", flash);
    auto rom = host::load_rom_image("MYBIOS.rom");
    rig_.host.set_rom(std::move(rom).value());
    // The first name matches the source file exactly and the second differs only in case. Both
    // must be refused even where the file system would treat them as two separate files.
    capture_with_names({"MYBIOS", "mybios", "OTHER"});
    EXPECT_EQ(dir_.read("MYBIOS.rom"), flash);
    // The source has 131072 bytes and the capture takes the upper 65536. These equal image_, so
    // the expected file is the same as for a 64 KiB source.
    EXPECT_EQ(dir_.read("OTHER.rom"), image_ + quarvel::details_block({}));
    EXPECT_EQ(dir_.file_names(), (std::vector<std::string>{"MYBIOS.rom", "OTHER.rom", "bin",
                                                           "capture_runs.log", "rom.bin"}));
}

// Of an interleaved pair, neither half may be replaced.
TEST_F(Capture, ANameOfEitherHalfOfThePairInUseIsRefused) {
    dir_.write("EVEN.rom", std::string(32768, '\x11'));
    dir_.write("ODD.rom", std::string(32768, '\x22'));
    auto rom = host::load_rom_pair("EVEN.rom", "ODD.rom");
    rig_.host.set_rom(std::move(rom).value());
    // The small-letter "even" tests the first half without regard to case, and "ODD" shows that
    // the second half is guarded as well as the first.
    capture_with_names({"even", "ODD", "OTHER"});
    EXPECT_EQ(dir_.read("EVEN.rom"), std::string(32768, '\x11'));
    EXPECT_EQ(dir_.read("ODD.rom"), std::string(32768, '\x22'));
    // The capture program is handed both halves, and captures the pair.
    std::string pair;
    // Byte 2k of the joined image comes from the even half and byte 2k + 1 from the odd half, so
    // 32768 rounds of 11h 22h make up 65536 bytes.
    for (int k = 0; k < 32768; ++k) {
        pair += "\x11\x22";
    }
    EXPECT_EQ(dir_.read("OTHER.rom"), pair + quarvel::details_block({}));
}

// Another file of that name is an older submission, and is replaced.
TEST_F(Capture, ANameOfAnImageNotInUseReplacesIt) {
    // The fixture runs from rom.bin, so this file is not the ROM in use even though its name looks
    // like an image's.
    dir_.write("MYBIOS.rom", "an older submission");
    capture_with_names({"MYBIOS"});
    EXPECT_EQ(dir_.read("MYBIOS.rom"), image_ + quarvel::details_block({}));
}

// The name reaches the disk as typed, its CP437 letters in UTF-8: 81h ("ü") is C3h BCh.
TEST_F(Capture, AcceptedNamesReachTheFileSystemInUtf8) {
    for (std::string name : {std::string("_X1"),
                             std::string("\x81"
                                         "bc"),
                             std::string(127, 'n')}) {
        type_line(name);
        for (int i = 0; i < 4; ++i) {
            rig_.keys.push_key(host::key_enter);
        }
        quarvel::capture_rom(app_);
        // Only the name with 81h changes on its way to the disk, from three bytes to four. The
        // other two are ASCII, which is the same in CP437 and UTF-8.
        std::string on_disk = name == "\x81"
                                      "bc"
                                  ? "\xC3\xBC"
                                    "bc"
                                  : name;
        EXPECT_EQ(dir_.read(on_disk + ".rom"), image_ + quarvel::details_block({})) << name;
        // The captures share one directory and one Quarvel object. Removing the file lets each
        // round start without a submission from the round before.
        fs::remove(dir_.path() / (on_disk + ".rom"));
    }
}

TEST_F(Capture, AnswersAreStoredExactlyAndCutAt127Characters) {
    std::string long_answer(127, 'L');
    type_line("LIMITS");
    type_line(long_answer + "X");  // the 128th character is refused by the line input
    type_line("  Mixed Case  ");
    type_line("ends with FE \xFE");
    // The backspace takes back the b, so the stored comment is "a": editing keys act on the answer
    // and do not end up in it.
    rig_.keys.push_text("ab");
    rig_.keys.push_keys({host::key_backspace, host::key_enter});
    quarvel::capture_rom(app_);
    EXPECT_EQ(
        dir_.read("LIMITS.rom"),
        image_ + quarvel::details_block({long_answer, "  Mixed Case  ", "ends with FE \xFE", "a"}));
    // The single beep belongs to the refused X. The 127 letters before it and the backspace must
    // be silent.
    EXPECT_EQ(rig_.keys.beeps, 1);
}

TEST_F(Capture, ASecondCaptureWithTheSameNameReplacesTheFirst) {
    dir_.write("itt_217.ROM", "an older submission");
    type_line("ITT_217");
    type_line("second");
    // "second" answers the first of the four details questions, so three Returns remain for the
    // others.
    for (int i = 0; i < 3; ++i) {
        rig_.keys.push_key(host::key_enter);
    }
    quarvel::capture_rom(app_);
    // The older file was spelled itt_217.ROM, and only the new spelling is left. The older
    // submission is thus found without regard to letter case, and the new file gets the name as
    // typed.
    EXPECT_EQ(dir_.file_names(),
              (std::vector<std::string>{"ITT_217.rom", "bin", "capture_runs.log", "rom.bin"}));
    EXPECT_EQ(dir_.read("ITT_217.rom"), image_ + quarvel::details_block({"second", "", "", ""}));
}

// One way for the capture program to fail. image_left_behind is tested only for null, and the
// file's expected contents are worked out in the test.
struct FailureCase {
    const char* label;
    const char* mode;               // what the capture program does
    const char* image_left_behind;  // ALL_64K.ROM afterwards, or null for none
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.label;
}

class CaptureFailure : public Capture, public testing::WithParamInterface<FailureCase> {};

TEST_P(CaptureFailure, ReportsInAClearedWindowAndRenamesNothing) {
    capture_program_does(GetParam().mode);
    // Something in the window before, which the report's clearing removes.
    rig_.console.write("left over from the menu");
    rig_.keys.push_key(host::extended_key(host::scan::f1));  // any key, not only Space
    quarvel::capture_rom(app_);

    // The report stands at the very first key read, so a failed capture asks neither for a name
    // nor for details. Comparing the whole window also shows that the earlier text is gone.
    EXPECT_EQ(screen_at_read(0), failure_report);
    EXPECT_TRUE(interior(rig_.video()).empty());
    EXPECT_EQ(rig_.keys.keys_left(), 0u);
    std::vector<std::string> expected_files = {"bin", "capture_runs.log", "rom.bin"};
    // ALL_64K.ROM goes to the front because capitals come first in the listing. The first 32768
    // bytes that the program wrote stay on the disk under that name, neither deleted nor renamed.
    if (GetParam().image_left_behind != nullptr) {
        expected_files.insert(expected_files.begin(), "ALL_64K.ROM");
        EXPECT_EQ(dir_.read("ALL_64K.ROM"), image_.substr(0, image_.size() / 2));
    }
    EXPECT_EQ(dir_.file_names(), expected_files);
}

// Exit codes 1, 3 and 200 must all count as failure, and an image that was partly written does not
// turn code 3 into a success.
INSTANTIATE_TEST_SUITE_P(Modes, CaptureFailure,
                         testing::Values(FailureCase{"exit_1", "fail=1", nullptr},
                                         FailureCase{"exit_200", "fail=200", nullptr},
                                         FailureCase{"partial_image_exit_3", "partial=3", "half"}),
                         test_support::CaseName());

// What the capture program writes never reaches the terminal; when it fails, its last
// line stands on the status line while the report waits for the key.
TEST_F(Capture, TheCaptureProgramsLastLineIsShownOnlyOnTheStatusLine) {
    capture_program_does("fail=7");
    rig_.keys.push_text(" ");
    quarvel::capture_rom(app_);
    // The message can still be read after the capture is over, although the status line itself is
    // blank again by then.
    EXPECT_EQ(rig_.console.command_message(), "capture stand-in: told to fail with 7");
    const host::VideoMemory& shown = rig_.keys.screens_at_reads.at(0);
    std::string status_line;
    for (int col = 0; col < host::screen_cols; ++col) {
        status_line += static_cast<char>(shown.at(24, col).ch);
    }
    EXPECT_EQ(status_line.substr(0, status_line.find_last_not_of(' ') + 1),
              "capture stand-in: told to fail with 7");
    EXPECT_EQ(rig_.row_text(24).find_first_not_of(' '), std::string::npos);  // blank again
}

TEST_F(Capture, AFailedCaptureLeavesAnOlderImageAsItWas) {
    capture_program_does("fail=1");
    // An image of the same name is there before the run, so this fails if the old file is cleared
    // away before the new capture has succeeded.
    dir_.write("ALL_64K.ROM", "an image from before");
    rig_.keys.push_text(" ");
    quarvel::capture_rom(app_);
    EXPECT_EQ(dir_.read("ALL_64K.ROM"), "an image from before");
    EXPECT_EQ(screen_at_read(0), failure_report);
}

TEST_F(Capture, AMissingCaptureProgramIsAFailedCapture) {
    setenv("PATH", "/nonexistent-bin", 1);
    rig_.keys.push_text("x");
    quarvel::capture_rom(app_);
    EXPECT_EQ(screen_at_read(0), failure_report);
    // There is no capture_runs.log because no program ran. The user still gets the same report as
    // for a program that failed.
    EXPECT_EQ(dir_.file_names(), (std::vector<std::string>{"bin", "rom.bin"}));
}

TEST_F(Capture, SuccessWithoutAnImageIsAFatalFileError) {
    // In this mode the program reports success but writes no image, so the exit code alone does
    // not reveal the problem.
    capture_program_does("lie");
    type_line("NONE");
    for (int i = 0; i < 4; ++i) {
        rig_.keys.push_key(host::key_enter);
    }
    // A try block is used in place of EXPECT_THROW because the message is checked too: it has to
    // name the file that is missing.
    try {
        quarvel::capture_rom(app_);
        FAIL() << "no fatal report";
    } catch (const console::FatalError& error) {
        EXPECT_NE(std::string(error.what()).find("ALL_64K.ROM"), std::string::npos) << error.what();
    }
    // Neither NONE.rom nor ALL_64K.ROM may exist, so adding the details must not create a file
    // that would hold the block without an image.
    EXPECT_EQ(dir_.file_names(), (std::vector<std::string>{"bin", "capture_runs.log", "rom.bin"}));
}

TEST_F(Capture, AFailedRenameIsFatalAndKeepsTheImageWithItsDetails) {
    // A directory of the submission's name that holds a file can be neither deleted nor
    // replaced.
    fs::create_directory(dir_.path() / "BUSY.rom");
    dir_.write("BUSY.rom/inside", "x");
    type_line("BUSY");
    type_line("who");
    for (int i = 0; i < 3; ++i) {
        rig_.keys.push_key(host::key_enter);
    }
    try {
        quarvel::capture_rom(app_);
        FAIL() << "no fatal report";
    } catch (const console::FatalError& error) {
        EXPECT_NE(std::string(error.what()).find("BUSY.rom"), std::string::npos) << error.what();
    }
    // The details are added before the rename, so a failure at this last step loses nothing: the
    // whole submission is still there under the image's own name.
    EXPECT_EQ(dir_.read("ALL_64K.ROM"), image_ + quarvel::details_block({"who", "", "", ""}));
    EXPECT_EQ(dir_.read("BUSY.rom/inside"), "x");
}

}  // namespace
