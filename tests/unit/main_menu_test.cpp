/*
 * Runs the program from start-up to the closing Esc on a headless console and inspects the screens
 * it drew. A typical test puts the layouts and a database into a temporary directory, queues its
 * keys and then calls run_quarvel, which returns once the menu is left. The key source keeps the
 * screen as it stood when a key was read. Assertions look mainly at those copies, because the
 * windows are gone when the call returns. Further tests cover the option letters, missing or
 * malformed data files, and what the menu letters start.
 */
#include "quarvel/main_menu.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "console/fatal.h"
#include "support/case_name.h"
#include "support/headless_rig.h"

namespace {

using host::BiosKey;
using test_support::HeadlessRig;
using test_support::screen_text;
using test_support::TempDir;

// A directory holding the shipped layouts and a database, with no fallback data directory.
struct DataDir {
    // An empty database string writes no file at all, which is how a test asks for a missing
    // database.
    explicit DataDir(const std::string& database) {
        setenv("QUARVEL_DATA_DIR", "/nonexistent-quarvel-data", 1);
        dir.write("quarvel1.scr", test_support::shipped_data_file("quarvel1.scr"));
        dir.write("QUARVEL2.SCR",
                  test_support::shipped_data_file("quarvel2.scr"));  // DOS names: any case
        if (!database.empty()) {
            dir.write("quarvel.dba", database);
        }
    }
    // The environment belongs to the whole process, so the variable is cleared for the tests that
    // follow.
    ~DataDir() { unsetenv("QUARVEL_DATA_DIR"); }
    TempDir dir;
};

const std::string two_records =
    "known_bios(\"PC\",\"B\",\"S\",\"D\",\"K1\",\"FFFF5\",\"01/01/90\",\"FFFFE\",\"FC\",\"FE000\","
    "\"\",\"FE010\",\"\",\"FE020\",\"\",\"FE030\",\"\",\"FE000\",\"0000\")\r\n"
    "known_bios(\"PC\",\"B\",\"S\",\"D\",\"K2\",\"FFFF5\",\"01/01/90\",\"FFFFE\",\"FC\",\"FE000\","
    "\"\",\"FE010\",\"\",\"FE020\",\"\",\"FE030\",\"\",\"FE000\",\"0000\")\r\n";

TEST(QuarvelOptions, LettersAnywhereInEitherCase) {
    struct Case {
        const char* tail;
        bool monochrome;
        bool snow;
    };
    // An m or s counts wherever it stands. Slashes, dashes and blanks are passed over, repeats
    // change nothing, and a letter such as q is ignored.
    const Case cases[] = {
        {"", false, false}, {"M", true, false},   {"x s", false, true}, {"/m -s", true, true},
        {"ms", true, true}, {"mmm", true, false}, {"/q", false, false}, {"S", false, true},
    };
    for (const Case& c : cases) {
        quarvel::StartOptions options = quarvel::parse_options(c.tail);
        EXPECT_EQ(options.monochrome, c.monochrome) << c.tail;
        EXPECT_EQ(options.snow, c.snow) << c.tail;
    }
}

TEST(QuarvelStartUp, ShowsTheMainWindowMenuAndStatusLine) {
    DataDir data(two_records + "bios_count(12)\r\n");
    HeadlessRig rig;
    // Esc is the one key this run needs: it ends the menu and lets run_quarvel return.
    rig.keys.push_key(host::key_escape);
    quarvel::run_quarvel(rig.console);
    const host::VideoMemory& shown = rig.keys.shown;  // the screen while the menu waited
    auto row = [&](int r, int c, int n) {
        std::string text;
        for (int i = c; i < c + n; ++i) {
            text += static_cast<char>(shown.at(r, i).ch);
        }
        return text;
    };
    EXPECT_EQ(shown.at(0, 0).ch, 0xC9);
    // In a text-mode attribute the high digit is the background and the low digit the foreground,
    // so 0x17 is light grey on blue. The highlighted item has the digits swapped, 0x71.
    EXPECT_EQ(shown.at(0, 0).attr, 0x17);
    EXPECT_EQ(row(0, 43, 14), " Quarvel 3.2  ");
    EXPECT_EQ(shown.at(23, 79).ch, 0xBC);
    EXPECT_EQ(shown.at(1, 3).ch, 0xDA);        // the menu at row 1, column 3
    // The menu spans columns 3 to 77. (75 - 11) / 2 = 32 blanks go before the title, which puts it
    // at column 3 + 32 = 35.
    EXPECT_EQ(row(1, 35, 11), " Main Menu ");  // centred over 75 columns
    // The 12 comes from the bios_count line and not from counting, as the database holds two
    // records.
    EXPECT_EQ(row(2, 4, 72),
              "Quick Scan for an Exact Match between Your BIOS ROM and 12 BIOS Database");
    EXPECT_EQ(shown.at(2, 4).attr, 0x71);
    EXPECT_EQ(shown.at(3, 4).attr, 0x17);
    EXPECT_EQ(row(7, 4, 20), "Optional Customizati");
    std::string status = row(24, 0, 80);
    EXPECT_EQ(status.substr(0, 79),
              "Esc to Exit, press First Letter of Item or Highlight with cursor down & press \x11");
    // 0x11 and 0xD9 together draw the Enter arrow. The cast is needed because a signed char would
    // turn 0xD9 into a negative number.
    EXPECT_EQ(static_cast<std::uint8_t>(status[79]), 0xD9);
    EXPECT_EQ(shown.at(24, 0).attr, 0x70);
    // After Esc both windows are gone.
    EXPECT_FALSE(rig.console.has_window());
    EXPECT_EQ(rig.video().at(0, 0).ch, ' ');
    // The status line is cleared as well: its attribute was 0x70 while the menu waited.
    EXPECT_EQ(rig.video().at(24, 0).attr, 0x07);
}

TEST(QuarvelStartUp, MonochromeOptionGivesColour07) {
    DataDir data(two_records + "bios_count(2)\r\n");
    HeadlessRig rig;
    // The tail has to be set before the run, since run_quarvel takes its options from it.
    rig.console.set_command_tail("  M");
    rig.keys.push_key(host::key_escape);
    quarvel::run_quarvel(rig.console);
    // 0x07 takes the place of 0x17, and its swapped form 0x70 that of 0x71, so the highlight still
    // stands out without colours.
    EXPECT_EQ(rig.keys.shown.at(0, 0).attr, 0x07);
    EXPECT_EQ(rig.keys.shown.at(2, 4).attr, 0x70);
}

// A display without colours (a terminal without them, or NO_COLOR) gets what m gives.
TEST(QuarvelStartUp, DisplayWithoutColoursGivesColour07) {
    DataDir data(two_records + "bios_count(2)\r\n");
    HeadlessRig rig;
    // No option letter is given here, so the display alone has to bring about these attributes.
    rig.keys.monochrome_display = true;
    rig.keys.push_key(host::key_escape);
    quarvel::run_quarvel(rig.console);
    EXPECT_EQ(rig.keys.shown.at(0, 0).attr, 0x07);
    EXPECT_EQ(rig.keys.shown.at(2, 4).attr, 0x70);
    EXPECT_EQ(rig.keys.shown.at(24, 0).attr, 0x70);
}

TEST(QuarvelStartUp, EveryMenuLetterReturnsToTheMenuWithItemOneHighlighted) {
    DataDir data(two_records + "bios_count(2)\r\n");
    HeadlessRig rig;
    for (char c : std::string("dDxz7")) {  // letters that choose nothing keep the menu
        rig.keys.push_key(host::char_key(static_cast<std::uint8_t>(c)));
    }
    // One Down from item 1 lands on item 2, in row 3. Had one of the letters moved the highlight,
    // the last screen would show a different row in 0x71.
    rig.keys.push_keys({host::extended_key(host::scan::down), host::key_escape});
    quarvel::run_quarvel(rig.console);
    EXPECT_EQ(rig.keys.shown.at(3, 4).attr, 0x71);
}

TEST(QuarvelStartUp, StartUpFailuresNameTheFile) {
    struct Case {
        const char* what;
        std::string database;
        bool remove_layout;
        std::string message_part;
        std::string listing_layout = {};  // replaces quarvel2.scr when not empty
    };
    const Case cases[] = {
        {"missing database", "", false, "quarvel.dba: No such file"},
        {"missing count line", two_records, false, "bios_count(N) is missing"},
        {"syntax error", two_records + "known_bios(\"x\",)\r\nbios_count(2)\r\n", false,
         "quarvel.dba, line 3: expected argument 2"},
        {"missing layout", two_records + "bios_count(2)\r\n", true, "quarvel1.scr: No such file"},
        {"layout line not an entry", two_records + "bios_count(2)\r\n", false,
         "QUARVEL2.SCR, line 2: expected ',' or ')' after argument 1 of windowsize, found '1'",
         "windowsize(12,132)\r\nwindowsize(12 132)\r\n"},
        {"layout entry of the wrong kind", two_records + "bios_count(2)\r\n", false,
         "QUARVEL2.SCR, line 1: expected a field(...), txtfield(...) or windowsize(...) entry",
         "bios_count(2)\r\n"},
    };
    for (const Case& c : cases) {
        DataDir data(c.database);
        if (c.remove_layout) {
            // The relative name works because the temporary directory is the current one while
            // data exists.
            std::filesystem::remove("quarvel1.scr");
        }
        if (!c.listing_layout.empty()) {
            // The name must be spelled as in DataDir. On a case-sensitive file system another
            // spelling would put a second file beside the first.
            data.dir.write("QUARVEL2.SCR", c.listing_layout);
        }
        HeadlessRig rig;
        // If the start-up succeeds after all, this key ends the menu, and the check of keys_read
        // below then reports it.
        rig.keys.push_key(host::key_escape);
        try {
            quarvel::run_quarvel(rig.console);
            // ADD_FAILURE lets the loop go on, so one bad case does not hide the others.
            ADD_FAILURE() << c.what << ": no fatal error";
        } catch (const console::FatalError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
                << c.what << ": " << error.what();
        }
        EXPECT_EQ(rig.keys.keys_read, 0) << c.what << ": the menu must not have been shown";
    }
}

TEST(QuarvelStartUp, DataFilesFallBackToTheDataDirectory) {
    TempDir elsewhere;
    elsewhere.write("quarvel1.scr", test_support::shipped_data_file("quarvel1.scr"));
    elsewhere.write("quarvel2.scr", test_support::shipped_data_file("quarvel2.scr"));
    // The mixed case shows that a name is matched without regard to case in the fallback directory
    // too.
    elsewhere.write("Quarvel.Dba", two_records + "bios_count(5)\r\n");
    std::string data_dir = elsewhere.path().string();
    // Made after elsewhere, so this empty directory is the current one and the data files can be
    // reached only through the variable.
    TempDir here;
    setenv("QUARVEL_DATA_DIR", data_dir.c_str(), 1);
    HeadlessRig rig;
    rig.keys.push_key(host::key_escape);
    quarvel::run_quarvel(rig.console);
    unsetenv("QUARVEL_DATA_DIR");
    std::string item;
    // These 72 columns are enough, as the item is 71 characters long with a one-digit count.
    for (int c = 4; c < 76; ++c) {
        item += static_cast<char>(rig.keys.shown.at(2, c).ch);
    }
    EXPECT_NE(item.find("and 5 BIOS Database"), std::string::npos) << item;
}

bool shows(const host::VideoMemory& video, std::string_view text) {
    for (int row = 0; row < host::screen_rows; ++row) {
        if (screen_text(video, row, 0, host::screen_cols).find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(QuarvelStartUp, MenuListsTheSixItemsAsWritten) {
    // A count of three digits makes the first item 73 characters long, the same as the third, so
    // it must fit the inner width exactly.
    DataDir data(two_records + "bios_count(208)\r\n");
    HeadlessRig rig;
    rig.keys.push_key(host::key_escape);
    quarvel::run_quarvel(rig.console);
    const std::string items[] = {
        "Quick Scan for an Exact Match between Your BIOS ROM and 208 BIOS Database",
        "Best Match between Your BIOS ROM and Same Model Id ROMs in the Database",
        "Absolute Best Match between Your BIOS ROM and all entries in the Database",
        "Print the contents of the Database ( LPT1: 132 columns, 8 lines/inch )",
        "Capture the contents of Your BIOS ROM for inclusion in the database",
        "Optional Customization ( Colors, Lines/inch, Snowcheck )",
    };
    // The longest item (the third, 73 characters) sets the inner width.
    const host::VideoMemory& shown = rig.keys.shown;
    // The items start in row 2, under the top border, and fill columns 4 to 76, with the side
    // border in column 77. Shorter ones are padded to 73 here, so stray characters behind an item
    // would fail the test.
    for (int i = 0; i < 6; ++i) {
        std::string item = items[i].substr(0, 73);
        item.resize(73, ' ');
        EXPECT_EQ(screen_text(shown, 2 + i, 4, 73), item) << "item " << i + 1;
        EXPECT_EQ(shown.at(2 + i, 77).ch, 0xB3) << "item " << i + 1;
    }
    // Six items from row 2 end in row 7, which puts the bottom border in row 8.
    EXPECT_EQ(shown.at(8, 3).ch, 0xC0);
    EXPECT_EQ(shown.at(8, 77).ch, 0xD9);
}

TEST(QuarvelStartUp, MainWindowHasTheDoubleLineBorderAroundRowsZeroToTwentyThree) {
    DataDir data(two_records + "bios_count(2)\r\n");
    HeadlessRig rig;
    rig.keys.push_key(host::key_escape);
    quarvel::run_quarvel(rig.console);
    // The main window is drawn with double lines, the menu with single ones such as 0xDA. The
    // checks take the four corners and at least one point on each side.
    const host::VideoMemory& shown = rig.keys.shown;
    EXPECT_EQ(shown.at(0, 0).ch, 0xC9);
    EXPECT_EQ(shown.at(0, 79).ch, 0xBB);
    EXPECT_EQ(shown.at(23, 0).ch, 0xC8);
    EXPECT_EQ(shown.at(23, 79).ch, 0xBC);
    EXPECT_EQ(shown.at(0, 1).ch, 0xCD);
    EXPECT_EQ(shown.at(0, 78).ch, 0xCD);
    EXPECT_EQ(shown.at(23, 40).ch, 0xCD);
    EXPECT_EQ(shown.at(12, 0).ch, 0xBA);
    EXPECT_EQ(shown.at(12, 79).ch, 0xBA);
    EXPECT_EQ(shown.at(12, 79).attr, 0x17);
    EXPECT_EQ(screen_text(shown, 0, 40, 20),
              std::string(3, '\xCD') + " Quarvel 3.2  " + "\xCD\xCD\xCD");
    // Row 12 lies below the menu, whose border ends in row 8, so this cell belongs to the bare
    // window.
    EXPECT_EQ(shown.at(12, 40).ch, ' ');  // cleared
    EXPECT_EQ(shown.at(12, 40).attr, 0x17);
}

TEST(QuarvelStartUp, SnowOptionSwitchesSnowSuppressionOn) {
    struct Case {
        const char* tail;
        bool snow;
    };
    for (const Case& c :
         {Case{"", false}, Case{"x s", true}, Case{"\t/S", true}, Case{"m", false}}) {
        DataDir data(two_records + "bios_count(2)\r\n");
        HeadlessRig rig;
        rig.console.set_command_tail(c.tail);
        rig.keys.push_key(host::key_escape);
        quarvel::run_quarvel(rig.console);
        // The setting stays in the console after the windows are closed, so it can be read once
        // the run is over.
        EXPECT_EQ(rig.console.snow_suppression(), c.snow) << "tail \"" << c.tail << "\"";
    }
}

// One letter typed at the main menu, in either case, starts its item at once, without
// Enter; when the item's function is over, the menu is back with item 1 highlighted.
struct MenuLetterCase {
    const char* name;
    char letter;
    // Counted from 1 in menu order. It decides both whether F10 is queued and which branch of the
    // switch is checked, so the table and the switch must change together.
    int item;
};

class QuarvelMenuLetter : public testing::TestWithParam<MenuLetterCase> {};

TEST_P(QuarvelMenuLetter, StartsItsItemAtOnce) {
    // K1 has the machine's model byte, K2 another.
    std::string database = two_records;
    // rfind hits the last "FC" in the text, which is that of K2. Both strings are 4 characters
    // long, so nothing else shifts.
    database.replace(database.rfind("\"FC\""), 4, "\"FE\"");
    DataDir data(database + "bios_count(2)\r\n");
    host::HostSettings settings;
    settings.printer = "printer.txt";
    HeadlessRig rig(settings);
    host::RomWindow rom;
    rom.bytes.fill(0xFF);
    // Offset 0xFFFE in the segment at F0000 is address FFFFE, the one the records give for the
    // model byte. It equals that of K1, while the 0xFF bytes elsewhere leave both signatures
    // unmatched, as item 1 expects.
    rom.bytes[0xFFFE] = 0xFC;
    rom.source = "test image";
    rom.from_image = true;
    rig.host.set_rom(rom);

    rig.keys.push_key(host::char_key(static_cast<std::uint8_t>(GetParam().letter)));
    if (GetParam().item == 2 || GetParam().item == 3) {
        rig.keys.push_key(host::extended_key(host::scan::f10));  // the next record
    }
    // Esc leaves the screen of an item and then the menu. Several are queued to cover items that
    // need a different number, and any left over stay unread.
    for (int i = 0; i < 4; ++i) {
        rig.keys.push_key(host::key_escape);
    }
    quarvel::run_quarvel(rig.console);

    const std::vector<host::VideoMemory>& reads = rig.keys.screens_at_reads;
    // reads[0] is the menu before the letter and reads[1] the first screen after it. The size is
    // asserted first, because indexing past the end would be undefined.
    ASSERT_GE(reads.size(), 2u);
    EXPECT_TRUE(shows(reads.front(), " Main Menu "));
    switch (GetParam().item) {
        case 1:
            EXPECT_TRUE(shows(reads[1], "Your exact BIOS Signature is not in our Database."));
            break;
        case 2:  // only K1 has the same model: F10 on it ends the browsing
            ASSERT_GE(reads.size(), 3u);
            EXPECT_EQ(screen_text(reads[1], 1, 17, 2), "K1");
            EXPECT_TRUE(shows(reads[2], " Main Menu "));
            break;
        case 3:  // every record: F10 shows K2
            ASSERT_GE(reads.size(), 3u);
            EXPECT_EQ(screen_text(reads[1], 1, 17, 2), "K1");
            EXPECT_EQ(screen_text(reads[2], 1, 17, 2), "K2");
            break;
        case 4:
            // The listing goes to the file named in the settings, and finding K2 shows that it got
            // as far as the last record.
            EXPECT_NE(data.dir.read("printer.txt").find("K2"), std::string::npos);
            break;
        case 5:
            EXPECT_EQ(rig.keys.releases, 1) << "the capture program was not run";
            break;
        case 6:
            EXPECT_TRUE(shows(reads[1], " Select an Option "));
            break;
    }
    const host::VideoMemory& last = reads.back();  // the menu that took the final Esc
    EXPECT_TRUE(shows(last, " Main Menu "));
    // The highlight must be on item 1 in row 2 and off item 2 in row 3, whichever item was
    // started.
    EXPECT_EQ(last.at(2, 4).attr, 0x71);
    EXPECT_EQ(last.at(3, 4).attr, 0x17);
    EXPECT_EQ(screen_text(last, 24, 0, 12), "Esc to Exit,");
    EXPECT_FALSE(rig.console.has_window());
}

INSTANTIATE_TEST_SUITE_P(Letters, QuarvelMenuLetter,
                         testing::Values(MenuLetterCase{"q", 'q', 1}, MenuLetterCase{"Q", 'Q', 1},
                                         MenuLetterCase{"b", 'b', 2}, MenuLetterCase{"B", 'B', 2},
                                         MenuLetterCase{"a", 'a', 3}, MenuLetterCase{"A", 'A', 3},
                                         MenuLetterCase{"p", 'p', 4}, MenuLetterCase{"P", 'P', 4},
                                         MenuLetterCase{"c", 'c', 5}, MenuLetterCase{"C", 'C', 5},
                                         MenuLetterCase{"o", 'o', 6}, MenuLetterCase{"O", 'O', 6}),
                         [](const testing::TestParamInfo<MenuLetterCase>& case_info) {
                             // ASCII capitals lie below 'a', so 'Q' gives Q_upper and 'q' gives
                             // q_lower. GoogleTest needs these names to be unique within the
                             // suite.
                             return std::string(case_info.param.name) +
                                    (case_info.param.letter < 'a' ? "_upper" : "_lower");
                         });

}  // namespace
