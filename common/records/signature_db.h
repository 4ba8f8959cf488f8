// The signature record, the in-memory signature table and the database file's form.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_reader.h"

namespace records {

struct SignatureRecord {
    std::string pc;
    std::string bios_id;
    std::string source;
    std::string bios_id_date;
    std::string bios_sig_file;
    std::string addr_date;
    std::string date;
    std::string addr_model;
    std::string model;
    std::string addr_part_number;
    std::string part_number;
    std::string addr_compatibility;
    std::string compatibility;
    std::string addr_copyright;
    std::string copyright;
    std::string addr_oem_revision;
    std::string oem_revision;
    std::string addr_crc;
    std::string crc;
};

constexpr std::size_t signature_field_count = 19;
// The longest value the database file carries.
constexpr std::size_t signature_value_max = 255;

// The nineteen fields in file order, with the names the screen values use.
struct SignatureField {
    std::string_view name;
    std::string SignatureRecord::*member;
};
extern const std::array<SignatureField, signature_field_count> signature_fields;

struct SignatureTable {
    std::vector<SignatureRecord> records;  // file order
    std::optional<long long> bios_count;   // the count line; displayed, never computed
};

// Builds the table from the entries of a database file: known_bios entries of nineteen
// texts of at most signature_value_max characters each, and one bios_count entry of one
// integer. Anything else is an error naming the line (and the field).
base::Result<SignatureTable> build_signature_table(const std::vector<Entry>& entries,
                                                   std::string_view file_name);
// read_entries, then build_signature_table.
base::Result<SignatureTable> parse_signature_file(std::string_view text,
                                                  std::string_view file_name);

// QUARVEL shows the count line's number and so needs it: an error naming the file when
// the table has no count line.
base::Result<void> check_count_line(const SignatureTable& table, std::string_view file_name);

// The records whose model equals `model` exactly, in file order.
std::vector<const SignatureRecord*> find_by_model(const SignatureTable& table,
                                                  std::string_view model);
// The first record whose bios_sig_file equals `sig_file` exactly.
const SignatureRecord* find_by_sig_file(const SignatureTable& table, std::string_view sig_file);
// Every record whose bios_sig_file equals `sig_file`, in file order.
std::vector<const SignatureRecord*> find_all_by_sig_file(const SignatureTable& table,
                                                         std::string_view sig_file);

// The database line of a record, as the file form writes it (no escapes: values hold no
// quote or backslash).
std::string format_signature_line(const SignatureRecord& record);
// Whether a record can be written to the database file; the error says why not.
base::Result<void> check_signature_values(const SignatureRecord& record);

}  // namespace records
