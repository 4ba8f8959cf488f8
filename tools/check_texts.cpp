// check_texts: reports every field of a database that breaks the text rule, the rule that
// the record builder keeps for the texts it chooses (quarvel/text_rule.h).
//
//   check_texts DATABASE [IMAGE...]
//
// The texts of every record that come from its image (bios_id, part_number,
// compatibility, copyright, oem_revision) are checked as texts; pc, the machine's name as a
// maintainer gives it, only for printable ASCII. For each IMAGE, the records that identify it
// exactly with the CRC equal are its own: their four signature texts are checked at their places in
// it as well, so that a text cut inside a word or at a byte outside ASCII is found. One line
// per fault, "KEY field: why"; the exit status is 0 without faults, 1 with some, 2 when the
// database or an image cannot be read.
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/files.h"
#include "host/rom_window.h"
#include "quarvel/rom_reader.h"
#include "quarvel/scoring.h"
#include "quarvel/text_rule.h"
#include "records/signature_db.h"

namespace {

struct TextField {
    const char* name;
    std::string records::SignatureRecord::*address;  // null: not a ROM text
    std::string records::SignatureRecord::*text;
};

constexpr TextField text_fields[] = {
    {"bios_id", nullptr, &records::SignatureRecord::bios_id},
    {"part_number", &records::SignatureRecord::addr_part_number,
     &records::SignatureRecord::part_number},
    {"compatibility", &records::SignatureRecord::addr_compatibility,
     &records::SignatureRecord::compatibility},
    {"copyright", &records::SignatureRecord::addr_copyright, &records::SignatureRecord::copyright},
    {"oem_revision", &records::SignatureRecord::addr_oem_revision,
     &records::SignatureRecord::oem_revision},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: check_texts DATABASE [IMAGE...]\n");
        return 2;
    }
    auto database = host::read_file(argv[1]);
    if (!database) {
        std::fprintf(stderr, "check_texts: %s\n", database.error().message.c_str());
        return 2;
    }
    auto parsed = records::parse_signature_file(database->bytes, argv[1]);
    if (!parsed) {
        std::fprintf(stderr, "check_texts: %s\n", parsed.error().message.c_str());
        return 2;
    }
    const records::SignatureTable& table = *parsed;

    std::set<std::pair<std::string, std::string>> faults;  // (key and field, why), once each
    std::vector<std::string> lines;
    auto report = [&](const records::SignatureRecord& record, const char* field,
                      const std::string& why) {
        if (faults.insert({record.bios_sig_file + " " + field, why}).second) {
            lines.push_back(record.bios_sig_file + " " + field + ": " + why);
        }
    };
    for (const records::RecordView view : table.records) {
        const records::SignatureRecord record = view.values();
        for (const TextField& field : text_fields) {
            if (auto checked = quarvel::check_text_rule(record.*field.text); !checked) {
                report(record, field.name, checked.error().message);
            }
        }
    }
    for (int i = 2; i < argc; ++i) {
        auto loaded = host::load_rom_image(argv[i]);
        if (!loaded) {
            std::fprintf(stderr, "check_texts: %s\n", loaded.error().message.c_str());
            return 2;
        }
        const quarvel::RomImage& rom = loaded.value().bytes;
        for (const quarvel::ExactMatch& match : quarvel::exact_matches(table, rom)) {
            if (!match.crc_equal) {
                continue;
            }
            const records::SignatureRecord record = table.records[match.index].values();
            for (const TextField& field : text_fields) {
                if (field.address == nullptr || (record.*field.text).empty()) {
                    continue;
                }
                std::uint16_t offset = quarvel::rom_offset_of(record.*field.address);
                if (auto checked = quarvel::check_text_rule(rom, offset, record.*field.text);
                    !checked) {
                    report(record, field.name, checked.error().message);
                }
            }
        }
    }
    for (const std::string& line : lines) {
        std::printf("%s\n", line.c_str());
    }
    return lines.empty() ? 0 : 1;
}
