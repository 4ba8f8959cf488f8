// The runs of printable bytes of an image (rom_runs.h) as the record builder and the facts
// read them, and the places whose texts are not the BIOS's own.
#include "quarvel/rom_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/rom_fixture.h"

namespace {

using quarvel::RomImage;
using quarvel::RunBytes;
using test_support::put_bytes;
using test_support::rom_filled;

std::vector<std::string> texts_of(const std::vector<quarvel::RomText>& runs) {
    std::vector<std::string> texts;
    for (const quarvel::RomText& run : runs) {
        texts.push_back(run.text);
    }
    return texts;
}

// The zero fill ends each run. A quote or a backslash splits a run of value_chars, while
// printable_and_accented reads through both and also takes 94h, though not 90h.
TEST(ByteRuns, AreMadeOfTheReadingsBytes) {
    RomImage rom = rom_filled(0x00);
    put_bytes(rom, 0x1000, "K\x94hlmann \"quoted\" back\\slash");
    put_bytes(rom, 0x1100, "\x90\x90NOPS\x90\x90");
    EXPECT_EQ(texts_of(quarvel::byte_runs(rom, RunBytes::value_chars, 0, 0x1200)),
              (std::vector<std::string>{"hlmann ", "quoted", " back", "slash", "NOPS"}));
    EXPECT_EQ(texts_of(quarvel::byte_runs(rom, RunBytes::printable_and_accented, 0, 0x1200)),
              (std::vector<std::string>{"K\x94hlmann \"quoted\" back\\slash", "NOPS"}));
    std::vector<quarvel::RomText> runs = quarvel::byte_runs(rom, RunBytes::value_chars, 0, 0x1200);
    ASSERT_FALSE(runs.empty());
    // K stands alone at 1000h before the 94h and is too short to be reported, so the first run
    // starts at the h, 1002h.
    EXPECT_EQ(runs[0].offset, 0x1002);
}

TEST(ValueRuns, AreTrimmedAndEndBeforeTheDate) {
    RomImage rom = rom_filled(0x00);
    put_bytes(rom, 0xE000, "  padded text  ");
    // DATE fills FFF1h to FFF4h and the date starts at FFF5h. The bytes are contiguous, so only
    // the cut before the date keeps its digits out of the run.
    put_bytes(rom, 0xFFF1, "DATE01/10/86");
    std::vector<quarvel::RomText> runs = quarvel::value_runs(rom, 0xE000);
    EXPECT_EQ(texts_of(runs), (std::vector<std::string>{"padded text", "DATE"}));
    ASSERT_EQ(runs.size(), 2u);
    // Trimming two leading spaces moves the offset along with the text, from E000h to E002h.
    EXPECT_EQ(runs[0].offset, 0xE002);
}

TEST(ForeignCodeRanges, HoldOptionRomsAndARomBasic) {
    RomImage rom = rom_filled(0x00);
    // The third byte of an option ROM header counts 512-byte blocks: 10h is 16 blocks, 2000h
    // bytes, which gives the exclusive end below.
    put_bytes(rom, 0x0000, "\x55\xAA\x10");
    put_bytes(rom, 0x6100, "The IBM Personal Computer Basic");
    std::vector<quarvel::OffsetRange> ranges = quarvel::foreign_code_ranges(rom);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].begin, 0x0000u);
    EXPECT_EQ(ranges[0].end, 0x2000u);
    // A banner at 6100h yields the whole 32 KB from 6000h to E000h, not a range that starts at the
    // banner.
    EXPECT_EQ(ranges[1].begin, 0x6000u);
    EXPECT_EQ(ranges[1].end, 0xE000u);
}

TEST(ForeignCodeRanges, AnchorARomBasicElsewhereByItsBannerOrByItsRun) {
    RomImage rom = rom_filled(0x00);
    put_bytes(rom, 0x3000, "The IBM Personal Computer Basic");  // the banner at 3008h
    put_bytes(rom, 0x30E0, "Within the run's 256 bytes");
    // This text starts at 3100h, inside the range, but its 24 characters run beyond the end at
    // 3108h, and bios_runs still keeps it. The banner's own run, which starts 8 bytes before the
    // range and ends in it, is dropped.
    put_bytes(rom, 0x3100, "Past the run's 256 bytes");
    std::vector<quarvel::OffsetRange> ranges = quarvel::foreign_code_ranges(rom);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].begin, 0x3008u);
    EXPECT_EQ(ranges[0].end, 0x3108u);
    std::vector<std::string> texts;
    for (const quarvel::PrintableRun& run : quarvel::bios_runs(rom)) {
        texts.push_back(run.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Past the run's 256 bytes"}));
}

TEST(BiosRuns, ReadADoubledTextOnce) {
    RomImage rom = rom_filled(0x00);
    // Every character stands twice, the space too, so 26 bytes fold to 13 characters.
    put_bytes(rom, 0x2000, "((CC))  CCOOPPYYRRIIGGHHTT");
    std::vector<quarvel::PrintableRun> runs = quarvel::bios_runs(rom);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].text, "(C) COPYRIGHT");
    EXPECT_EQ(runs[0].low, "(c) copyright");
    EXPECT_TRUE(runs[0].doubled);
}

TEST(ForeignPlaces, HoldTheSharedTablesWhereTheirBytesStand) {
    RomImage rom = rom_filled(0x00);
    // Neither text is written to the image: in_places has only the offset and text given here to
    // go by.
    quarvel::RomText in_font{0xFA70, "ABCD"};
    quarvel::RomText at_top{0xFFF2, "ABCD"};
    EXPECT_FALSE(quarvel::in_places(in_font, quarvel::foreign_places(rom)));
    EXPECT_TRUE(quarvel::in_places(at_top, quarvel::foreign_places(rom)));
    // The eight blanks take FA6Eh to FA75h, so in_font at FA70h lies among them. It counts as
    // foreign only once these bytes identify the font, hence the fresh call of foreign_places.
    put_bytes(rom, 0xFA76, "\x7E\x81\xA5\x81");  // the font's first face after eight blanks
    EXPECT_TRUE(quarvel::in_places(in_font, quarvel::foreign_places(rom)));
}

// Offset E00Eh in the segment at F0000h is FE00Eh. Case, a hyphen and a closing BIOS are accepted;
// a 486 in between or an offset one byte higher is not.
TEST(CompatibilityMark, IsIbmCompatibleAloneAtFE00Eh) {
    EXPECT_TRUE(quarvel::is_compatibility_mark({0xE00E, "IBM COMPATIBLE"}));
    EXPECT_TRUE(quarvel::is_compatibility_mark({0xE00E, "IBM-Compatible BIOS"}));
    EXPECT_FALSE(quarvel::is_compatibility_mark({0xE00E, "IBM COMPATIBLE 486 BIOS"}));
    EXPECT_FALSE(quarvel::is_compatibility_mark({0xE00F, "IBM COMPATIBLE"}));
}

}  // namespace
