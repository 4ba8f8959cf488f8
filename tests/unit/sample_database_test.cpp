// The shipped sample database against the ROM images it was made from: every record whose
// image is present is an exact match of that image with the CRC equal, the keys are unique
// and of the file form, the family tree's keys are used only where the reviewed texts say
// so, the count line is true, and TALVOR converts the file without a fatal stop and flags
// only addresses that really lie below the ROM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/rom_window.h"
#include "korvath/tree_data.h"
#include "quarvel/rom_reader.h"
#include "quarvel/scoring.h"
#include "records/signature_db.h"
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

// One row of a reviewed text file: the image a record is made from and its texts.
struct ReviewedRow {
    std::string where;  // file:line
    std::string image;  // relative to the ROM collection, or absolute
    std::string key;
    std::string pc;
    std::string bios_id;
    std::string source;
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
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(data_dir / "records")) {
        if (entry.path().extension() == ".tsv") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<ReviewedRow> rows;
    for (const fs::path& file : files) {
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (line.empty() || line[0] == '#') {
                continue;
            }
            std::vector<std::string> c = split_tabs(line);
            std::string where = file.filename().string() + ":" + std::to_string(number);
            if (c.size() != 7) {
                throw std::runtime_error(where + ": expected 7 columns");
            }
            rows.push_back({where, c[0], c[1], c[2], c[3], c[4], c[5], c[6]});
        }
    }
    return rows;
}

const std::vector<ReviewedRow>& all_rows() {
    static const std::vector<ReviewedRow> rows = reviewed_rows();
    return rows;
}

fs::path image_path(const ReviewedRow& row) {
    fs::path image = row.image;
    return image.is_absolute() ? image : roms_dir / image;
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

TEST(SampleDatabase, CountLineEqualsTheNumberOfRecords) {
    const records::SignatureTable& table = sample_table();
    ASSERT_TRUE(table.bios_count.has_value());
    EXPECT_EQ(*table.bios_count, static_cast<long long>(table.records.size()));
}

TEST(SampleDatabase, KeysAreUniqueAndOfTheFileForm) {
    std::set<std::string> seen;
    for (const records::SignatureRecord& record : sample_table().records) {
        const std::string& key = record.bios_sig_file;
        EXPECT_TRUE(seen.insert(key).second) << key << " stands twice";
        EXPECT_TRUE(key.size() >= 1 && key.size() <= 8) << key;
        EXPECT_TRUE(std::all_of(key.begin(), key.end(), is_key_character)) << key;
        auto writable = records::check_signature_values(record);
        EXPECT_TRUE(writable) << key << ": " << (writable ? "" : writable.error().message);
    }
}

TEST(SampleDatabase, EveryReviewedRowHasItsRecordWithItsTexts) {
    const records::SignatureTable& table = sample_table();
    for (const ReviewedRow& row : all_rows()) {
        const records::SignatureRecord* record = records::find_by_sig_file(table, row.key);
        if (record == nullptr) {
            // Only a row whose image was never at hand may lack its record.
            EXPECT_FALSE(fs::exists(image_path(row)))
                << row.where << ": no record " << row.key << " although its image is present";
            continue;
        }
        EXPECT_EQ(record->pc, row.pc) << row.where;
        EXPECT_EQ(record->bios_id, row.bios_id) << row.where;
        EXPECT_EQ(record->source, row.source) << row.where;
        EXPECT_EQ(record->bios_id_date, row.bios_id_date) << row.where;
    }
}

// A tree key names the node's BIOS: the reviewed row that takes one says which node it
// means, and no other record of the database takes a key of the tree.
TEST(SampleDatabase, TreeKeysOnlyWhereTheReviewedTextsNameTheNode) {
    const std::map<std::string, std::string> labels = tree_labels_by_key();
    std::set<std::string> tree_keys_meant;
    for (const ReviewedRow& row : all_rows()) {
        auto node = labels.find(row.key);
        if (row.node.empty()) {
            EXPECT_EQ(node, labels.end())
                << row.where << ": " << row.key << " is the key of the tree node \""
                << (node == labels.end() ? "" : node->second) << "\"";
        } else {
            ASSERT_NE(node, labels.end()) << row.where << ": no tree node has key " << row.key;
            EXPECT_EQ(node->second, row.node) << row.where << ": the node of " << row.key;
            tree_keys_meant.insert(row.key);
        }
    }
    for (const records::SignatureRecord& record : sample_table().records) {
        if (labels.count(record.bios_sig_file) != 0) {
            EXPECT_EQ(tree_keys_meant.count(record.bios_sig_file), 1u)
                << record.bios_sig_file << " (" << record.pc << ") takes a tree key";
        }
    }
}

TEST(SampleDatabase, TheTreeRootHasARecord) {
    const korvath::TreeRow& root = korvath::family_tree_rows.front();
    ASSERT_EQ(root.level, 1);
    EXPECT_NE(records::find_by_sig_file(sample_table(), std::string(root.key)), nullptr)
        << "no record for the root \"" << root.label << "\" (" << root.key << ")";
}

std::string case_name(const testing::TestParamInfo<ReviewedRow>& case_info) {
    std::string name;
    for (char c : case_info.param.key) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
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
    if (!row.image.empty() && !fs::path(row.image).is_absolute() && !fs::is_directory(roms_dir)) {
        GTEST_SKIP() << "the ROM collection " << roms_dir.string()
                     << " is absent; the images of the sample database cannot be checked";
    }
    fs::path path = image_path(row);
    if (!fs::exists(path)) {
        GTEST_SKIP() << path.string() << " is absent";
    }
    auto loaded = host::load_rom_image(path.string());
    ASSERT_TRUE(std::holds_alternative<host::RomWindow>(loaded)) << std::get<std::string>(loaded);
    const quarvel::RomImage& rom = std::get<host::RomWindow>(loaded).bytes;

    const records::SignatureTable& table = sample_table();
    const records::SignatureRecord* record = records::find_by_sig_file(table, row.key);
    ASSERT_NE(record, nullptr) << row.where << ": no record " << row.key;
    auto index = static_cast<std::size_t>(record - table.records.data());

    std::vector<quarvel::ExactMatch> matches = quarvel::exact_matches(table, rom);
    auto match = std::find_if(matches.begin(), matches.end(),
                              [&](const quarvel::ExactMatch& m) { return m.index == index; });
    ASSERT_NE(match, matches.end()) << row.key << " is not an exact match of " << path.string();
    EXPECT_TRUE(match->crc_equal) << row.key << ": the record's CRC " << record->crc
                                  << ", the image's " << match->machine_crc;
    EXPECT_EQ(match->score, 100) << row.key;
    EXPECT_TRUE(match->verdict == quarvel::Verdict::a) << row.key << ": not the verdict A";
}

INSTANTIATE_TEST_SUITE_P(Reviewed, SampleRecordImage, testing::ValuesIn(all_rows()), case_name);

// The image's exact matches whose CRC equals the image's, as "KEY KEY ...".
std::string exact_keys_with_equal_crc(const fs::path& path) {
    auto loaded = host::load_rom_image(path.string());
    if (!std::holds_alternative<host::RomWindow>(loaded)) {
        return "(unreadable: " + std::get<std::string>(loaded) + ")";
    }
    const records::SignatureTable& table = sample_table();
    std::string keys;
    for (const quarvel::ExactMatch& match :
         quarvel::exact_matches(table, std::get<host::RomWindow>(loaded).bytes)) {
        if (match.crc_equal) {
            keys += (keys.empty() ? "" : " ") + table.records[match.index].bios_sig_file;
        }
    }
    return keys;
}

// Every file of the collection, copies of one image under other names included.
TEST(SampleDatabase, EveryImageOfTheCollectionIsKnownExactly) {
    fs::path manifest = roms_dir / "MANIFEST.tsv";
    if (!fs::exists(manifest)) {
        GTEST_SKIP() << "the ROM collection " << roms_dir.string() << " is absent";
    }
    std::ifstream in(manifest);
    std::string line;
    std::getline(in, line);  // the column names
    int images = 0;
    while (std::getline(in, line)) {
        fs::path path = roms_dir / split_tabs(line).front();
        if (!fs::exists(path)) {
            continue;
        }
        ++images;
        EXPECT_NE(exact_keys_with_equal_crc(path), "") << path.string();
    }
    EXPECT_GT(images, 0);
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
unsigned long linear_address(const std::string& text) {
    return std::stoul(text, nullptr, 16);
}

TEST(SampleDatabase, TalvorConvertsItAndFlagsOnlyAddressesBelowTheRom) {
    RunDir dir;
    fs::copy_file(data_dir / "quarvel.dba", dir.path() / "QUARVEL.DBA");
    ASSERT_EQ(run_talvor(dir), 0) << test_support::read_existing_file(dir.path() / ".output");

    const records::SignatureTable& table = sample_table();
    std::size_t below_rom = 0;
    for (const records::SignatureRecord& record : table.records) {
        for (const std::string* address :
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
