// The shipped sample database against the ROM images it was made from: every record whose
// image is present is an exact match of that image with the CRC equal, and every system
// BIOS of the collection is known; its texts keep the text rule and none stands in another
// maker's BIOS; it holds no demonstration records; the keys are unique and of the file form,
// the family tree's keys are used only where the reviewed texts say so, pc names the
// manifests' machine, the count line is true, and TALVOR converts the file without a fatal
// stop and flags only addresses that really lie below the ROM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "base/ascii.h"
#include "host/rom_window.h"
#include "korvath/tree_data.h"
#include "quarvel/make_record.h"
#include "quarvel/maker_names.h"
#include "quarvel/rom_facts.h"
#include "quarvel/rom_reader.h"
#include "quarvel/rom_texts.h"
#include "quarvel/scoring.h"
#include "quarvel/text_rule.h"
#include "records/signature_db.h"
#include "support/case_name.h"
#include "support/rom_corpus.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path data_dir = PROJECT_DATA_DIR;
// The collection of real ROM images: QUARVEL_ROMS_DIR when set, else ../shared/roms beside
// the source tree.
const fs::path roms_dir = [] {
    const char* env = std::getenv("QUARVEL_ROMS_DIR");
    return fs::path(env != nullptr && *env != '\0' ? env : SHARED_ROMS_DIR);
}();

const records::SignatureTable& sample_table() {
    static const records::SignatureTable table = [] {
        fs::path path = data_dir / "quarvel.dba";
        auto parsed =
            records::parse_signature_file(test_support::read_existing_file(path), path.string());
        if (!parsed) {
            throw std::runtime_error(path.string() + ": " + parsed.error().message);
        }
        return std::move(parsed).value();
    }();
    return table;
}

// One row of the reviewed file data/records/collection.tsv: an image (or a pair) and the
// texts a maintainer decided for its record.
struct ReviewedRow {
    std::string where;  // file:line
    std::string image;  // below the ROM collection (or, with odd, the pairs folder), or absolute
    std::string odd;    // the odd half of a pair; empty for a single image
    std::string key;    // "-": no record
    std::string source;
    std::string pc;
    std::string bios_id;
    std::string bios_id_date;
    std::string node;  // the family-tree node's label, empty for a key of our own
};

void PrintTo(const ReviewedRow& row, std::ostream* os) {
    *os << row.key << " (" << row.image << ")";
}

std::vector<std::string> split_tabs(const std::string& line) {
    std::vector<std::string> columns;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        columns.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos) {
            return columns;
        }
        start = tab + 1;
    }
}

std::vector<ReviewedRow> reviewed_rows() {
    fs::path file = data_dir / "records" / "collection.tsv";
    std::ifstream in(file);
    std::vector<ReviewedRow> rows;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::vector<std::string> c = split_tabs(line);
        std::string where = file.filename().string() + ":" + std::to_string(number);
        if (c.size() != 8) {
            throw std::runtime_error(where + ": expected 8 columns");
        }
        rows.push_back({where, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]});
    }
    return rows;
}

const std::vector<ReviewedRow>& all_rows() {
    static const std::vector<ReviewedRow> rows = reviewed_rows();
    return rows;
}

std::vector<ReviewedRow> rows_with_records() {
    std::vector<ReviewedRow> rows;
    for (const ReviewedRow& row : all_rows()) {
        if (row.key != "-") {
            rows.push_back(row);
        }
    }
    return rows;
}

std::map<std::string, std::string> tree_labels_by_key() {
    std::map<std::string, std::string> labels;
    for (const korvath::TreeRow& row : korvath::family_tree_rows) {
        labels.emplace(std::string(row.key), std::string(row.label));
    }
    return labels;
}

bool is_key_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '&';
}

// The ROM window of a row's image, a pair interleaved; empty when its files are absent.
std::optional<quarvel::RomImage> row_image(const ReviewedRow& row) {
    fs::path image = row.image;
    if (!row.odd.empty()) {
        fs::path pairs = test_support::shared_pairs_dir();
        if (pairs.empty() || !fs::exists(pairs / row.image) || !fs::exists(pairs / row.odd)) {
            return std::nullopt;
        }
        std::string bytes =
            test_support::interleaved(test_support::read_whole_file(pairs / row.image),
                                      test_support::read_whole_file(pairs / row.odd));
        return host::rom_from_bytes(bytes, row.image).bytes;
    }
    if (!image.is_absolute()) {
        image = roms_dir / image;
    }
    if (!fs::exists(image)) {
        return std::nullopt;
    }
    return host::rom_from_bytes(test_support::read_whole_file(image), image.string()).bytes;
}

TEST(SampleDatabase, CountLineEqualsTheNumberOfRecords) {
    const records::SignatureTable& table = sample_table();
    ASSERT_TRUE(table.bios_count.has_value());
    EXPECT_EQ(*table.bios_count, static_cast<long long>(table.records.size()));
}

TEST(SampleDatabase, KeysAreUniqueAndOfTheFileForm) {
    std::set<std::string> seen;
    for (const records::RecordView record : sample_table().records) {
        const std::string key(record.bios_sig_file);
        EXPECT_TRUE(seen.insert(key).second) << key << " stands twice";
        EXPECT_TRUE(key.size() >= 1 && key.size() <= 8) << key;
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), is_key_character)) << key;
        EXPECT_TRUE(records::check_signature_values(record)) << key;
    }
}

// The records that only demonstrate the program live in a database of their own, so that
// they never stand among the results of a real image.
TEST(SampleDatabase, HoldsNoDemonstrationRecords) {
    for (const records::RecordView record : sample_table().records) {
        EXPECT_NE(record.bios_sig_file.rfind("QVDEMO", 0), 0u) << record.bios_sig_file;
        EXPECT_EQ(record.pc.find("demonstration"), std::string::npos) << record.bios_sig_file;
    }
}

// Every record's texts from its image are texts a person reads; none is a run of code or a
// table. (pc is the machine's name as the manifests give it.)
TEST(SampleDatabase, EveryTextKeepsTheTextRule) {
    for (const records::RecordView record : sample_table().records) {
        for (const std::string_view* text :
             {&record.bios_id, &record.part_number, &record.compatibility, &record.copyright,
              &record.oem_revision}) {
            auto checked = quarvel::check_text_rule(*text);
            EXPECT_TRUE(checked) << record.bios_sig_file << ": " << checked.error().message;
        }
        EXPECT_FALSE(record.bios_id.empty()) << record.bios_sig_file;
        EXPECT_TRUE(quarvel::is_bios_date(record.bios_id_date) ||
                    record.bios_id_date == record.date)
            << record.bios_sig_file << ": bios_id_date " << record.bios_id_date;
    }
}

TEST(SampleDatabase, EveryReviewedRowHasItsRecordWithItsTexts) {
    for (const ReviewedRow& row : rows_with_records()) {
        const std::optional<records::RecordView> record =
            records::find_by_sig_file(sample_table(), row.key);
        ASSERT_TRUE(record.has_value()) << row.where << ": no record " << row.key;
        EXPECT_FALSE(record->pc.empty()) << row.where;
        if (!row.pc.empty()) {
            EXPECT_EQ(record->pc, row.pc) << row.where;
        }
        if (!row.bios_id.empty()) {
            EXPECT_EQ(record->bios_id, row.bios_id) << row.where;
        }
        if (!row.bios_id_date.empty()) {
            EXPECT_EQ(record->bios_id_date, row.bios_id_date) << row.where;
        }
        EXPECT_EQ(record->source, row.source.empty() ? "Public emulator ROMs" : row.source)
            << row.where;
    }
    EXPECT_EQ(rows_with_records().size(), sample_table().records.size());
}

// A record's pc names the machines of the manifests, each with its BIOS variant where a
// machine offers several; an image that several files hold names the machines of them all.
TEST(SampleDatabase, PcNamesTheMachinesOfTheManifest) {
    // image (even half) -> the segment's SHA-256, and SHA-256 -> machine and variant names
    std::map<std::string, std::string> sha_of;
    std::map<std::string, std::vector<std::string>> names_of;
    for (const auto& [dir, image_column, sha_column] :
         {std::tuple{roms_dir, std::string("path"), std::string("segment_sha256")},
          std::tuple{test_support::shared_pairs_dir(), std::string("even"),
                     std::string("interleaved_segment_sha256")}}) {
        fs::path manifest = dir / (image_column == "path" ? "MANIFEST.tsv" : "PAIRS.tsv");
        std::ifstream in(manifest);
        std::string line;
        if (!std::getline(in, line)) {
            continue;
        }
        std::vector<std::string> names = split_tabs(line);
        auto column = [&](const std::string& name) {
            return static_cast<std::size_t>(std::find(names.begin(), names.end(), name) -
                                            names.begin());
        };
        while (std::getline(in, line)) {
            std::vector<std::string> c = split_tabs(line);
            const std::string& sha = c.at(column(sha_column));
            sha_of[c.at(column(image_column))] = sha;
            for (const std::string& field :
                 {c.at(column("machine")), c.at(column("bios_variant"))}) {
                for (std::size_t start = 0; start < field.size();) {
                    std::size_t end = std::min(field.find(" | ", start), field.size());
                    names_of[sha].push_back(field.substr(start, end - start));
                    start = end + 3;
                }
            }
        }
    }
    if (sha_of.empty()) {
        GTEST_SKIP() << "the ROM collection " << roms_dir.string() << " is absent";
    }
    for (const ReviewedRow& row : rows_with_records()) {
        auto sha = sha_of.find(row.image);
        if (!row.pc.empty() || sha == sha_of.end()) {
            continue;
        }
        const std::optional<records::RecordView> record =
            records::find_by_sig_file(sample_table(), row.key);
        ASSERT_TRUE(record.has_value()) << row.key;
        EXPECT_FALSE(record->pc.empty()) << row.where;
        for (const std::string& name : names_of[sha->second]) {
            EXPECT_NE(record->pc.find(name), std::string_view::npos)
                << row.where << ": " << record->pc << " does not name " << name;
        }
    }
}

TEST(SampleDatabase, TreeKeysOnlyWhereTheReviewedTextsNameTheNode) {
    std::map<std::string, std::string> labels = tree_labels_by_key();
    std::set<std::string> tree_keys_meant;
    for (const ReviewedRow& row : rows_with_records()) {
        auto node = labels.find(row.key);
        if (row.node.empty()) {
            EXPECT_EQ(node, labels.end())
                << row.where << ": " << row.key << " is a family-tree key, but no node is named";
        } else {
            ASSERT_NE(node, labels.end()) << row.where << ": no tree node has key " << row.key;
            EXPECT_EQ(node->second, row.node) << row.where << ": the node of " << row.key;
            tree_keys_meant.insert(row.key);
        }
    }
    for (const records::RecordView record : sample_table().records) {
        const std::string key(record.bios_sig_file);
        if (labels.count(key) != 0) {
            EXPECT_EQ(tree_keys_meant.count(key), 1u)
                << record.bios_sig_file << " is a tree key, but its record is not reviewed";
        }
    }
}

TEST(SampleDatabase, TheTreeRootHasARecord) {
    const korvath::TreeRow& root = korvath::family_tree_rows.front();
    ASSERT_EQ(root.level, 1);
    EXPECT_TRUE(records::find_by_sig_file(sample_table(), std::string(root.key)).has_value())
        << "no record for the root \"" << root.label << "\" (" << root.key << ")";
}

std::string case_name(const testing::TestParamInfo<ReviewedRow>& case_info) {
    std::string name;
    for (char c : case_info.param.key) {
        if (ascii::is_alnum(c)) {
            name += c;
        } else if (c == '&') {
            name += "and";
        } else {
            name += '_';
        }
    }
    return name;
}

class SampleRecordImage : public testing::TestWithParam<ReviewedRow> {};

TEST_P(SampleRecordImage, IsAnExactMatchWithTheCrcEqual) {
    const ReviewedRow& row = GetParam();
    std::optional<quarvel::RomImage> rom = row_image(row);
    if (!rom) {
        GTEST_SKIP() << row.image << " is absent (the ROM collection is looked for at "
                     << roms_dir.string() << ")";
    }
    const std::optional<records::RecordView> record =
        records::find_by_sig_file(sample_table(), row.key);
    ASSERT_TRUE(record.has_value()) << row.where << ": no record " << row.key;
    std::vector<quarvel::ExactMatch> matches = quarvel::exact_matches(sample_table(), *rom);
    auto match = std::find_if(matches.begin(), matches.end(), [&](const quarvel::ExactMatch& m) {
        return sample_table().records[m.index].bios_sig_file == row.key;
    });
    ASSERT_NE(match, matches.end()) << row.key << " is not an exact match of " << row.image;
    EXPECT_TRUE(match->crc_equal) << row.key << ": the record's CRC " << record->crc
                                  << ", the image's " << match->machine_crc;
    EXPECT_EQ(match->score, 100) << row.key;
    EXPECT_TRUE(match->verdict == quarvel::Verdict::a) << row.key << ": not the verdict A";
    // The record's texts keep the text rule at their places in the image.
    for (const auto& [address, text] :
         {std::pair{&record->addr_part_number, &record->part_number},
          std::pair{&record->addr_compatibility, &record->compatibility},
          std::pair{&record->addr_copyright, &record->copyright},
          std::pair{&record->addr_oem_revision, &record->oem_revision}}) {
        auto checked = quarvel::check_text_rule(*rom, quarvel::rom_offset_of(*address), *text);
        EXPECT_TRUE(checked) << row.key << ": " << checked.error().message;
    }
}

INSTANTIATE_TEST_SUITE_P(Reviewed, SampleRecordImage, testing::ValuesIn(rows_with_records()),
                         case_name);

// The image's exact matches whose CRC equals the image's, as "KEY KEY ...".
std::string exact_keys_with_equal_crc(const quarvel::RomImage& rom) {
    const records::SignatureTable& table = sample_table();
    std::string keys;
    for (const quarvel::ExactMatch& match : quarvel::exact_matches(table, rom)) {
        if (match.crc_equal) {
            keys +=
                (keys.empty() ? "" : " ") + std::string(table.records[match.index].bios_sig_file);
        }
    }
    return keys;
}

std::string exact_keys_with_equal_crc(const fs::path& path) {
    auto loaded = host::load_rom_image(path.string());
    if (!loaded.has_value()) {
        return "(unreadable: " + loaded.error().message + ")";
    }
    return exact_keys_with_equal_crc(loaded.value().bytes);
}

// A system BIOS image: a far jump at the reset vector FFFF0h.
bool is_system_image(const quarvel::RomImage& rom) {
    return rom[0xFFF0] == 0xEA;
}

// Every system BIOS file of the collection, copies of one image under other names included,
// and every interleaved pair.
TEST(SampleDatabase, EveryImageOfTheCollectionIsKnownExactly) {
    std::vector<test_support::CorpusImage> images = test_support::shared_rom_images();
    if (images.empty()) {
        GTEST_SKIP() << "the ROM collection " << roms_dir.string() << " is absent";
    }
    int known = 0;
    for (const test_support::CorpusImage& image : images) {
        quarvel::RomImage rom = host::rom_from_bytes(image.bytes, image.name).bytes;
        if (!is_system_image(rom)) {
            continue;
        }
        ++known;
        EXPECT_NE(exact_keys_with_equal_crc(rom), "") << image.name;
    }
    for (const test_support::CorpusImage& pair : test_support::shared_pair_images()) {
        ++known;
        EXPECT_NE(exact_keys_with_equal_crc(host::rom_from_bytes(pair.bytes, pair.name).bytes), "")
            << pair.name;
    }
    EXPECT_GE(known, 420);
}

// No text of a record stands at its place in a BIOS of another maker: the video parameter
// table, the ROM BASIC and copyright notices that clones copied are no texts of the BIOS's
// own. The maker of an image is the one its facts name, as the record builder takes it;
// the record of an image whose facts name no maker is checked against the images of every
// maker.
TEST(SampleDatabase, NoTextStandsAtItsPlaceInAnotherMakersBios) {
    std::vector<test_support::CorpusImage> images = test_support::shared_rom_images();
    if (images.empty()) {
        GTEST_SKIP() << "the ROM collection " << roms_dir.string() << " is absent";
    }
    std::vector<test_support::CorpusImage> pairs = test_support::shared_pair_images();
    images.insert(images.end(), pairs.begin(), pairs.end());
    struct Known {
        quarvel::RomImage rom;
        std::string maker;
        std::string name;
    };
    std::vector<Known> known;
    for (const test_support::CorpusImage& image : images) {
        host::RomWindow window = host::rom_from_bytes(image.bytes, image.name);
        if (!is_system_image(window.bytes)) {
            continue;
        }
        known.push_back(
            {window.bytes,
             quarvel::read_rom_facts(window.bytes, window.image_bytes, window.image_sum).maker,
             image.name});
    }
    const records::SignatureTable& table = sample_table();
    for (const Known& own : known) {
        for (const quarvel::ExactMatch& match : quarvel::exact_matches(table, own.rom)) {
            const records::RecordView record = table.records[match.index];
            if (!match.crc_equal) {
                continue;
            }
            for (const auto& [address, text] :
                 {std::pair{&record.addr_part_number, &record.part_number},
                  std::pair{&record.addr_compatibility, &record.compatibility},
                  std::pair{&record.addr_copyright, &record.copyright},
                  std::pair{&record.addr_oem_revision, &record.oem_revision}}) {
                // A maker's own notice stands in the clones that copied it.
                if (text->empty() ||
                    (!own.maker.empty() && quarvel::maker_named_in(*text) == own.maker)) {
                    continue;
                }
                for (const Known& other : known) {
                    if (!other.maker.empty() && other.maker != own.maker &&
                        quarvel::rom_text_at(other.rom, *address, *text) == *text) {
                        ADD_FAILURE() << record.bios_sig_file << " (" << own.maker << "): \""
                                      << *text << "\" stands at " << *address << " in "
                                      << other.name << " (" << other.maker << ") too";
                    }
                }
            }
        }
    }
}

TEST(SampleDatabase, EveryInstalledDebianBiosImageIsKnownExactly) {
    std::vector<fs::path> images;
    for (const char* dir : {"/usr/share/seabios", "/usr/share/bochs"}) {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(dir, ec)) {
            std::string name = entry.path().filename().string();
            if (entry.is_regular_file() &&
                (name.rfind("bios", 0) == 0 || name.rfind("BIOS-", 0) == 0)) {
                images.push_back(entry.path());
            }
        }
    }
    if (images.empty()) {
        GTEST_SKIP() << "no system BIOS images of the Debian packages seabios and bochsbios "
                        "are installed";
    }
    for (const fs::path& path : images) {
        EXPECT_NE(exact_keys_with_equal_crc(path), "") << path.string();
    }
}

// --- TALVOR on the sample database --------------------------------------------------------

class RunDir : public test_support::WorkDir {
  public:
    RunDir() : WorkDir("sample-db") {}
};

// Runs the real TALVOR in `dir`, its standard output and error on a file; the exit status.
int run_talvor(const RunDir& dir) {
    fs::path out_path = dir.path() / ".output";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.path().c_str()) != 0) {
            _exit(126);
        }
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int in = open("/dev/null", O_RDONLY);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        dup2(in, STDIN_FILENO);
        execl(TALVOR_BIN, TALVOR_BIN, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The linear address an address text names, read as TALVOR reads it.
unsigned long linear_address(std::string_view text) {
    return std::stoul(std::string(text), nullptr, 16);
}

TEST(SampleDatabase, TalvorConvertsItAndFlagsOnlyAddressesBelowTheRom) {
    RunDir dir;
    fs::copy_file(data_dir / "quarvel.dba", dir.path() / "QUARVEL.DBA");
    ASSERT_EQ(run_talvor(dir), 0) << test_support::read_existing_file(dir.path() / ".output");

    const records::SignatureTable& table = sample_table();
    std::size_t below_rom = 0;
    for (const records::RecordView record : table.records) {
        for (const std::string_view* address :
             {&record.addr_date, &record.addr_model, &record.addr_part_number,
              &record.addr_compatibility, &record.addr_copyright, &record.addr_oem_revision}) {
            if (linear_address(*address) < 0xF0000) {
                ++below_rom;
            }
        }
    }

    std::string report = test_support::read_existing_file(dir.path() / "QUARVELS.TXT");
    EXPECT_NE(
        report.find("*** Total BIOS Signatures:  " + std::to_string(table.records.size()) + "\r\n"),
        std::string::npos);
    // A flagged report line shows "*" before the segment:offset of its address.
    std::size_t flagged = 0;
    std::istringstream lines(report);
    std::string line;
    while (std::getline(lines, line)) {
        std::size_t arrow = line.find(" --> ");
        if (line.rfind("  ", 0) == 0 && arrow != std::string::npos && arrow >= 10 &&
            line[arrow - 10] == '*') {
            ++flagged;
            std::string segment = line.substr(arrow - 9, 4);
            EXPECT_LT(std::stoul(segment, nullptr, 16), 0xF000ul) << line;
        }
    }
    EXPECT_EQ(flagged, below_rom);
    if (below_rom == 0) {
        EXPECT_EQ(report.find("possible bad addresses!"), std::string::npos);
    }
}

}  // namespace
