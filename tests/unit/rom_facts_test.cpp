// What an image says about itself: its kind from the top of the ROM window, the BIOS maker
// and version from its own texts (not those of an option ROM or a ROM BASIC inside it),
// the maker's identification line, the dates, size and checksum. On made-up images, and
// on a table of real images of the shared collection when it is there.
#include "quarvel/rom_facts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "host/rom_window.h"
#include "support/case_name.h"
#include "support/rom_corpus.h"
#include "support/rom_fixture.h"

namespace {

namespace fs = std::filesystem;
using quarvel::RomImage;
using quarvel::RomKind;
using test_support::put_bytes;

// A window of bytes that read as no text, with a system BIOS's top: a far jump at FFF0h,
// the date at FFF5h and the model byte FCh at FFFEh.
RomImage system_window(std::string_view date = "01/10/86") {
    // The buffer starts without defined contents, so the fill must come first; the writes after it
    // set FFF0h to FFFEh and leave the last byte, FFFFh, at 90h.
    RomImage rom;
    rom.fill(0x90);
    // The length 5 is given because the fourth byte is zero and would end the literal early. The
    // bytes are a jump to F000:E05B, low byte first, and fill FFF0h to FFF4h, so the date follows
    // with no gap.
    put_bytes(rom, 0xFFF0, std::string("\xEA\x5B\xE0\x00\xF0", 5));
    // The date field runs from FFF5h to FFFCh, which is eight characters. A replacement such as
    // "BIOS 1.0" has the same length, so it overwrites the whole field and nothing else; a longer
    // one would run into the bytes set next.
    put_bytes(rom, 0xFFF5, date);
    rom[0xFFFD] = 0x00;
    rom[0xFFFE] = 0xFC;
    return rom;
}

// Copies the window into a string by pointer and length, so zero bytes inside the image do not cut
// it short.
std::string as_bytes(const RomImage& rom) {
    return std::string(reinterpret_cast<const char*>(rom.data()), rom.size());
}

// The even (0, 2, 4, ...) or the odd bytes of an image.
std::string half_of(const std::string& image, std::size_t first) {
    // Starting at 0 or 1 and stepping by 2 splits an image as a pair of chips would hold it. The
    // last 16 bytes of system_window() give the even half EA E0 F0 '1' '1' '/' '6' FC and the odd
    // half 5B 00 '0' '/' '0' '8' 00 90, so neither half shows a whole jump and date.
    std::string half;
    for (std::size_t i = first; i < image.size(); i += 2) {
        half.push_back(image[i]);
    }
    return half;
}

// Goes through the host's own loading code, so that an image smaller than the window, such as a
// half of 32768 bytes, is placed in it as the host does and not by a rule of the test.
RomImage window_of(const std::string& image) {
    return host::rom_from_bytes(image, "test").bytes;
}

// Gives the window's own length as the image size and 0 as the checksum. A test of those two
// values must call read_rom_facts itself, as RomFactsSize does.
quarvel::RomFacts facts_of(const RomImage& rom) {
    return quarvel::read_rom_facts(rom, rom.size(), 0);
}

struct KindCase {
    std::string name;
    RomImage rom;
    RomKind kind;
};
// GoogleTest finds this function through the namespace of its argument, so it has to stay beside
// KindCase. Without it a failing case would be reported as a dump of the struct's raw bytes.
void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.name;
}

// Each case changes one feature of a good system image or removes the top altogether, so that a
// wrong kind points at the feature that was misread.
std::vector<KindCase> kind_cases() {
    // The halves are cut from this full image of 65536 bytes, so they differ from a system BIOS by
    // the split alone.
    std::string system = as_bytes(system_window());
    RomImage near_jump = system_window();
    // Only the opcode changes, from a far jump to a near one (E9h); the date stays, and either
    // jump must count as a reset jump.
    near_jump[0xFFF0] = 0xE9;
    RomImage trap = system_window();
    trap[0xFFF0] = 0xCC;  // the top of a DOS-in-ROM chunk: no reset jump
    // The jump is kept and the date field holds eight characters that are no date, which shows
    // that the jump alone does not make a system BIOS.
    RomImage no_date = system_window("BIOS 1.0");
    RomImage blank;
    blank.fill(0xFF);
    // SmallEvenHalf takes the last 8192 bytes of the image, from 57344 on, and keeps every second
    // one. The result is 4096 bytes that still end in the even bytes of the jump, date and model,
    // so a half must be recognised at this size too.
    return {
        {"FarJumpAndDate", system_window(), RomKind::system},
        {"NearJumpAndDate", near_jump, RomKind::system},
        {"NoResetJump", trap, RomKind::other},
        {"NoDate", no_date, RomKind::other},
        {"Blank", blank, RomKind::other},
        {"EvenHalf", window_of(half_of(system, 0)), RomKind::half},
        {"OddHalf", window_of(half_of(system, 1)), RomKind::half},
        {"SmallEvenHalf", window_of(half_of(system.substr(65536 - 8192), 0)), RomKind::half},
    };
}

// The fixture holds no state. It ties the suite name to the parameter type, and GoogleTest needs a
// separate fixture for each such type.
class RomKindOf : public testing::TestWithParam<KindCase> {};

// The kind is read twice, by rom_kind alone and as part of the full facts, so the two ways cannot
// drift apart.
TEST_P(RomKindOf, IsReadFromTheTopOfTheWindow) {
    EXPECT_EQ(quarvel::rom_kind(GetParam().rom), GetParam().kind);
    EXPECT_EQ(facts_of(GetParam().rom).kind, GetParam().kind);
}

// The last argument supplies the test names. GoogleTest requires them to be unique within the
// suite and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Images, RomKindOf, testing::ValuesIn(kind_cases()),
                         test_support::CaseName());

// The text in missing is compared word for word, and an empty one means that the top lacks
// nothing.
struct TopCase {
    std::string name;
    RomImage rom;
    std::string missing;
};
void PrintTo(const TopCase& c, std::ostream* out) {
    *out << c.name;
}

// The four cases are the combinations of jump and date, present or not. The messages give machine
// addresses while the tests write window offsets: the window lies at F0000h, so FFF0h in it is
// FFFF0h in the message.
std::vector<TopCase> top_cases() {
    RomImage trap = system_window();
    // Replaces the first byte of the jump and leaves the date whole, so the message must not
    // mention the date.
    trap[0xFFF0] = 0xCC;
    RomImage blank;
    blank.fill(0xFF);
    return {
        {"SystemBios", system_window(), ""},
        {"DateButNoResetJump", trap, "no reset jump at FFFF0h"},
        {"ResetJumpButNoDate", system_window("BIOS 1.0"), "no BIOS date at FFFF5h"},
        {"Neither", blank, "no reset jump at FFFF0h and BIOS date at FFFF5h"},
    };
}

class RomTopMissing : public testing::TestWithParam<TopCase> {};

// The ibmps1es/F80000_* images have the date at FFFF5h but no reset jump: only the jump
// is said to be missing.
TEST_P(RomTopMissing, NamesOnlyWhatTheTopLacks) {
    EXPECT_EQ(quarvel::rom_top_missing(GetParam().rom), GetParam().missing);
    // Links the two functions: an image is of kind system exactly when nothing is reported missing
    // from its top. A change to what either one accepts has to be made in both.
    EXPECT_EQ(quarvel::rom_kind(GetParam().rom) == RomKind::system, GetParam().missing.empty());
}

INSTANTIATE_TEST_SUITE_P(Images, RomTopMissing, testing::ValuesIn(top_cases()),
                         test_support::CaseName());

// These names and notes are compared as exact strings, so a change of wording in the library has
// to be repeated here. A system BIOS has an empty note, as there is nothing to explain about it.
TEST(RomKindNote, SaysPlainlyWhatAnImageThatIsNoSystemBiosIs) {
    EXPECT_EQ(quarvel::rom_kind_name(RomKind::system), "system");
    EXPECT_EQ(quarvel::rom_kind_name(RomKind::half), "half");
    EXPECT_EQ(quarvel::rom_kind_name(RomKind::other), "other");
    EXPECT_EQ(quarvel::rom_kind_note(RomKind::system), "");
    EXPECT_EQ(quarvel::rom_kind_note(RomKind::half),
              "one half of an interleaved pair: give both halves with --interleave");
    EXPECT_EQ(quarvel::rom_kind_note(RomKind::other), "not a system BIOS image");
}

// --- Maker, version and identification line of made-up images ----------------------

struct Placed {
    // An offset from the start of the window and not a machine address; 16 bits reach the whole 64
    // KB.
    std::uint16_t offset;
    // A std::string and not a C string, because several texts have zero bytes inside them.
    std::string bytes;
};

// One made-up image, given as the texts to lay over system_window() and the facts to be read back.
// An empty expected string is checked like the others: it says that the fact must not be found.
struct TextCase {
    std::string name;
    std::vector<Placed> texts;
    // The expected name may be shorter than the notice. "Micoms System Ltd." is given as "Micoms
    // System", and "American Megatrends Inc." as "AMI".
    std::string maker;
    // The version may be put together from texts that lie apart. "PhoenixBIOS" at C199h and "1.03
    // Rev. 1.09.842" at C1A7h must give "PhoenixBIOS 1.03  Rev. 1.09.842", with one space between
    // the parts and the inner spaces kept.
    std::string version;
    std::string id_string;
    // Written as month/day/year whatever the form in the image: the 060692 inside the AMI line
    // becomes 06/06/92. It stays empty where no identification line is expected.
    std::string id_date;
};
void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

// The cases fall into groups: usual sign-ons of several makers, numbers that look like a version
// but belong to something else, versions spelt in unusual ways, and accented letters. The second
// group expects an empty version, so loosening a search pattern to satisfy one group can break
// another.
std::vector<TextCase> text_cases() {
    // Builds an option ROM: the signature 55h AAh, the length 4 in units of 512 bytes, then zeros
    // up to a header of 16 bytes. Placed at 8000h it spans 2048 bytes, to 87FFh, and its text
    // starts at 8010h, inside that span. Its maker and "Rev. 2.4" must therefore be left out of
    // the facts.
    std::string option_rom = std::string("\x55\xAA\x04", 3) + std::string(13, '\0') +
                             "(C) Copyright Western Digital Corp. 1987 Super Bios Rev. 2.4";
    // Texts with zero bytes are built with an explicit length, since a plain literal would stop at
    // the first zero. Some literals are split after a hex escape because such an escape takes in
    // all hex digits that follow: "\xCF" joined directly to "ALALS" would swallow the A. A new
    // case with such bytes needs the same care.
    return {
        {"AwardSignOnAndPartNumberLine",
         {{0xE000, "Award SoftwareIBM COMPATIBLE 486 BIOS COPYRIGHT Award Software Inc."},
          {0xE061, "Award Modular BIOS v4.51PG"},
          {0xEC71, "07/21/94-OPTI-802G-2C4UKJ11-00"}},
         "Award",
         "Award Modular BIOS v4.51PG",
         "07/21/94-OPTI-802G-2C4UKJ11-00",
         "07/21/94"},
        {"AmiBiosIdLine",
         {{0x8078, std::string("40-0101-001107-00001111-060692-OPWB4SXB\0\x00"
                               "23L",
                               42)},
          {0xE0CA, "(C)1985-1992,American Megatrends Inc.,All Rights Reserved"}},
         "AMI",
         "",
         "40-0101-001107-00001111-060692-OPWB4SXB",
         "06/06/92"},
        {"AmiCompressedCore", {{0xCFEA, "AMIBIOSC0627"}}, "AMI", "AMIBIOS 6.27", "", ""},
        {"AcerBiosIdAndTheNumberAfterItsSignOn",
         {{0x4630, "Copyright (C) Acer Incorporated 1990-1997. All Rights Reserved."},
          {0xCE86, "ACR35E00-I07-980217-R01-D1          Service BIOS 1 "},
          {0xCECB, std::string("ACR35\0    P54C 200 V2.1 02/17/98", 32)}},
         "Acer",
         "V2.1",
         "ACR35E00-I07-980217-R01-D1",
         "02/17/98"},
        {"NameAndNumberInTwoTexts",
         {{0xC199, "PhoenixBIOS"},
          {0xC1A7, "1.03  Rev. 1.09.842"},
          {0xE006, "Copyright 1985-1991  Phoenix Technologies Ltd."}},
         "Phoenix",
         "PhoenixBIOS 1.03  Rev. 1.09.842",
         "",
         ""},
        {"HolderOnTheNextLine",
         {{0xC000, "!BIOS ROM version 01.02.00"},
          {0xC034, "Copyright (C) 1984,1985,1986\r\nPhoenix Software Associates Ltd."}},
         "Phoenix",
         "BIOS ROM version 01.02.00",
         "",
         ""},
        {"TheImitatedMachineIsNotTheMaker",
         {{0xE000, "IS  NOT COPR. IBM 1984 BIOS VERSION 3.753.750"},
          {0xE063, "Copyright (C) 1988-1991 Tandon Corporation, All Rights Reserved"},
          {0xE100, "IBM COMPATIBLE.  IBM is a trademark of International Business Machines"}},
         "Tandon",
         "BIOS VERSION 3.753.750",
         "",
         ""},
        {"AnOptionRomsTextsAreNotTheBiosOwn",
         {{0x8000, option_rom}, {0xE000, "5700051 COPR. IBM 1981"}},
         "IBM",
         "",
         "",
         ""},
        {"TheRomBasicsBannerIsNotTheBiosOwn",
         {{0xAC9B, "The IBM Personal Computer Basic"},
          {0xACBC, "Version C1.10 Copyright IBM Corp 1981"},
          {0xE000, "Turbo XT BIOS v3.1 - 10/28/2017"}},
         "",
         "Turbo XT BIOS v3.1 - 10/28/2017",
         "",
         ""},
        {"ABiosMakerBeforeTheMachineMaker",
         {{0x0000,
           "AMIBIOS(C)AMI11/11/1992 Date:-11/11/92 (C)1985-1992,AMIAmerican "
           "Megatrends Inc.,(C)1993, Intel Corporation"},
          {0x9310, "BIOS Version 1.00.10.AQ0"}},
         "AMI",
         "BIOS Version 1.00.10.AQ0",
         "",
         ""},
        {"StrayBytesBeforeTheSignOn",
         {{0xC3D0, std::string("\x87LPhoenixBIOS Version 4.05.HX\r\n", 31)},
          {0xC400, "Copyright 1985-1996 Phoenix Technologies Ltd."}},
         "Phoenix",
         "PhoenixBIOS Version 4.05.HX",
         "",
         ""},
        {"ACompatibilityNoticeNamesNoSignOn",
         {{0xE010, "IBM COMPATIBLE 286 BIOS"},
          {0xE040, "Copyright (C) 1991 Example Corp"},
          {0xE080, "Rev 1.00"}},
         "Example",
         "Rev 1.00",
         "",
         ""},
        {"AHolderNamedByTheNoticeAlone",
         {{0xE000, "(C) Micoms System Ltd. 1985 "}, {0xE046, "Version 4.1"}},
         "Micoms System",
         "Version 4.1",
         "",
         ""},
        {"NothingSaid", {}, "", "", "", ""},
        // Versions that are not the BIOS's: a standard's, a size in a message, a program's
        // (also on the line after the program's name), and a run of code.
        {"AStandardsVersion",
         {{0xE000, "(c) 2001-2021 Example Labs"},
          {0x3D19, "SMBIOS 3.0"},
          {0x3E00, "BIOS SMBIOS Version 2.8"}},
         "Example Labs",
         "",
         "",
         ""},
        {"ASizeInAMessage",
         {{0xE0CA, "(C)1985-1992,American Megatrends Inc.,All Rights Reserved"},
          {0x9000, "Floppy Disk Drive  is 1.44MB"}},
         "AMI",
         "",
         "",
         ""},
        {"AProgramsVersionOnTheLineAfterItsName",
         {{0xE0CA, "(C)1985-1992,American Megatrends Inc.,All Rights Reserved"},
          {0x2000, "AMI BIOS SETUP UTILITIES\r\nVersion 2.10"},
          {0x2100, "AMIBIOS - SIS Power Manager Ver. 2.0B"},
          {0x2200, "EXTENDED CMOS SETUP PROGRAM Ver - 1.53"}},
         "AMI",
         "",
         "",
         ""},
        {"AnotherMakersResidentDiagnosticsAreAProgram",
         {{0xF854, "AMIBIOS (C)1985-1992 American Megatrends Inc.,6145F,Northbelt Parkway"},
          {0xCF80, "Resident Diagnostics Ver. 1.13,"}},
         "AMI",
         "",
         "",
         ""},
        {"CodeAfterAnIretIsNoVersion",
         {{0xE000, "5700051 COPR. IBM 1981"},
          {0x3794, std::string("\xCF"
                               "ALALS-1.1P\x8B\xC3",
                               13)}},
         "IBM",
         "",
         "",
         ""},
        // Versions that the image carries in words of its own.
        {"TheMakersNameAndNumberBelowTheResetJump",
         {{0xE000, "0003277 NCR COPR. 1984"}, {0xFFEA, "NCR2.3"}},
         "NCR",
         "NCR2.3",
         "",
         ""},
        {"TheMakersNameNumberAndTheWordBios",
         {{0xCC00, "(c) 2001-2021  The Bochs Project"}, {0xD975, "Bochs 2.7 BIOS - build: %s"}},
         "Bochs",
         "Bochs 2.7 BIOS",
         "",
         ""},
        {"TheSecondLineOfTheSignOn",
         {{0x0100, "ROM BIOS (C)1990 American Megatrends Inc.,          "},
          {0x0138, "ARCHE TECHNOLOGIES INC   VER 1.1          "}},
         "AMI",
         "ARCHE TECHNOLOGIES INC   VER 1.1",
         "",
         ""},
        {"TheBoardsLineOfTheSignOnWithAQuoteThatClosesNone",
         {{0x80F0,
           "                AMIBIOS (C)1993 American Megatrends Inc.," + std::string(38, ' ')},
          {0x8150, "PANDA386V V1.3 2/22/94'           "}},
         "AMI",
         "PANDA386V V1.3 2/22/94",
         "",
         ""},
        {"OlivettisResidentDiagnosticsAreItsBios",
         {{0xC040, "COPYRIGHT (C)   OLIVETTI 1984   "},
          {0xD9C0, "Resident Diagnostics\r\n"},
          {0xD9D6, "Rev 1.44"}},
         "Olivetti",
         "Rev 1.44",
         "",
         ""},
        {"ANameAndItsNumberPastAllRightsReserved",
         {{0xBCF3, "PhoenixBIOS(TM) "},
          {0xBD19, "Copyright (C) 1992 Micro Firmware Incorporated\r\nAll Rights Reserved\r\n"},
          {0xBD8E, "A286 Version 1.01\r"},
          {0xE020, "Copyright (C) 1985-1992 Phoenix Technologies Ltd."}},
         "Phoenix",
         "PhoenixBIOS(TM) A286 Version 1.01",
         "",
         ""},
        {"ASignOnThatPrintsItsNumberFromElsewhere",
         {{0x8000, "3.13  \r\n"},
          {0x8015, "(C)1987 Philips Electronics"},
          {0x8876, "\rPhilips ROM BIOS Version "}},
         "Philips",
         "Philips ROM BIOS Version 3.13",
         "",
         ""},
        {"AFormatsPlaceForTheVersion",
         {{0x3C6C, "0.1         "},
          {0x5ABC, "SeaBIOS (version %s)"},
          {0x5F88, "1.16.2-debian-1.16.2-1"}},
         "SeaBIOS",
         "SeaBIOS 1.16.2-debian-1.16.2-1",
         "",
         ""},
        {"TheMachineAndItsNumberInBrackets",
         {{0xC000, "Copyright (c) 1988 Amstrad plc"},
          {0xDDC8, "Amstrad PC3086 "},
          {0xDDD8, "K (V1.2)  "}},
         "Amstrad",
         "Amstrad PC3086 V1.2",
         "",
         ""},
        {"TheNumberAfterAcersBiosId",
         {{0x4630, "Copyright (C) Acer Incorporated 1990-1997. All Rights Reserved."},
          {0xC86A, "ACR29E00-I08-970610-R01-E5         "},
          {0xC89F, "ACR29"},
          {0xC8A5, "    P6   200V2.1 06/10/97"}},
         "Acer",
         "V2.1",
         "ACR29E00-I08-970610-R01-E5",
         "06/10/97"},
        {"AVersionBeforeTheNoticeOfItsBios",
         {{0x83B2, " Version 7.71 (C) ADD-X 98"}},
         "ADD-X",
         "Version 7.71",
         "",
         ""},
        {"TheHoldersInitialsAndNumber",
         {{0x8000,
           "(c) COPYRIGHT 1987,1988 WELLS AMERICAN CORP. ALL RIGHTS RESERVED WAC 3.031 "
           "03/10/88 T6(c) COPYRIGHT 1984,1987 Award Software Inc."}},
         "Award",
         "WAC 3.031",
         "",
         ""},
        {"AVersionGluedToTheWordBios",
         {{0x17B2, "ERSO PC-400$xxxxxxx x.xx COPYRIGHT 1986$DATE : 05/20/1986$"},
          {0xEABB, "FERSO PC-400 BIOSVERSION 3.32P (C)COPYRIGHT  1986ALL RIGHTS RESERVED."}},
         "ERSO",
         "ERSO PC-400 BIOSVERSION 3.32P",
         "",
         ""},
        {"TheRevisionTheSetupShows",
         {{0x450D, "   AMIBIOS System Configuration (C) 1985-1992, American Megatrends Inc.,"},
          {0x4673, std::string(" AMIBIOS Revision   : \0AA.05.00       ", 38)}},
         "AMI",
         "AMIBIOS Revision AA.05.00",
         "",
         ""},
        // Accented letters of code page 437 stay in the names and texts they spell.
        {"AccentedLettersInTheirWords",
         {{0xE000, "Copyright (C) 1990 Soci\x82t\x82 G\x82n\x82rale"},
          {0xE040, "M\x81ller BIOS Version 2.1 f\x81r K\x99HLMANN"},
          {0xE080, "40-0101-001107-00001111-060692-M\x9ANCHEN"}},
         "Soci\x82t\x82 G\x82n\x82rale",
         "M\x81ller BIOS Version 2.1 f\x81r K\x99HLMANN",
         "40-0101-001107-00001111-060692-M\x9ANCHEN",
         "06/06/92"},
        {"AccentedBytesOfCodeAreNoLetters",
         {{0xE05C, std::string("\xA0\x1B"
                               "b\xA0"
                               "eCGBIOS Version 3.01B",
                               26)},
          {0xE100, "Copyright Award Software Inc."}},
         "Award",
         "CGBIOS Version 3.01B",
         "",
         ""},
    };
}

class RomFactsTexts : public testing::TestWithParam<TextCase> {};

// Lays the texts of the case over a fresh system window and compares what is read back. The
// window's own bytes give no maker or version, so what is found comes from the case.
TEST_P(RomFactsTexts, NameTheMakerVersionAndIdLine) {
    RomImage rom = system_window();
    for (const Placed& text : GetParam().texts) {
        // The texts must fit in the window and stay clear of the top from FFF0h on. "NCR2.3" at
        // FFEAh is the tightest: its six bytes end at FFEFh, just below the reset jump.
        put_bytes(rom, text.offset, text.bytes);
    }
    quarvel::RomFacts facts = facts_of(rom);
    EXPECT_EQ(facts.maker, GetParam().maker);
    EXPECT_EQ(facts.version.text, GetParam().version);
    EXPECT_EQ(facts.id_string.text, GetParam().id_string);
    EXPECT_EQ(facts.id_date, GetParam().id_date);
    for (const Placed& text : GetParam().texts) {
        // The offset is checked where a placed text begins with the whole version, as with "Award
        // Modular BIOS v4.51PG", which must be reported at E061h. Versions inside a text or joined
        // from two are passed over here. The test for an empty version is needed because find
        // would place an empty string at 0 in every text.
        if (!facts.version.text.empty() && text.bytes.find(facts.version.text) == 0) {
            EXPECT_EQ(facts.version.offset, text.offset);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Images, RomFactsTexts, testing::ValuesIn(text_cases()),
                         test_support::CaseName());

// The date at FFF5h lies at the highest offset of those used here, yet it must lead the list; the
// others follow in the order of their offsets.
TEST(RomFactsDates, TheDateAtTheTopComesFirstAndEachDateOnce) {
    RomImage rom = system_window("07/15/95");
    // The first date is good. 13/45/99 has no such month or day, and 123/12/945 contains 23/12/94
    // but with further digits on both sides, so neither may appear in the list.
    put_bytes(rom, 0x1000, "04/23/90 and 13/45/99 and 123/12/945");
    // Repeats a date found at 1000h, so it must not add a second entry.
    put_bytes(rom, 0x2000, "Award Software Inc. - 04/23/90");
    // The first date repeats the one at the top. 6/30/1994 has a month of one digit and is not
    // expected in the list, while 12/01/1996 is, shortened to 12/01/96.
    put_bytes(rom, 0x3000, "07/15/95-i430VX-2A59GF2BC-00 built 6/30/1994 and 12/01/1996");
    quarvel::RomFacts facts = facts_of(rom);
    // The vectors are compared whole, so a change in order, a repeated date or an extra one makes
    // the test fail.
    EXPECT_EQ(facts.dates, (std::vector<std::string>{"07/15/95", "04/23/90", "12/01/96"}));
}

// A year of four digits gives its last two (11/11/1992 is 11/11/92, not 11/11/19); a year
// of three or five digits, or of another century, is no date; the example of a help text
// is no date the image carries.
TEST(RomFactsDates, FourDigitYearsAreReadAsTwoAndExamplesAreNoDates) {
    RomImage rom = system_window("11/11/92");
    // The first date follows a letter directly and still counts, but shortened to 11/11/92 it
    // equals the one at the top. So the duplicate check has to work on the shortened form; what
    // this text adds is 08/20/92.
    put_bytes(rom, 0x0000, "AMIBIOS(C)AMI11/11/1992 Date:-08/20/1992");
    put_bytes(rom, 0x0100, "Turbo XT BIOS v3.1 - 10/28/2017");
    // The three years are of three digits, of five digits and of the 1800s. Cutting 19934 down to
    // two digits would wrongly yield a date, so the length of the digit run has to be looked at
    // first.
    put_bytes(rom, 0x0200, "06/01/199 and 07/01/19934 and 08/01/1893");
    // This date is well formed and is refused only for the word before it; the next text does the
    // same with "e.g.".
    put_bytes(rom, 0x07E6, "Example: 05/15/1989$                        Time Help");
    put_bytes(rom, 0x0900, "Enter the date, e.g. 06/16/93");
    // The dotted number is no date, and the dollar sign right after the second one does not spoil
    // it.
    put_bytes(rom, 0x1D65, "01.10.xx   02/12/92$");
    quarvel::RomFacts facts = facts_of(rom);
    EXPECT_EQ(facts.dates,
              (std::vector<std::string>{"11/11/92", "08/20/92", "10/28/17", "02/12/92"}));
}

TEST(RomFactsSize, SizeChecksumAndModelAreTheImagesOwn) {
    RomImage rom = system_window();
    // The size is twice the window's 65536 bytes and the checksum is an arbitrary value, so the
    // test fails if either is worked out from the window instead of being taken from the
    // arguments.
    quarvel::RomFacts facts = quarvel::read_rom_facts(rom, 131072, 0x5A);
    EXPECT_EQ(facts.size, 131072u);
    EXPECT_EQ(facts.checksum, 0x5A);
    // The model is the byte at FFFEh, FCh in this window, as two capital hex digits without a
    // prefix.
    EXPECT_EQ(facts.model, "FC");
}

// --- Real images -----------------------------------------------------------------------

struct RealCase {
    std::string name;
    std::string even;  // below ../shared: an image, or of a pair its even half
    std::string odd;   // of a pair, its odd half
    RomKind kind;
    std::string maker;
    // Empty means that no version may be found, as for the IBM images; the same holds for the
    // maker and the identification line.
    std::string version;
    std::string id_string;
    // Unlike the fields above, an empty value here means that the dates are not checked.
    std::string first_date;
};
void PrintTo(const RealCase& c, std::ostream* out) {
    *out << c.name;
}

// EvenHalfAlone and InterleavedPair share one file: by itself it must be a half with no maker, and
// with its partner a system BIOS by IBM dated 01/10/84. Paths starting with a slash belong to
// installed packages, the others to the shared collection.
std::vector<RealCase> real_cases() {
    return {
        {"Award", "roms/403tg/403TG.BIN", "", RomKind::system, "Award", "Award Modular BIOS v4.50G",
         "07/21/94-OPTI-802G-2C4UKJ11-00", "07/21/94"},
        {"AmiHiFlex", "roms/ami495/opt495sx.ami", "", RomKind::system, "AMI",
         "OPTI-495SX (471WB) BIOS VER 1.0", "40-0101-001107-00001111-060692-OPWB4SXB", "06/06/92"},
        {"AmiCompressed", "roms/ms5169/A569MS20.ROM", "", RomKind::system, "AMI", "AMIBIOS 6.26",
         "", "07/15/95"},
        {"IntelAmi", "roms/batman/1008AF1_.BIO", "", RomKind::system, "AMI",
         "BIOS Version 1.00.08.AF1", "51-0100-009999-01111101-111192-PCI82430", "04/05/94"},
        {"Phoenix", "roms/d842/d842_apr98.bin", "", RomKind::system, "Phoenix",
         "PhoenixBIOS Version 4.04 Rev. 1.06.842", "", "04/19/90"},
        {"PhoenixPlus", "roms/dells333sl/DELL386.BIN", "", RomKind::system, "Phoenix",
         "Phoenix 80386 ROM BIOS PLUS Version 1.10 J01", "", ""},
        {"MrBios", "roms/325ax/mrbios.BIN", "", RomKind::system, "MR BIOS", "MR BIOS (r)  V1.41",
         "", "11/24/92"},
        {"Quadtel", "roms/drsm35286/syab04-665821fb81363428830424.bin", "", RomKind::system,
         "Quadtel", "Quadtel SCAT/711 286 BIOS Version 3.05.01", "", ""},
        {"Ibm", "roms/ibmxt/BIOS_5160_08NOV82_U18_1501512.BIN", "", RomKind::system, "IBM", "", "",
         "11/08/82"},
        {"Compaq", "roms/deskpro/Compaq - BIOS - Revision J - 106265-002.bin", "", RomKind::system,
         "Compaq", "", "", ""},
        {"Olivetti", "roms/m290/m290_pep3_1.25.bin", "", RomKind::system, "Olivetti",
         "Version 1.25", "", ""},
        {"ChipsAndTechnologies", "roms/gw286ct/2ctc001.bin", "", RomKind::system, "C&T",
         "CHIPS SCAT BIOS Version 1.5.0 (GW-286CT GEAR)", "", ""},
        {"Acer", "roms/acera1g/4alo001.bin", "", RomKind::system, "Acer", "BIOS V2.0",
         "ACR6BE00-M00-940720-R01-E0", ""},
        {"GLaBIOS", "roms/glabios/GLABIOS_0.4.0_8X.ROM", "", RomKind::system, "GLaBIOS",
         "Ver: 0.4.0-8X", "", ""},
        {"NameSpeltInCodePage437", "roms/v20xt/peterv203.75.bin", "", RomKind::system,
         "Peter K\x94hlmann", "V20-BIOS Version 3.75 c't", "", ""},
        {"SeaBios", "/usr/share/seabios/bios.bin", "", RomKind::system, "SeaBIOS",
         "SeaBIOS 1.16.2-debian-1.16.2-1", "", "06/23/99"},
        {"Bochs", "/usr/share/bochs/BIOS-bochs-latest", "", RomKind::system, "Bochs",
         "Bochs 2.7 BIOS", "", "08/01/21"},
        {"PhoenixNameAndNumberApart",
         "rom-pairs/ibmatpx/BIOS ROM - PhoenixBIOS A286 - Version 1.01 - Even.bin",
         "rom-pairs/ibmatpx/BIOS ROM - PhoenixBIOS A286 - Version 1.01 - Odd.bin", RomKind::system,
         "Phoenix", "PhoenixBIOS(TM) A286 Version 1.01", "", ""},
        {"OlivettiM24", "rom-pairs/m24/olivetti_m24_bios_version_1.44_low_even.bin",
         "rom-pairs/m24/olivetti_m24_bios_version_1.44_high_odd.bin", RomKind::system, "Olivetti",
         "Rev 1.44", "", ""},
        {"OlivettiM19", "roms/m19/BIOS.BIN", "", RomKind::system, "Olivetti", "Rev 3.62", "", ""},
        {"Ncr", "roms/3302/f800-setup_ncr3.5-013190.bin", "", RomKind::system, "NCR", "NCR3.5", "",
         "01/31/90"},
        {"NcrPair", "rom-pairs/pc8/ncr_35117_u127_vers.4-2.bin",
         "rom-pairs/pc8/ncr_35116_u113_vers.4-2.bin", RomKind::system, "NCR", "NCR4.6", "", ""},
        {"AmiBoardLine", "roms/ama932j/ami.bin", "", RomKind::system, "AMI",
         "ARCHE TECHNOLOGIES INC   VER 1.1", "30-0100-ZZ1462-00101111-070791-HT18", ""},
        {"IbmCodeIsNoVersion", "roms/ibmps2_m30_286/27F4092.BIN", "", RomKind::system, "IBM", "",
         "", ""},
        {"NotASystemBios", "roms/ibmps1es/F80000_DE.BIN", "", RomKind::other, "IBM", "", "",
         "05/24/90"},
        {"EvenHalfAlone", "rom-pairs/ibmat/BIOS_5170_10JAN84_U27.BIN", "", RomKind::half, "", "",
         "", ""},
        {"InterleavedPair", "rom-pairs/ibmat/BIOS_5170_10JAN84_U27.BIN",
         "rom-pairs/ibmat/BIOS_5170_10JAN84_U47.BIN", RomKind::system, "IBM", "", "", "01/10/84"},
    };
}

class RomFactsOfRealImages : public testing::TestWithParam<RealCase> {};

// The images are not part of the tests, so a case whose image cannot be had is skipped with the
// reason instead of failing.
TEST_P(RomFactsOfRealImages, AreWhatTheImageSays) {
    const RealCase& c = GetParam();
    fs::path roms = test_support::shared_roms_dir();
    // Looks at the first character, so the even path of a case must not be empty, even when the
    // image is no pair.
    bool installed = c.even.front() == '/';  // an image of a Debian package
    if (installed && !fs::exists(c.even)) {
        GTEST_SKIP() << c.even << " is not installed (tools/install_deps.sh installs it)";
    }
    // An empty path stands for no collection. Installed images do not depend on it and go on to be
    // tested.
    if (!installed && roms.empty()) {
        GTEST_SKIP() << "no ROM image folder (../shared/roms beside the source tree, or "
                        "QUARVEL_ROMS_DIR): the real BIOS images are not tested";
    }
    // The table's paths begin with roms/ or rom-pairs/, so they are resolved from the folder above
    // roms. For an installed image the root is a mere placeholder: joining an absolute path to it
    // gives that absolute path.
    fs::path shared = installed ? fs::path("/") : roms.parent_path();
    // An empty odd path selects the loader for a single image; otherwise the two halves are passed
    // with the even one first.
    auto rom = c.odd.empty()
                   ? host::load_rom_image((shared / c.even).string())
                   : host::load_rom_pair((shared / c.even).string(), (shared / c.odd).string());
    // This check has to come before the value is read. A failed load of whatever cause ends up as
    // a skip carrying the loader's message, so a mistyped path in the table shows as a skipped
    // case and not as a failure.
    if (!rom) {
        GTEST_SKIP() << rom.error().message;
    }
    const host::RomWindow& window = rom.value();
    // Size and checksum come from the loader, which saw the image itself; the window's own length
    // would not tell an image of another size.
    quarvel::RomFacts facts =
        quarvel::read_rom_facts(window.bytes, window.image_bytes, window.image_sum);
    EXPECT_EQ(facts.kind, c.kind);
    EXPECT_EQ(facts.maker, c.maker);
    EXPECT_EQ(facts.version.text, c.version);
    EXPECT_EQ(facts.id_string.text, c.id_string);
    if (!c.first_date.empty()) {
        // An ASSERT and not an EXPECT, because the test must stop here: front() on an empty vector
        // is undefined.
        ASSERT_FALSE(facts.dates.empty());
        EXPECT_EQ(facts.dates.front(), c.first_date);
    }
    EXPECT_EQ(facts.size, window.image_bytes);
}

INSTANTIATE_TEST_SUITE_P(Collection, RomFactsOfRealImages, testing::ValuesIn(real_cases()),
                         test_support::CaseName());

// Serves the images whose complete list of dates is known, where RealCase gives no more than the
// first one.
struct RealDatesCase {
    std::string name;
    std::string image;  // below ../shared/roms
    std::vector<std::string> dates;
};
void PrintTo(const RealDatesCase& c, std::ostream* out) {
    *out << c.name;
}

// The expected dates are in the order the facts give them, the one at the top first, and with
// years of two digits even where the image writes four.
std::vector<RealDatesCase> real_dates_cases() {
    return {
        // "Date: 08/20/1992", and "Example: 05/15/1989" in the help of its setup.
        {"FourDigitYearsAndAnExample",
         "sensation1/P1033PCD_01.10.01_11-11-92_E687_Sensation_1_BIOS.bin",
         {"11/11/92", "08/20/92", "02/12/92"}},
        {"AMachineDateOfFourDigits", "alfredo/1010AQ0_.BIO", {"05/03/94", "11/11/92"}},
        {"TheSignOnsDateIsTheOneAtTheTop", "openxt/pcxt31.bin", {"10/28/17"}},
    };
}

class RomFactsDatesOfRealImages : public testing::TestWithParam<RealDatesCase> {};

TEST_P(RomFactsDatesOfRealImages, AreTheDatesTheImageCarries) {
    fs::path roms = test_support::shared_roms_dir();
    if (roms.empty()) {
        GTEST_SKIP() << "no ROM image folder (../shared/roms beside the source tree, or "
                        "QUARVEL_ROMS_DIR): the real BIOS images are not tested";
    }
    // These paths start at the roms folder itself, not at the folder above it as in real_cases(),
    // so an entry moved from one table to the other needs its roms/ prefix changed.
    auto rom = host::load_rom_image((roms / GetParam().image).string());
    if (!rom) {
        GTEST_SKIP() << rom.error().message;
    }
    const host::RomWindow& window = rom.value();
    // Compares the complete list, so a date wrongly taken from a help text or listed twice fails
    // the case as surely as a lost one.
    EXPECT_EQ(quarvel::read_rom_facts(window.bytes, window.image_bytes, window.image_sum).dates,
              GetParam().dates);
}

INSTANTIATE_TEST_SUITE_P(Collection, RomFactsDatesOfRealImages,
                         testing::ValuesIn(real_dates_cases()), test_support::CaseName());

}  // namespace
