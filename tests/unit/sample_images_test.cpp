// The sample data that shows QUARVEL working without a ROM collection: the demonstration
// image made at build time from its record of the demonstration database, the tool that
// makes it, and the records of the system BIOS images that Debian's seabios and bochsbios
// packages ship.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/rom_window.h"
#include "quarvel/rom_reader.h"
#include "quarvel/scoring.h"
#include "records/signature_db.h"
#include "support/headless_rig.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

records::SignatureTable parse_table(const std::string& text, const std::string& name) {
    auto parsed = records::parse_signature_file(text, name);
    if (!parsed) {
        throw std::runtime_error(name + ": " + parsed.error().message);
    }
    return std::move(parsed).value();
}

const records::SignatureTable& sample_table() {
    static const records::SignatureTable table = [] {
        fs::path path = fs::path(PROJECT_DATA_DIR) / "quarvel.dba";
        return parse_table(test_support::read_existing_file(path), path.string());
    }();
    return table;
}

// The demonstration database: the records the demo image is made from, kept out of the
// shipped database so that they never stand among the results of a real image.
const records::SignatureTable& demo_table() {
    static const records::SignatureTable table = [] {
        fs::path path = fs::path(DEMO_DATA_DIR) / "quarvel.dba";
        return parse_table(test_support::read_existing_file(path), path.string());
    }();
    return table;
}

quarvel::RomImage rom_of(const fs::path& path) {
    auto rom = host::load_rom_image(path.string());
    if (!rom) {
        throw std::runtime_error(rom.error().message);
    }
    return rom.value().bytes;
}

// Everything QUARVEL reads for one record agrees with the record: the five strings, the
// model byte at the record's own address and at FFFEh, and the CRC text.
void expect_record_true_for(const records::RecordView& record, const quarvel::RomImage& rom) {
    EXPECT_TRUE(quarvel::strings_match_exactly(record, rom)) << record.bios_sig_file;
    EXPECT_EQ(
        quarvel::model_id_text(quarvel::rom_byte(rom, quarvel::rom_offset_of(record.addr_model))),
        record.model)
        << record.bios_sig_file;
    EXPECT_EQ(quarvel::machine_model_id(rom), record.model) << record.bios_sig_file;
    EXPECT_EQ(quarvel::crc_text(quarvel::rom_crc(rom, record.addr_crc)), record.crc)
        << record.bios_sig_file;
}

// The exact scan of `table` on an image finds the record `key` first, with score 100, the
// CRC equal and verdict A, and no other record.
void expect_identified_exactly(const quarvel::RomImage& rom, const std::string& key,
                               const records::SignatureTable& table = sample_table()) {
    std::vector<quarvel::ExactMatch> matches = quarvel::exact_matches(table, rom);
    ASSERT_FALSE(matches.empty()) << key << " is not found";
    const records::RecordView first = table.records[matches.front().index];
    EXPECT_EQ(first.bios_sig_file, key);
    EXPECT_EQ(matches.front().score, 100) << key;
    EXPECT_TRUE(matches.front().crc_equal) << key;
    EXPECT_EQ(matches.front().verdict, quarvel::Verdict::a) << key;
    for (std::size_t i = 1; i < matches.size(); ++i) {
        ADD_FAILURE() << key << "'s image matches " << table.records[matches[i].index].bios_sig_file
                      << " exactly too";
    }
}

// --- The demonstration image ----------------------------------------------------------

TEST(DemoImage, IsIdentifiedExactlyWithVerdictA) {
    quarvel::RomImage rom = rom_of(DEMO_ROM_PATH);
    const std::optional<records::RecordView> record =
        records::find_by_sig_file(demo_table(), "QVDEMO01");
    ASSERT_TRUE(record.has_value());
    expect_record_true_for(*record, rom);
    expect_identified_exactly(rom, "QVDEMO01", demo_table());
    // No record of the shipped database takes it for a real BIOS.
    EXPECT_TRUE(quarvel::exact_matches(sample_table(), rom).empty());
}

TEST(DemoImage, ItsLaterBoardRanksNextInTheBestMatch) {
    quarvel::RomImage rom = rom_of(DEMO_ROM_PATH);
    std::vector<quarvel::RankedRecord> ranked = quarvel::rank_records(demo_table(), rom, true);
    ASSERT_GE(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].bios_sig_file, "QVDEMO01");
    EXPECT_EQ(ranked[0].score, 100);
    EXPECT_EQ(ranked[1].bios_sig_file, "QVDEMO02");
    EXPECT_LT(ranked[1].score, 100);
}

int run_tool(const std::string& arguments) {
    std::string command = std::string(MAKE_DEMO_ROM_BIN) + " " + arguments + " 2> tool.err";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DemoRomTool, MakesAnExactMatchOfEveryDemonstrationRecord) {
    TempDir dir;
    for (std::string key : {"QVDEMO01", "QVDEMO02", "QVDEMO03", "QVDEMO04"}) {
        SCOPED_TRACE(key);
        std::string database = (fs::path(DEMO_DATA_DIR) / "quarvel.dba").string();
        ASSERT_EQ(run_tool(database + " " + key + " " + key + ".rom"), 0) << dir.read("tool.err");
        quarvel::RomImage rom = rom_of(key + ".rom");
        const std::optional<records::RecordView> record =
            records::find_by_sig_file(demo_table(), key);
        ASSERT_TRUE(record.has_value());
        expect_record_true_for(*record, rom);
        expect_identified_exactly(rom, key, demo_table());
    }
}

TEST(DemoRomTool, GivesTheSameImageEveryTime) {
    TempDir dir;
    std::string database = (fs::path(DEMO_DATA_DIR) / "quarvel.dba").string();
    ASSERT_EQ(run_tool(database + " QVDEMO01 again.rom"), 0) << dir.read("tool.err");
    EXPECT_EQ(dir.read("again.rom"), test_support::read_existing_file(DEMO_ROM_PATH));
}

// A one-record database with some fields replaced.
std::string one_record(const std::string& addr_part, const std::string& part,
                       const std::string& addr_copyright, const std::string& copyright,
                       const std::string& model, const std::string& crc,
                       const std::string& addr_crc = "FE000") {
    return "known_bios(\"PC\",\"B\",\"S\",\"D\",\"K\",\"FFFF5\",\"01/02/93\",\"FFFFE\",\"" + model +
           "\",\"" + addr_part + "\",\"" + part + "\",\"FE100\",\"COMPATIBLE\",\"" +
           addr_copyright + "\",\"" + copyright + "\",\"FE300\",\"Rev 1\",\"" + addr_crc + "\",\"" +
           crc + "\")\r\nbios_count(1)\r\n";
}

struct ToolCase {
    const char* label;
    std::string database;
    const char* message;
};

void PrintTo(const ToolCase& c, std::ostream* out) {
    *out << c.label;
}

class DemoRomToolRefusal : public testing::TestWithParam<ToolCase> {};

TEST_P(DemoRomToolRefusal, SaysWhyAndWritesNothing) {
    TempDir dir;
    dir.write("test.dba", GetParam().database);
    EXPECT_EQ(run_tool("test.dba K out.rom"), 1);
    std::string error = dir.read("tool.err");
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir.path() / "out.rom"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DemoRomToolRefusal,
    testing::Values(
        ToolCase{"overlapping_strings",
                 one_record("FE200", "PART-1", "FE202", "(C) X", "FC", "1234"),
                 "copyright and part_number both need the byte at FE202h"},
        ToolCase{"unreadable_byte", one_record("FE200", "P\xB0", "FE400", "(C) X", "FC", "1234"),
                 "holds a byte outside 20h-7Fh"},
        ToolCase{"model_not_hex", one_record("FE200", "P", "FE400", "(C) X", "fc", "1234"),
                 "model \"fc\" is not two upper-case hexadecimal digits"},
        ToolCase{"crc_upper_case", one_record("FE200", "P", "FE400", "(C) X", "FC", "12AB"),
                 "crc \"12AB\" is not four lower-case hexadecimal digits"},
        ToolCase{"no_room_for_the_crc",
                 one_record("FFFF0", "12345", "FFFFD", "X", "FC", "1234", "FFFF0"),
                 "no two adjacent free bytes"},
        ToolCase{"no_such_key", "bios_count(0)\r\n", "has no record K"}),
    [](const testing::TestParamInfo<ToolCase>& case_info) {
        return std::string(case_info.param.label);
    });

// --- The Debian images --------------------------------------------------------------

struct DebianImage {
    const char* key;
    const char* path;
    const char* package;
    // The records that rank right after the image's own in the best match. The Bochs
    // images keep their texts at the same addresses, so each ranks its two siblings next.
    // The SeaBIOS builds share no text at a common address but the date (what else they
    // share at equal offsets is code, the keyboard map and the font), so a sibling gets
    // little more than its date and model give, two of its 41 weights: about what
    // unrelated records get by chance likeness, so they are not listed. A record short
    // enough for the date to lift its siblings above those would rank high against many
    // unrelated images of model FC as well.
    std::vector<std::string> siblings;
};

void PrintTo(const DebianImage& c, std::ostream* out) {
    *out << c.key << " (" << c.path << ")";
}

// The version of an installed Debian package, empty when it is not installed.
std::string installed_version(const std::string& package) {
    std::string command = "dpkg-query -W -f='${Version}' " + package + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "";
    }
    std::string version;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        version += buffer;
    }
    ::pclose(pipe);
    return version;
}

class DebianBiosImage : public testing::TestWithParam<DebianImage> {
  protected:
    // The image and its record; skips when the image is absent or was changed by another
    // version of its package than the one the record was made from (the record's source).
    void SetUp() override {
        record_ = records::find_by_sig_file(sample_table(), GetParam().key);
        ASSERT_TRUE(record_.has_value()) << "no record " << GetParam().key;
        if (!fs::exists(GetParam().path)) {
            GTEST_SKIP() << GetParam().path << " is absent; tools/install_deps.sh installs "
                         << GetParam().package;
        }
        std::string version = installed_version(GetParam().package);
        std::string made_from = "Debian package " + std::string(GetParam().package) + " " + version;
        if (record_->source != made_from) {
            GTEST_SKIP() << GetParam().key << " was made from \"" << record_->source << "\", but "
                         << GetParam().package << " " << version
                         << " is installed: make the record again from its image";
        }
        rom_ = rom_of(GetParam().path);
    }

    std::optional<records::RecordView> record_;
    quarvel::RomImage rom_{};
};

TEST_P(DebianBiosImage, RecordHoldsTheImagesTextsAndCrc) {
    expect_record_true_for(*record_, rom_);
    EXPECT_EQ(record_->addr_date, "FFFF5");
    EXPECT_EQ(record_->addr_model, "FFFFE");
}

TEST_P(DebianBiosImage, IsIdentifiedExactlyWithVerdictA) {
    expect_identified_exactly(rom_, GetParam().key);
}

TEST_P(DebianBiosImage, RanksFirstWithItsSiblingsNext) {
    std::vector<quarvel::RankedRecord> ranked = quarvel::rank_records(sample_table(), rom_, true);
    ASSERT_GT(ranked.size(), GetParam().siblings.size());
    EXPECT_EQ(ranked[0].bios_sig_file, GetParam().key);
    EXPECT_EQ(ranked[0].score, 100);
    std::vector<std::string> next;
    for (std::size_t i = 1; i <= GetParam().siblings.size(); ++i) {
        next.push_back(ranked[i].bios_sig_file);
    }
    std::vector<std::string> expected = GetParam().siblings;
    std::sort(next.begin(), next.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(next, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Packages, DebianBiosImage,
    testing::Values(
        DebianImage{"SEABIOS", "/usr/share/seabios/bios.bin", "seabios", {}},
        DebianImage{"SEABI256", "/usr/share/seabios/bios-256k.bin", "seabios", {}},
        DebianImage{"SEABIOMV", "/usr/share/seabios/bios-microvm.bin", "seabios", {}},
        DebianImage{
            "BOCHS27", "/usr/share/bochs/BIOS-bochs-latest", "bochsbios", {"BOCHS27L", "BOCHSQEM"}},
        DebianImage{
            "BOCHS27L", "/usr/share/bochs/BIOS-bochs-legacy", "bochsbios", {"BOCHS27", "BOCHSQEM"}},
        DebianImage{
            "BOCHSQEM", "/usr/share/bochs/BIOS-qemu-latest", "bochsbios", {"BOCHS27", "BOCHS27L"}}),
    [](const testing::TestParamInfo<DebianImage>& case_info) {
        return std::string(case_info.param.key);
    });

// --- The demonstration database ------------------------------------------------------

TEST(DemoDatabase, HoldsTheFourDemonstrationRecordsAndNoOthers) {
    std::vector<std::string> keys;
    for (const records::RecordView record : demo_table().records) {
        keys.push_back(std::string(record.bios_sig_file));
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"QVDEMO01", "QVDEMO02", "QVDEMO03", "QVDEMO04"}));
    ASSERT_TRUE(demo_table().bios_count.has_value());
    EXPECT_EQ(*demo_table().bios_count, 4);
    for (const std::string& key : keys) {
        EXPECT_FALSE(records::find_by_sig_file(sample_table(), key).has_value()) << key;
    }
}

}  // namespace
