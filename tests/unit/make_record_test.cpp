#include "quarvel/make_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "host/rom_window.h"
#include "korvath/tree_data.h"
#include "quarvel/cli.h"
#include "quarvel/maker_names.h"
#include "quarvel/rom_facts.h"
#include "quarvel/scoring.h"
#include "quarvel/text_rule.h"
#include "records/signature_db.h"
#include "support/rom_corpus.h"
#include "support/rom_fixture.h"

namespace {

using quarvel::RomImage;
using test_support::put_bytes;
using test_support::rom_filled;
using std::literals::string_view_literals::operator""sv;

// A small AT BIOS: the texts a real one carries, with code bytes around them.
RomImage sample_rom() {
    RomImage rom = rom_filled(0x90);
    put_bytes(rom, 0xE000, "1501476 COPR. 1985");
    put_bytes(rom, 0xE020, "\x01\x02IBM COMPATIBLE 286 BIOS COPYRIGHT (C) 1986 Quarvel Soft\x03");
    put_bytes(rom, 0xE080, "\x05Quarvel AT BIOS Version 2.10\x06");
    put_bytes(rom, 0xE0C0,
              "\x07"
              "qwertyuiop[]\x07"
              "1234567890-=\x07");
    put_bytes(rom, 0xFFF0,
              "\xEA\x5B\xE0\x00\xF0"
              "01/10/86\x00\xFC\x00"sv);
    return rom;
}

TEST(FindSignatureTexts, FindsEachTextByItsShapeAtItsAddress) {
    RomImage rom = sample_rom();
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0xE000);
    EXPECT_EQ(found.date.offset, 0xFFF5);
    EXPECT_EQ(found.date.text, "01/10/86");
    EXPECT_EQ(found.part_number.offset, 0xE000);
    EXPECT_EQ(found.part_number.text, "1501476");
    // The whole notice that names its holder, not the bare one beside the part number.
    EXPECT_EQ(found.copyright.offset, 0xE03A);
    EXPECT_EQ(found.copyright.text, "COPYRIGHT (C) 1986 Quarvel Soft");
    EXPECT_EQ(found.compatibility.offset, 0xE022);
    EXPECT_EQ(found.compatibility.text, "IBM COMPATIBLE 286 BIOS");
    // The number with up to two words of name before it: a part of the facts' version.
    EXPECT_EQ(found.oem_revision.offset, 0xE089);
    EXPECT_EQ(found.oem_revision.text, "AT BIOS Version 2.10");
    EXPECT_EQ(found.maker, "Quarvel Soft");
    quarvel::RomFacts facts = quarvel::read_rom_facts(rom, 0, std::nullopt);
    EXPECT_EQ(quarvel::bios_id_of(found, facts), "Quarvel AT BIOS Version 2.10");
}

TEST(FindSignatureTexts, NeverTakesAQuoteOrABackslash) {
    RomImage rom = sample_rom();
    put_bytes(rom, 0xE100, "Copyright \"Quoted\" 1990 Back\\slash Software Version 1.0");
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0xE000);
    for (const quarvel::RomText* text : {&found.date, &found.part_number, &found.compatibility,
                                         &found.copyright, &found.oem_revision}) {
        EXPECT_EQ(text->text.find_first_of("\"\\"), std::string::npos) << text->text;
    }
}

TEST(FindSignatureTexts, TakesNoTableAndNoRunOfCodeForAText) {
    RomImage rom = rom_filled(0x90);
    put_bytes(rom, 0xE000,
              "\x01"
              "789-456+1230.\x01"
              "!@#$%^&*()_+\x01"
              "0987654321\x01");
    put_bytes(rom, 0xE040,
              "\x01"
              "QWERTYUIOP{}\x01"
              "ASDFGHJKL:~\x01"
              "0123456789ABCDEF\x01");
    put_bytes(rom, 0xE080,
              "\x01"
              "Q$7{kR2)w9\x01");  // what code bytes leave
    put_bytes(rom, 0xF0A4, "\x38\x28\x2D\x0A");
    put_bytes(rom, 0xF0EB, "@((PP((PP,(-)*.");  // the video parameter table every BIOS has
    put_bytes(rom, 0xFFF5, "01/10/86");
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0xE000);
    for (const quarvel::RomText* text :
         {&found.part_number, &found.compatibility, &found.copyright, &found.oem_revision}) {
        EXPECT_EQ(text->text, "");
    }
}

// Texts that other BIOSes carry alike are no texts of this one: IBM's ROM BASIC, and the
// tables that IBM-compatible BIOSes keep at fixed places (here the 8x8 font, where a BIOS
// that keeps no font has texts of its own).
TEST(FindSignatureTexts, TakesNoTextOfARomBasic) {
    RomImage rom = sample_rom();
    put_bytes(rom, 0x6000, "\x01The IBM Personal Computer Basic\x01");
    put_bytes(rom, 0x6040, "\x01Version C1.10 Copyright IBM Corp 1981\x01");
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0x6000);
    EXPECT_EQ(found.copyright.text, "COPYRIGHT (C) 1986 Quarvel Soft");
    EXPECT_EQ(found.oem_revision.text, "AT BIOS Version 2.10");
}

TEST(FindSignatureTexts, AFixedTablesPlaceHoldsTextsWhereTheTableIsNot) {
    RomImage rom = rom_filled(0x90);
    put_bytes(rom, 0xFA80, "\x01(C)1985-1992 American Megatrends Inc.\x01");
    put_bytes(rom, 0xFFF5, "01/10/86");
    EXPECT_EQ(quarvel::find_signature_texts(rom, 0xE000).copyright.text,
              "(C)1985-1992 American Megatrends Inc.");
    put_bytes(rom, 0xFA6E, "\0\0\0\0\0\0\0\0\x7E\x81\xA5\x81"sv);  // the font's blank and face
    EXPECT_EQ(quarvel::find_signature_texts(rom, 0xE000).copyright.text, "");
}

// A notice of another maker that a BIOS carries for compatibility is not its copyright.
TEST(FindSignatureTexts, TheCopyrightIsTheOwnMakersNotice) {
    RomImage rom = rom_filled(0x90);
    put_bytes(rom, 0xE000, "\x01(C)1985-1992,American Megatrends Inc.\x01");
    put_bytes(rom, 0xE040, "\x01(C) Copyright Phoenix Technologies Ltd. 1985-1992, all rights\x01");
    put_bytes(rom, 0xE100, "\x01AMIBIOS (C)1992 American Megatrends Inc.\x01");
    put_bytes(rom, 0xFFF5, "01/10/86");
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0xE000);
    EXPECT_EQ(found.maker, "AMI");
    EXPECT_EQ(found.copyright.text.find("Phoenix"), std::string::npos) << found.copyright.text;
}

// The maker a notice names is the one the facts name in the facts' own words, so that the
// notice of a maker the facts call "C&T" or "HP" is the BIOS's own.
struct OwnNoticeCase {
    std::string name;
    std::string notice;
    std::string maker;  // as the facts name it
};
void PrintTo(const OwnNoticeCase& c, std::ostream* out) {
    *out << c.name;
}
class OwnNotice : public testing::TestWithParam<OwnNoticeCase> {};
TEST_P(OwnNotice, IsTheNoticeOfTheMakerTheFactsName) {
    RomImage rom = rom_filled(0x90);
    put_bytes(rom, 0xE000, "\x01" + GetParam().notice + "\x01");
    put_bytes(rom, 0xFFF0,
              "\xEA\x5B\xE0\x00\xF0"
              "01/10/90\x00\xFC\x00"sv);
    quarvel::RomFacts facts = quarvel::read_rom_facts(rom, 0, std::nullopt);
    EXPECT_EQ(facts.maker, GetParam().maker);
    EXPECT_EQ(quarvel::maker_named_in(GetParam().notice), GetParam().maker);
    EXPECT_EQ(quarvel::find_signature_texts(rom, 0xE000, {}, facts).copyright.text,
              GetParam().notice);
}
INSTANTIATE_TEST_SUITE_P(
    Makers, OwnNotice,
    testing::Values(
        OwnNoticeCase{"ChipsAndTechnologies",
                      "(C)Copyright Chips & Technologies, Inc. 1990, All Rights Reserved", "C&T"},
        OwnNoticeCase{"HewlettPackard", "Copyright (C) 1992 Hewlett-Packard Company", "HP"},
        OwnNoticeCase{"SiliconValleyComputer",
                      "(C)Copyright Silicon Valley Computer 1990 thru 1992 All Rights Reserved",
                      "SVC"}),
    [](const testing::TestParamInfo<OwnNoticeCase>& case_info) { return case_info.param.name; });

// Another maker's notice in the image (a DOS in ROM, a module's) is not the BIOS's, and a
// notice is whole: with the name before a bare mark, not a fragment of it.
TEST(FindSignatureTexts, TheCopyrightIsNeitherAnotherMakersNorAFragment) {
    RomImage rom = rom_filled(0x90);
    put_bytes(rom, 0x2000, "\r\nCopyright 1981,82,83 Microsoft Corp.\r\n$");
    put_bytes(rom, 0xC000,
              "\x01"
              "Copyright (C) 1984,1985 Phoenix Software Associates Ltd.\x01");
    put_bytes(rom, 0xD000,
              "\x01"
              "COPYRIGHT (C)\x01");
    put_bytes(rom, 0xFFF0,
              "\xEA\x5B\xE0\x00\xF0"
              "01/10/87\x00\xFF\x00"sv);
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0);
    EXPECT_EQ(found.maker, "Phoenix");
    EXPECT_EQ(found.copyright.text, "Copyright (C) 1984,1985 Phoenix Software Associates Ltd.");

    RomImage ami = rom_filled(0x90);
    put_bytes(ami, 0xD000,
              "\x01"
              "AMIBIOS (C)1985-1991\r\n");
    put_bytes(ami, 0xFFF0,
              "\xEA\x5B\xE0\x00\xF0"
              "07/25/94\x00\xFC\x00"sv);
    EXPECT_EQ(quarvel::find_signature_texts(ami, 0).copyright.text, "AMIBIOS (C)1985-1991");
}

// The texts of an option ROM inside the image (a video BIOS) are that ROM's.
TEST(FindSignatureTexts, TakesNoTextOfAnOptionRom) {
    RomImage rom = sample_rom();
    put_bytes(rom, 0x0000, "\x55\xAA\x30\xE9"sv);
    put_bytes(rom, 0x0010,
              "\x01"
              "VGA Compatible BIOS (340-005-11) Copyright 1991 Quarvel VGA\x01");
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0);
    EXPECT_EQ(found.copyright.text, "COPYRIGHT (C) 1986 Quarvel Soft");
    EXPECT_EQ(found.compatibility.text, "IBM COMPATIBLE 286 BIOS");
    EXPECT_EQ(found.part_number.text, "1501476");
}

// The bios_id names the BIOS by the facts: their version, else their identification line,
// else the maker and the date; never a version the builder found that the facts do not
// hold (a setup program's), and the accented letters of a maker's name stay. A bare
// version number, which many boards share, gives way to the identification line.
TEST(BiosId, ComesFromTheFacts) {
    quarvel::FoundTexts found;
    found.date = {0xFFF5, "12/15/87"};
    found.oem_revision = {0xE000, "CMOS Setup Version 1.01"};
    quarvel::RomFacts facts;
    facts.maker = "AMI";
    EXPECT_EQ(quarvel::bios_id_of(found, facts), "AMI BIOS 12/15/87");
    facts.version = {0x8150, "BIOS Version 1.02"};
    EXPECT_EQ(quarvel::bios_id_of(found, facts), "AMI BIOS Version 1.02");
    facts.id_string = {0x8078, "40-0101-001107-00001111-060692-OPWB4SXB"};
    EXPECT_EQ(quarvel::bios_id_of(found, facts), "AMI 40-0101-001107-00001111-060692-OPWB4SXB");
    for (const char* bare : {"V2.1", "R2.30", "Version 1.02", "BIOS V2.0", "Rev. 1.1"}) {
        facts.version = {0x8150, bare};
        EXPECT_EQ(quarvel::bios_id_of(found, facts), "AMI 40-0101-001107-00001111-060692-OPWB4SXB")
            << bare;
    }
    facts.version = {0x8150, "BIOS Version 1.00.04.AF1P"};
    EXPECT_EQ(quarvel::bios_id_of(found, facts), "AMI BIOS Version 1.00.04.AF1P");
    facts.version = {0x8150, "OPTI-495SX (471WB) BIOS VER 1.0"};
    EXPECT_EQ(quarvel::bios_id_of(found, facts), "AMI OPTI-495SX (471WB) BIOS VER 1.0");
    facts.version = {0x8150, "AMIBIOS 6.26"};
    EXPECT_EQ(quarvel::bios_id_of(found, facts), "AMIBIOS 6.26");

    quarvel::RomFacts named;
    named.maker = "Peter K\x94hlmann";
    named.version = {0xE955, "V20-BIOS Version 3.75 c't"};
    found.maker = named.maker;
    EXPECT_EQ(quarvel::bios_id_of(found, named), "Peter K\x94hlmann V20-BIOS Version 3.75 c't");
    EXPECT_TRUE(quarvel::check_text_rule(quarvel::bios_id_of(found, named)));

    quarvel::RomFacts ibm;
    ibm.maker = "IBM";
    found.maker = "IBM";
    found.part_number = {0xE000, "5700051"};
    EXPECT_EQ(quarvel::bios_id_of(found, ibm), "IBM 5700051");
}

// An image alone: a field without a text of its shape stays empty. With images it must not
// identify, a message that tells them apart stands in (builds of one BIOS part where their
// messages move); while they are still alike, the compatibility text gives way to one.
TEST(FindSignatureTexts, MessagesStandInOnlyToTellImagesApart) {
    RomImage rom = rom_filled(0x90);
    put_bytes(rom, 0xE000, "\x01IBM COMPATIBLE 486 BIOS\x01");
    put_bytes(rom, 0xE040, "\x01(C)1992 Quarvel Software Inc.\x01");
    put_bytes(rom, 0xE080, "\x01Quarvel BIOS Version 1.10\x01");
    put_bytes(rom, 0x5000, "\x01Keyboard error or no keyboard present\x01");
    put_bytes(rom, 0x6000, "\x01Memory parity failure at\x01");
    put_bytes(rom, 0xFFF5, "01/10/86");
    RomImage sibling = rom;
    put_bytes(sibling, 0x6000, "\x90\x01Memory parity failure at\x01");

    quarvel::FoundTexts alone = quarvel::find_signature_texts(rom, 0);
    EXPECT_EQ(alone.part_number.text, "");
    EXPECT_EQ(alone.compatibility.text, "IBM COMPATIBLE 486 BIOS");

    quarvel::FoundTexts told = quarvel::find_signature_texts(rom, 0, std::span(&sibling, 1));
    EXPECT_EQ(told.part_number.text, "Memory parity failure at");
    EXPECT_EQ(told.part_number.offset, 0x6001);
    EXPECT_EQ(told.compatibility.text, "IBM COMPATIBLE 486 BIOS");

    // A part number of its own, and the sibling differs only in a message: the
    // compatibility text gives way.
    put_bytes(rom, 0xE0C0, "\x01QV-4000-A\x01");
    sibling = rom;
    put_bytes(sibling, 0x5000, "\x90\x01Keyboard error or no keyboard present\x01");
    quarvel::FoundTexts moved = quarvel::find_signature_texts(rom, 0, std::span(&sibling, 1));
    EXPECT_EQ(moved.part_number.text, "QV-4000-A");
    EXPECT_EQ(moved.compatibility.text, "Keyboard error or no keyboard present");
    EXPECT_EQ(moved.oem_revision.text, "Quarvel BIOS Version 1.10");
}

// The facts' version stands in for the revision where the builder finds no version text
// that is part of it ("AMSTRAD PC5086 - BIOS Version AM50V004", whose number has no shape
// of a version), at the place where it stands.
TEST(FindSignatureTexts, TheFactsVersionIsTheRevisionWhereNoneIsFound) {
    RomImage rom = rom_filled(0x90);
    put_bytes(rom, 0xE000,
              "\x01"
              "AMSTRAD PC5086 - BIOS Version AM50V004\r\n");
    put_bytes(rom, 0xFFF5, "04/23/91");
    quarvel::RomFacts facts = quarvel::read_rom_facts(rom, 0, std::nullopt);
    facts.version = {0xE001, "AMSTRAD PC5086 - BIOS Version AM50V004"};
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0xE000, {}, facts);
    EXPECT_EQ(found.oem_revision.text, "AMSTRAD PC5086 - BIOS Version AM50V004");
    EXPECT_EQ(found.oem_revision.offset, 0xE001);
    // Not where the facts put it together from two runs of bytes.
    facts.version = {0xE001, "AMSTRAD PC5086 - BIOS Version AM50V004 Rev 2"};
    EXPECT_EQ(quarvel::find_signature_texts(rom, 0xE000, {}, facts).oem_revision.text, "");
}

// A number with a dot and no "version" or "rev" before it is a revision right after a
// maker's capitals or the word BIOS, not in the printable bytes that code leaves nor a
// size or value in a message; a version of the BIOS's setup, diagnostics or power manager
// or of a standard is none of the BIOS's. (The image's facts here name no version, so that
// the builder's own reading is seen.)
struct RevisionCase {
    std::string name;
    std::string run;
    std::string revision;  // empty: the run is no revision
};
void PrintTo(const RevisionCase& c, std::ostream* out) {
    *out << c.name;
}
class RevisionShape : public testing::TestWithParam<RevisionCase> {};
TEST_P(RevisionShape, IsADottedNumberInWordsOrAfterAMakersCapitals) {
    RomImage rom = rom_filled(0x90);
    put_bytes(rom, 0xE000, "\x01" + GetParam().run + "\x01");
    put_bytes(rom, 0xFFF5, "01/10/86");
    quarvel::RomFacts facts = quarvel::read_rom_facts(rom, 0, std::nullopt);
    facts.version = {};
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0xE000, {}, facts);
    if (GetParam().revision.empty()) {
        EXPECT_EQ(found.oem_revision.text, "");
    } else {
        EXPECT_EQ(found.oem_revision.text, GetParam().revision);
    }
}
INSTANTIATE_TEST_SUITE_P(
    Runs, RevisionShape,
    testing::Values(
        RevisionCase{"AfterTheWordBiosInAMessage", "Quarvel PC BIOS 2.7 ready", "PC BIOS 2.7"},
        RevisionCase{"AfterAMakersCapitals", "NCR2.3", "NCR2.3"},
        RevisionCase{"AfterOtherCapitals", "GEW1.2", ""},
        RevisionCase{"SizeInAMessage", "Floppy Disk Drive  is 1.44MB", ""},
        RevisionCase{"ValueInAHelpText", "Default value : 30.0 and 0.25", ""},
        RevisionCase{"OptionList", "CLKI/2.5", ""},
        RevisionCase{"CodeAfterAnIret", "ALALS-1.1P", ""},
        RevisionCase{"SetupProgram", "CMOS Setup Version 1.01", ""},
        RevisionCase{"SetupProgramBeforeTheNumber", "EXTENDED CMOS SETUP PROGRAM Ver - 1.53", ""},
        RevisionCase{"Diagnostics", "Resident Diagnostics Ver. 1.13,", ""},
        RevisionCase{"PowerManager", "SIS Power Manager Ver. 2.0B", ""},
        RevisionCase{"Standard", "SMBIOS 3.0", ""},
        RevisionCase{"NotPastAClause", "Quadtel Corp. Version 3.07.", "Version 3.07."},
        RevisionCase{"NotPastPadding", "ARCHE TECHNOLOGIES INC   VER 1.1", "VER 1.1"},
        RevisionCase{"WithAKeyword", "x%Rev 3.1#q", ""},
        RevisionCase{"AfterTheWordBios", "DTK/ERSO/BIOS 2.39 (C) 1986", "DTK/ERSO/BIOS 2.39"},
        RevisionCase{"KeywordAndNumber", "Rev 3.1", "Rev 3.1"},
        RevisionCase{"InCodeBytes", "x%m0.4#q", ""}, RevisionCase{"AfterOneLetter", "M4.5", ""}),
    [](const testing::TestParamInfo<RevisionCase>& case_info) { return case_info.param.name; });

// A field takes only its own text of a run, at the address where that text begins.
struct FieldBoundsCase {
    std::string name;
    std::string run;
    std::uint16_t offset = 0;  // where the text stands, the run standing at E001h
    std::string text;
    quarvel::RomText quarvel::FoundTexts::*field = &quarvel::FoundTexts::copyright;
};
void PrintTo(const FieldBoundsCase& c, std::ostream* out) {
    *out << c.name;
}
class FieldBounds : public testing::TestWithParam<FieldBoundsCase> {};
TEST_P(FieldBounds, TheAddressMovesWithTheStart) {
    RomImage rom = rom_filled(0x90);
    put_bytes(rom, 0xE000, "\x01" + GetParam().run + "\x01");
    put_bytes(rom, 0xFFF5, "01/10/86");
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0xE000);
    const quarvel::RomText& text = found.*GetParam().field;
    EXPECT_EQ(text.text, GetParam().text);
    EXPECT_EQ(text.offset, GetParam().offset);
    EXPECT_EQ(quarvel::rom_text_at(rom, quarvel::linear_address_text(text.offset), text.text),
              text.text);
}
INSTANTIATE_TEST_SUITE_P(
    Runs, FieldBounds,
    testing::Values(
        FieldBoundsCase{"Compatibility", "Award SoftwareIBM COMPATIBLE 486 BIOS", 0xE00F,
                        "IBM COMPATIBLE 486 BIOS", &quarvel::FoundTexts::compatibility},
        FieldBoundsCase{"Revision", "YPhoenixBIOS Version 4.05", 0xE002, "PhoenixBIOS Version 4.05",
                        &quarvel::FoundTexts::oem_revision},
        FieldBoundsCase{"RevisionAfterALowerCaseLetter", "oRev 1.00", 0xE002, "Rev 1.00",
                        &quarvel::FoundTexts::oem_revision},
        FieldBoundsCase{"NoticeEndsAtItsRights",
                        "Copyright (C) 1990 Quarvel Project, All Rights Reserved. 1 Long Street, "
                        "Somewhere Town",
                        0xE001, "Copyright (C) 1990 Quarvel Project, All Rights Reserved.",
                        &quarvel::FoundTexts::copyright},
        FieldBoundsCase{"LongNoticeCutAtAClause",
                        "Copyright (C) 1990 Quarvel Project of Somewhere Town, in the Land of "
                        "Long Names beyond the Hills",
                        0xE001, "Copyright (C) 1990 Quarvel Project of Somewhere Town",
                        &quarvel::FoundTexts::copyright},
        FieldBoundsCase{"NoticeBeforeAnAddress",
                        "(C)1985-1995American Megatrends, Inc.6145F,Northbelt Parkway,Norcross",
                        0xE001, "(C)1985-1995American Megatrends, Inc.",
                        &quarvel::FoundTexts::copyright},
        FieldBoundsCase{"NoticeBeforeAnAddressAfterAComma",
                        "(C)1985-1992 American Megatrends Inc.,6145F,Northbelt Parkway", 0xE001,
                        "(C)1985-1992 American Megatrends Inc.", &quarvel::FoundTexts::copyright},
        FieldBoundsCase{"NoticeRunOnToAnotherText",
                        "(C)1985-1993,AMIAmerican Megatrends Inc.,All Rights Reserved.", 0xE001,
                        "(C)1985-1993,AMI", &quarvel::FoundTexts::copyright},
        FieldBoundsCase{"NoticeBeforeADosStringsEnd", "COPYRIGHT 1986$DATE : 05/20/1986$", 0xE001,
                        "COPYRIGHT 1986", &quarvel::FoundTexts::copyright},
        FieldBoundsCase{"NoticePaddedAfterItsMark", "COPYRIGHT (C)   OLIVETTI 1985   ", 0xE001,
                        "COPYRIGHT (C)   OLIVETTI 1985", &quarvel::FoundTexts::copyright},
        FieldBoundsCase{"HolderBeforeABareNotice", "AMIBIOS (C)1985-1991", 0xE001,
                        "AMIBIOS (C)1985-1991", &quarvel::FoundTexts::copyright},
        FieldBoundsCase{"CodeBytesAfterAYear", "COPR. IBM 1981,1983PS", 0xE001,
                        "COPR. IBM 1981,1983", &quarvel::FoundTexts::copyright},
        FieldBoundsCase{"CompatibilityWithItsIbm", "IBM AT Compatible Phoenix NuBIOSB", 0xE001,
                        "IBM AT Compatible Phoenix NuBIOS", &quarvel::FoundTexts::compatibility},
        FieldBoundsCase{"IdentifierInARunOfCode", "AMIBIOSC0626y8", 0xE001, "AMIBIOSC0626",
                        &quarvel::FoundTexts::oem_revision},
        FieldBoundsCase{"Copyright", "xCopyright (C) 1991 Quarvel Project.r", 0xE002,
                        "Copyright (C) 1991 Quarvel Project.", &quarvel::FoundTexts::copyright}),
    [](const testing::TestParamInfo<FieldBoundsCase>& case_info) { return case_info.param.name; });

TEST(FindSignatureTexts, LooksOnlyAtTheImagesOwnRange) {
    RomImage rom = sample_rom();
    // Below the range start, where a smaller image would have nothing.
    put_bytes(rom, 0x1000,
              "\x01(C) Copyright 1999 Elsewhere Incorporated, all rights reserved\x01");
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0xE000);
    EXPECT_EQ(found.copyright.offset, 0xE03A);
}

TEST(FindSignatureTexts, ADateOutsideTheTopIsUsedWhenTheTopHasNone) {
    RomImage rom = sample_rom();
    put_bytes(rom, 0xFFF5, "\x00\x00\x00\x00\x00\x00\x00\x00"sv);
    put_bytes(rom, 0xE200,
              "\x01"
              "BIOS of 11/30/89\x01");
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0xE000);
    EXPECT_EQ(found.date.offset, 0xE209);
    EXPECT_EQ(found.date.text, "11/30/89");
}

TEST(FindSignatureTexts, ABareImageStillGetsADateThatReadsTheSame) {
    RomImage rom = rom_filled(0xFF);
    quarvel::FoundTexts found = quarvel::find_signature_texts(rom, 0);
    ASSERT_FALSE(found.date.text.empty());
    EXPECT_EQ(
        quarvel::rom_text_at(rom, quarvel::linear_address_text(found.date.offset), found.date.text),
        found.date.text);
}

struct RangeCase {
    std::string name;
    std::size_t image_bytes = 0;
    std::uint16_t padding_end = 0;  // FFh below this offset
    std::uint16_t start = 0;
};
void PrintTo(const RangeCase& c, std::ostream* out) {
    *out << c.name;
}
class ImageRangeStart : public testing::TestWithParam<RangeCase> {};
TEST_P(ImageRangeStart, IsTheImagesLowerEnd) {
    RomImage rom = rom_filled(0x90);
    for (std::size_t i = 0; i < GetParam().padding_end; ++i) {
        rom[i] = 0xFF;
    }
    EXPECT_EQ(quarvel::image_range_start(rom, GetParam().image_bytes), GetParam().start);
}
INSTANTIATE_TEST_SUITE_P(Images, ImageRangeStart,
                         testing::Values(RangeCase{"Small8K", 8192, 0xE000, 0xE000},
                                         RangeCase{"SmallOddSize", 40000, 0x63C0, 65536 - 40000},
                                         RangeCase{"WholeSegment", 65536, 0, 0},
                                         RangeCase{"LargerFlash", 262144, 0, 0},
                                         RangeCase{"Padded32K", 65536, 0x8000, 0x8000},
                                         RangeCase{"PaddedBelowAnOddPoint", 65536, 0x9000, 0x8000},
                                         RangeCase{"Padded16KOfA128KFile", 131072, 0xC000, 0xC000}),
                         [](const testing::TestParamInfo<RangeCase>& case_info) {
                             return case_info.param.name;
                         });

struct KeyCase {
    std::string name;
    std::string file_name;
    std::string key;
};
void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.name;
}
class DefaultRecordKey : public testing::TestWithParam<KeyCase> {};
TEST_P(DefaultRecordKey, ComesFromTheFileName) {
    std::string key = quarvel::default_record_key(GetParam().file_name);
    EXPECT_EQ(key, GetParam().key);
    EXPECT_TRUE(quarvel::check_record_key(key));
}
INSTANTIATE_TEST_SUITE_P(
    Names, DefaultRecordKey,
    testing::Values(KeyCase{"Plain", "ibm5170.bin", "IBM5170"},
                    KeyCase{"CutToEight", "BIOS_5150_24APR81_U33.BIN", "BIOS_515"},
                    KeyCase{"Directory", "roms/at/Award-286.rom", "AWARD-28"},
                    KeyCase{"Blanks", "BIOS Tandy 4000.bin", "BIOS_TAN"},
                    KeyCase{"NoExtension", "BIOS-bochs-latest", "BIOS-BOC"},
                    KeyCase{"DotFile", ".rom", "_ROM"}, KeyCase{"Empty", "", "ROM"}),
    [](const testing::TestParamInfo<KeyCase>& case_info) { return case_info.param.name; });

TEST(RecordKeyProblem, RefusesWhatCannotBeAKey) {
    EXPECT_TRUE(quarvel::check_record_key("IBM-001"));
    EXPECT_FALSE(quarvel::check_record_key(""));
    EXPECT_FALSE(quarvel::check_record_key("TOOLONGKEY"));
    EXPECT_FALSE(quarvel::check_record_key("A\"B"));
    EXPECT_FALSE(quarvel::check_record_key("A\\B"));
    EXPECT_FALSE(quarvel::check_record_key("A B"));
}

struct KeyFormCase {
    std::string name;
    std::string key;
    bool fits = false;
};
void PrintTo(const KeyFormCase& c, std::ostream* out) {
    *out << c.name;
}
class RecordKeyForm : public testing::TestWithParam<KeyFormCase> {};
TEST_P(RecordKeyForm, IsEightCapitalsDigitsDashesUnderscoresOrAmpersands) {
    base::Result<void> checked = quarvel::check_record_key(GetParam().key);
    EXPECT_EQ(checked.has_value(), GetParam().fits);
    if (!checked) {
        const std::string& error = checked.error().message;
        EXPECT_NE(error.find(GetParam().key), std::string::npos) << error;
    }
}
INSTANTIATE_TEST_SUITE_P(Keys, RecordKeyForm,
                         testing::Values(KeyFormCase{"Ampersand", "AT&T-01", true},
                                         KeyFormCase{"AmpersandFirst", "&ABC", true},
                                         KeyFormCase{"Underscore", "DELL_310", true},
                                         KeyFormCase{"EightCharacters", "PTL0-10F", true},
                                         KeyFormCase{"LowerCase", "ibm-001", false},
                                         KeyFormCase{"OneLowerCaseLetter", "IBM-00a", false},
                                         KeyFormCase{"Dot", "IBM.001", false}),
                         [](const testing::TestParamInfo<KeyFormCase>& case_info) {
                             return case_info.param.name;
                         });

// The family tree's keys are what the database's maintainer gives --key for the records
// of the tree's BIOSes.
TEST(RecordKeyProblem, TakesEveryKeyOfTheFamilyTree) {
    for (const korvath::TreeRow& row : korvath::family_tree_rows) {
        if (!row.key.empty()) {
            EXPECT_TRUE(quarvel::check_record_key(row.key)) << row.key;
        }
    }
}

// The record of a ROM image, as --make-record prints it, read back by the database reader.
struct MadeRecord {
    std::string line;
    records::SignatureRecord record;
    RomImage rom{};
};

MadeRecord made_record(const test_support::CorpusImage& image, const std::string& key) {
    MadeRecord made;
    quarvel::CliOutput output = quarvel::run_make_record({image.path.string(), ""}, key);
    EXPECT_EQ(output.status, 0) << image.name << ": " << output.err;
    made.line = output.out;
    std::string file = output.out + "bios_count(1)\r\n";
    auto table = records::parse_signature_file(file, image.name);
    if (!table) {
        ADD_FAILURE() << image.name << ": the record does not read back: " << table.error().message
                      << "\n"
                      << output.out;
        return made;
    }
    auto& records = table.value().records;
    EXPECT_EQ(records.size(), 1u) << image.name;
    if (!records.empty()) {
        made.record = records.front().values();
    }
    made.rom = host::rom_from_bytes(image.bytes, image.name).bytes;
    return made;
}

// True when `other` holds the same bytes as the image of `made` over the range its record
// covers (from addr_crc to the end of the segment): a 32 KiB image and the top half of a
// 64 KiB one, for instance. No record can tell such images apart.
bool same_over_range(const MadeRecord& made, const MadeRecord& other) {
    std::uint16_t start = quarvel::rom_offset_of(made.record.addr_crc);
    return std::equal(made.rom.begin() + start, made.rom.end(), other.rom.begin() + start);
}

// A record made in-process, told from the other images of its set as the database
// script tells it (--unlike): the images of the set but its own.
records::SignatureRecord record_unlike_the_others(std::vector<RomImage>& roms, std::size_t i,
                                                  const test_support::CorpusImage& image,
                                                  const std::string& key) {
    std::swap(roms[i], roms.back());
    std::span<const RomImage> others(roms.data(), roms.size() - 1);
    const RomImage& rom = roms.back();
    quarvel::RecordLabels labels{key, image.name};
    records::SignatureRecord record = quarvel::make_record(
        rom, quarvel::image_range_start(rom, image.bytes.size()), labels, others);
    std::swap(roms[i], roms.back());
    return record;
}

// Makes a record of every image, checks that each reads back and identifies its own
// image exactly with the CRC equal, and reports which other images each identifies. With
// `unlike_the_others`, each record is made as the database script makes it, told from the
// others where their texts can tell them apart; then a record may identify another image
// only when both are builds of one maker's BIOS of one date, whose texts are all alike.
// Gives the number of identifications of images that are not the same over the record's
// range.
std::size_t check_corpus(const std::vector<test_support::CorpusImage>& images,
                         bool unlike_the_others = false) {
    std::vector<MadeRecord> made;
    std::vector<RomImage> roms;
    for (const test_support::CorpusImage& image : images) {
        roms.push_back(host::rom_from_bytes(image.bytes, image.name).bytes);
    }
    records::SignatureTable table;
    for (std::size_t i = 0; i < images.size(); ++i) {
        std::string key = "R" + std::to_string(i);
        made.push_back(made_record(images[i], key));
        if (unlike_the_others) {
            made.back().record = record_unlike_the_others(roms, i, images[i], key);
        }
        const MadeRecord& m = made.back();
        EXPECT_EQ(m.line.substr(m.line.size() < 2 ? 0 : m.line.size() - 2), "\r\n")
            << images[i].name;
        EXPECT_TRUE(records::check_signature_values(m.record)) << images[i].name;
        table.records.push_back(m.record);
    }
    std::size_t cross = 0;
    std::size_t identical = 0;
    for (std::size_t i = 0; i < images.size(); ++i) {
        bool self = false;
        for (const quarvel::ExactMatch& match : quarvel::exact_matches(table, made[i].rom)) {
            if (match.index == i) {
                self = true;
                EXPECT_EQ(match.score, 100) << images[i].name << "\n" << made[i].line;
                EXPECT_TRUE(match.crc_equal) << images[i].name;
                EXPECT_EQ(match.verdict, quarvel::Verdict::a) << images[i].name;
            } else if (same_over_range(made[match.index], made[i])) {
                ++identical;
            } else {
                ++cross;
                std::cout << "[ note ] the record of " << images[match.index].name << " identifies "
                          << images[i].name << " exactly\n";
                if (unlike_the_others) {
                    auto own = quarvel::find_signature_texts(made[match.index].rom, 0);
                    auto other = quarvel::find_signature_texts(made[i].rom, 0);
                    EXPECT_EQ(own.maker, other.maker)
                        << images[match.index].name << ", " << images[i].name;
                    EXPECT_EQ(own.date.text, other.date.text)
                        << images[match.index].name << ", " << images[i].name;
                }
            }
        }
        EXPECT_TRUE(self) << images[i].name << ": its record does not identify it exactly\n"
                          << made[i].line;
    }
    std::cout << "[ note ] " << images.size() << " records; " << cross
              << " exact identifications of another image, " << identical
              << " of one that is byte-identical over the record's range\n";
    testing::Test::RecordProperty("other_images_identified", static_cast<int>(cross));
    return cross;
}

// The demonstration image holds the texts of its record between bytes that are not
// printable, so the record made from it has those texts, at the same addresses.
TEST(MakeRecordDemo, FindsTheTextsOfTheDemonstrationRecord) {
    std::string database =
        test_support::read_whole_file(std::string(DEMO_DATA_DIR) + "/quarvel.dba");
    auto table = records::parse_signature_file(database, "quarvel.dba");
    ASSERT_TRUE(table.has_value());
    const std::optional<records::RecordView> demo =
        records::find_by_sig_file(table.value(), "QVDEMO01");
    ASSERT_TRUE(demo.has_value());
    quarvel::CliOutput output = quarvel::run_make_record({DEMO_ROM_PATH, ""}, "QVDEMO01");
    ASSERT_EQ(output.status, 0) << output.err;
    auto made = records::parse_signature_file(output.out + "bios_count(1)\r\n", "made");
    ASSERT_TRUE(made.has_value()) << output.out;
    const records::RecordView record = made.value().records.at(0);
    EXPECT_EQ(record.addr_date, demo->addr_date);
    EXPECT_EQ(record.date, demo->date);
    EXPECT_EQ(record.addr_part_number, demo->addr_part_number);
    EXPECT_EQ(record.part_number, demo->part_number);
    EXPECT_EQ(record.addr_compatibility, demo->addr_compatibility);
    EXPECT_EQ(record.compatibility, demo->compatibility);
    EXPECT_EQ(record.addr_copyright, demo->addr_copyright);
    EXPECT_EQ(record.copyright, demo->copyright);
    EXPECT_EQ(record.addr_oem_revision, demo->addr_oem_revision);
    EXPECT_EQ(record.oem_revision, demo->oem_revision);
}

// The images that are system BIOSes: --make-record refuses the others (a video BIOS, the
// lower part of a flash image).
std::vector<test_support::CorpusImage> system_images(
    std::vector<test_support::CorpusImage> images) {
    std::erase_if(images, [](const test_support::CorpusImage& image) {
        RomImage rom = host::rom_from_bytes(image.bytes, image.name).bytes;
        if (quarvel::rom_kind(rom) == quarvel::RomKind::system) {
            return false;
        }
        std::cout << "[ note ] " << image.name << " is not a system BIOS image: no record\n";
        return true;
    });
    return images;
}

TEST(MakeRecordCorpus, EverySharedImageGetsARecordThatIdentifiesIt) {
    auto images = system_images(test_support::shared_rom_images());
    if (images.empty()) {
        GTEST_SKIP() << "no ROM image folder (../shared/roms beside the source tree, or "
                        "QUARVEL_ROMS_DIR): the real BIOS images are not tested";
    }
    // A record tells its image from the others of the collection unless all their texts are
    // alike: then they are builds of one maker's BIOS of one date, told apart by the CRC.
    check_corpus(images, true);
}

TEST(MakeRecordCorpus, EveryDebianImageGetsARecordThatIdentifiesIt) {
    auto images = system_images(test_support::debian_rom_images());
    if (images.empty()) {
        GTEST_SKIP() << "no seabios or bochsbios images installed (Debian packages seabios, "
                        "bochsbios)";
    }
    check_corpus(images);
}

}  // namespace
