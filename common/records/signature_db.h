// The signature record, the in-memory signature table and the database file's form.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/record_reader.h"

namespace records {

// A record's nineteen texts as values: what is made from an image, written to the file
// and put into a table.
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

// A record's nineteen texts as views: of a record in a table (valid as long as the table
// is), or of a SignatureRecord (as long as it is).
struct RecordView {
    std::string_view pc;
    std::string_view bios_id;
    std::string_view source;
    std::string_view bios_id_date;
    std::string_view bios_sig_file;
    std::string_view addr_date;
    std::string_view date;
    std::string_view addr_model;
    std::string_view model;
    std::string_view addr_part_number;
    std::string_view part_number;
    std::string_view addr_compatibility;
    std::string_view compatibility;
    std::string_view addr_copyright;
    std::string_view copyright;
    std::string_view addr_oem_revision;
    std::string_view oem_revision;
    std::string_view addr_crc;
    std::string_view crc;

    RecordView() = default;
    RecordView(const SignatureRecord& record);  // NOLINT: a record is viewed where one is read
    SignatureRecord values() const;
};

constexpr std::size_t signature_field_count = 19;

// Where each field stands among the nineteen (in signature_fields and in the file's lines).
enum class FieldIndex : std::size_t {
    pc,
    bios_id,
    source,
    bios_id_date,
    bios_sig_file,
    addr_date,
    date,
    addr_model,
    model,
    addr_part_number,
    part_number,
    addr_compatibility,
    compatibility,
    addr_copyright,
    copyright,
    addr_oem_revision,
    oem_revision,
    addr_crc,
    crc,
};
// The longest value the database file carries.
constexpr std::size_t signature_value_max = 255;

// The nineteen fields in file order, with the names the screen values use.
struct SignatureField {
    std::string_view name;
    std::string SignatureRecord::*member;
    std::string_view RecordView::*view;
};
extern const std::array<SignatureField, signature_field_count> signature_fields;

// The records of a table in file order, held compactly: their texts in one arena (the
// database file's own text, when the table is read from one), each record the offsets
// and lengths of its nineteen texts there. Records are read as RecordView values.
class SignatureRecords {
  public:
    class iterator {
      public:
        using value_type = RecordView;
        using difference_type = std::ptrdiff_t;
        iterator() = default;
        iterator(const SignatureRecords* records, std::size_t index)
            : records_(records), index_(index) {}
        RecordView operator*() const { return (*records_)[index_]; }
        iterator& operator++() {
            ++index_;
            return *this;
        }
        iterator operator++(int) {
            iterator before = *this;
            ++index_;
            return before;
        }
        bool operator==(const iterator& other) const { return index_ == other.index_; }

      private:
        const SignatureRecords* records_ = nullptr;
        std::size_t index_ = 0;
    };

    SignatureRecords() = default;
    SignatureRecords(std::initializer_list<SignatureRecord> records);
    SignatureRecords(const std::vector<SignatureRecord>& records);  // NOLINT: records as a table

    std::size_t size() const { return stored_.size(); }
    bool empty() const { return stored_.empty(); }
    RecordView operator[](std::size_t index) const;
    RecordView at(std::size_t index) const;  // std::out_of_range past the end
    // One text of a record, the others not looked at: for scans over many records.
    std::string_view text(std::size_t index, FieldIndex field) const {
        const Stored& stored = stored_[index];
        const auto k = static_cast<std::size_t>(field);
        return std::string_view(arena_.data() + stored.offset[k], stored.length[k]);
    }
    RecordView front() const { return (*this)[0]; }
    RecordView back() const { return (*this)[size() - 1]; }
    iterator begin() const { return iterator(this, 0); }
    iterator end() const { return iterator(this, size()); }

    // Adds a record at the end, its texts copied into the arena.
    void push_back(const RecordView& record);
    void reserve(std::size_t records) { stored_.reserve(records); }
    // The bytes the table holds: the arena and the records' offsets.
    std::size_t memory_bytes() const;

  private:
    friend struct SignatureTableReader;

    // Where a record's texts are: field k is arena_[offset[k], offset[k] + length[k]).
    struct Stored {
        std::array<std::uint32_t, signature_field_count> offset{};
        std::array<std::uint8_t, signature_field_count> length{};
    };

    std::string arena_;
    std::vector<Stored> stored_;
};

struct SignatureTable {
    SignatureRecords records;             // file order
    std::optional<long long> bios_count;  // the count line; displayed, never computed
};

// Builds the table from the entries of a database file: known_bios entries of nineteen
// texts of at most signature_value_max characters each, and one bios_count entry of one
// integer. Anything else is an error naming the line (and the field).
base::Result<SignatureTable> build_signature_table(const std::vector<Entry>& entries,
                                                   std::string_view file_name);
// The table of a database file's text, as read_entries and build_signature_table make it,
// with the same errors. The text becomes the table's arena. A large file is read on
// `threads` threads (0: one per core).
base::Result<SignatureTable> parse_signature_file(std::string text, std::string_view file_name,
                                                  unsigned threads = 0);

// QUARVEL shows the count line's number and so needs it: an error naming the file when
// the table has no count line.
base::Result<void> check_count_line(const SignatureTable& table, std::string_view file_name);

// The records whose model equals `model` exactly, in file order.
std::vector<RecordView> find_by_model(const SignatureTable& table, std::string_view model);
// The first record whose bios_sig_file equals `sig_file` exactly, and where it is.
std::optional<RecordView> find_by_sig_file(const SignatureTable& table, std::string_view sig_file);
std::optional<std::size_t> index_of_sig_file(const SignatureTable& table,
                                             std::string_view sig_file);
// For each of a few names, the index of the first record of that name: one pass over the
// table, ended as soon as every name is found, in runs on `threads` threads (0: one per
// core) for a large table.
std::vector<std::optional<std::size_t>> indices_of_sig_files(
    const SignatureTable& table, const std::vector<std::string_view>& sig_files,
    unsigned threads = 1);
// Every record whose bios_sig_file equals `sig_file`, in file order.
std::vector<RecordView> find_all_by_sig_file(const SignatureTable& table,
                                             std::string_view sig_file);

// The database line of a record, as the file form writes it (no escapes: values hold no
// quote or backslash).
std::string format_signature_line(const RecordView& record);
// Whether a record can be written to the database file; the error says why not.
base::Result<void> check_signature_values(const RecordView& record);

}  // namespace records
