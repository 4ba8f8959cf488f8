/*
 * Checks the functions that read a ROM segment by an address given as text: the text becomes a
 * 16-bit offset, and from there a string or a CRC is read. Both rest on the same offset rule, so a
 * change to that rule shows in the text and CRC tests as well as in its own. The images are built
 * in memory, and no test needs another to run first. The CRC is checked against known values and
 * against a slow computation made here.
 */
#include "quarvel/rom_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "support/rom_fixture.h"

namespace {

using quarvel::RomImage;
using test_support::put_bytes;
using test_support::rom_filled;

// An address as text and the offset it must give. The name becomes the test's name and must be
// unique.
struct OffsetCase {
    std::string name;
    std::string address;
    std::uint16_t offset = 0;
};

void PrintTo(const OffsetCase& c, std::ostream* out) {
    *out << c.name;
}

class RomOffsetOf : public testing::TestWithParam<OffsetCase> {};

// The segment digit of a five-digit address falls away, so FFFF5 and FFF5 both give FFF5h. Fewer
// than four digits count as a number with leading zeros: 7 gives 0007h.
TEST_P(RomOffsetOf, GivesTheOffsetOfTheLastFourDigits) {
    EXPECT_EQ(quarvel::rom_offset_of(GetParam().address), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, RomOffsetOf,
    testing::Values(OffsetCase{"LinearAddress", "FFFF5", 0xFFF5},
                    OffsetCase{"BareOffset", "FFF5", 0xFFF5},
                    OffsetCase{"LowerCaseDigits", "fe0a3", 0xE0A3},
                    OffsetCase{"MixedCase", "F0aBc", 0xABC}, OffsetCase{"Empty", "", 0},
                    OffsetCase{"OneDigit", "7", 7}, OffsetCase{"SegmentStart", "F0000", 0},
                    OffsetCase{"LongTextKeepsLastFour", "12345678", 0x5678},
                    // Not rejected: G is 47h, plus 9 is 50h, low bits 0; a blank is 20h.
                    OffsetCase{"LetterBeyondF", "FFFG", 0xFFF0},
                    OffsetCase{"Blank", "FF F", 0xFF0F},
                    // A byte from 80h up is negative as a signed byte: no adjustment.
                    OffsetCase{"HighByte", "F\xC3", 0xF3}),
    [](const testing::TestParamInfo<OffsetCase>& case_info) { return case_info.param.name; });

TEST(ModelIdText, IsTwoUpperCaseHexDigits) {
    EXPECT_EQ(quarvel::model_id_text(0xFC), "FC");
    EXPECT_EQ(quarvel::model_id_text(0x0A), "0A");
    EXPECT_EQ(quarvel::model_id_text(0x00), "00");
    EXPECT_EQ(quarvel::model_id_text(0xFF), "FF");
}

TEST(MachineModelId, IsTheByteAtFFFE) {
    RomImage rom = rom_filled(0);
    rom[0xFFFE] = 0xFC;
    // The neighbouring byte gets a value of its own, so that reading one byte too far would give
    // "12".
    rom[0xFFFF] = 0x12;
    EXPECT_EQ(quarvel::machine_model_id(rom), "FC");
    rom[0xFFFE] = 0x0A;
    EXPECT_EQ(quarvel::machine_model_id(rom), "0A");
}

TEST(RomTextAt, ModelByteReadAsTextShowsItselfOrADot) {
    RomImage rom = rom_filled(0);
    rom[0xFFFE] = 'A';
    EXPECT_EQ(quarvel::rom_text_at(rom, "FFFE", "x"), "A");
    rom[0xFFFE] = 0xFC;
    EXPECT_EQ(quarvel::rom_text_at(rom, "FFFFE", "x"), "\xFA");
}

TEST(RomTextAt, MapsBytesOutsidePrintableRangeToDot) {
    RomImage rom = rom_filled(0);
    // The length of 6 is needed because of the zero byte inside. 20h and 7Fh are the ends of the
    // range that is kept, and 1Fh and 80h are their neighbours outside it.
    put_bytes(rom, 0x100, std::string("\x1F\x20\x7F\x80\x00\xFF", 6));
    EXPECT_EQ(quarvel::rom_text_at(rom, "F0100", "123456"), "\xFA \x7F\xFA\xFA\xFA");
}

// The record string gives only its length, never its characters. Seven from FFFCh are four bytes
// up to FFFFh and three more from 0000h.
TEST(RomTextAt, HasTheRecordStringsLengthAndWrapsAtTheSegmentEnd) {
    RomImage rom = rom_filled('.');
    put_bytes(rom, 0xFFFC, "ABCD");
    put_bytes(rom, 0x0000, "EFG");
    EXPECT_EQ(quarvel::rom_text_at(rom, "FFFFC", "1234567"), "ABCDEFG");
    EXPECT_EQ(quarvel::rom_text_at(rom, "FFFFC", "12"), "AB");
}

TEST(RomTextAt, EmptyRecordStringGivesEmptyText) {
    RomImage rom = rom_filled('A');
    EXPECT_EQ(quarvel::rom_text_at(rom, "F1234", ""), "");
}

TEST(Crc16Arc, CheckValue) {
    const char* check = "123456789";
    // strlen leaves out the closing zero, so the CRC covers the nine digits only.
    auto bytes = std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(check),
                                               std::strlen(check));
    EXPECT_EQ(quarvel::crc16_arc(bytes), 0xBB3D);
    EXPECT_EQ(quarvel::crc16_arc({}), 0);
}

// The same CRC computed bit by bit, to check the table against.
std::uint16_t crc_bitwise(const RomImage& rom, std::size_t start) {
    std::uint16_t crc = 0;
    for (std::size_t i = start; i < rom.size(); ++i) {
        crc ^= rom[i];
        for (int bit = 0; bit < 8; ++bit) {
            // The bits go through lowest first, so the polynomial 8005h is used mirrored, as
            // A001h, and applied when a 1 is shifted out.
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
        }
    }
    return crc;
}

TEST(RomCrc, RunsFromTheOffsetToTheSegmentEnd) {
    RomImage rom;
    for (std::size_t i = 0; i < rom.size(); ++i) {
        // i * 7 alone would repeat every 256 bytes. Adding the page number makes the pages differ,
        // so a start that is wrong by whole pages changes the CRC.
        rom[i] = static_cast<std::uint8_t>((i * 7 + (i >> 8)) & 0xFF);
    }
    EXPECT_EQ(quarvel::rom_crc(rom, "0000"), crc_bitwise(rom, 0));
    EXPECT_EQ(quarvel::rom_crc(rom, "F8000"), crc_bitwise(rom, 0x8000));
    EXPECT_EQ(quarvel::rom_crc(rom, "FFFFF"), crc_bitwise(rom, 0xFFFF));
    EXPECT_EQ(quarvel::rom_crc(rom, "FFFF"), crc_bitwise(rom, 0xFFFF));
    // An empty address is offset 0, so the CRC runs over the whole segment.
    EXPECT_EQ(quarvel::rom_crc(rom, ""), crc_bitwise(rom, 0));

    // Only the bytes from the start count: a change below it leaves the CRC alone.
    std::uint16_t before = quarvel::rom_crc(rom, "F8000");
    rom[0x7FFF] ^= 0xFF;
    EXPECT_EQ(quarvel::rom_crc(rom, "F8000"), before);
    rom[0x8000] ^= 0xFF;
    // A change within a single byte always alters a 16-bit CRC, so this cannot fail by chance.
    EXPECT_NE(quarvel::rom_crc(rom, "F8000"), before);
}

TEST(RomCrc, LastByteAlone) {
    RomImage rom = rom_filled(0);
    rom[0xFFFF] = '1';
    auto one = std::span<const std::uint8_t>(rom).subspan(0xFFFF);
    EXPECT_EQ(quarvel::rom_crc(rom, "FFFF"), quarvel::crc16_arc(one));
    EXPECT_EQ(quarvel::rom_crc(rom, "FFFF"), 0xD4C1);  // CRC-16/ARC of "1"
}

TEST(CrcText, IsFourLowerCaseDigitsWithLeadingZeros) {
    EXPECT_EQ(quarvel::crc_text(0xBB3D), "bb3d");
    EXPECT_EQ(quarvel::crc_text(0x000A), "000a");
    EXPECT_EQ(quarvel::crc_text(0), "0000");
}

}  // namespace
