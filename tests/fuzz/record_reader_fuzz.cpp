// Fuzz target: the record reader and the signature table, on any bytes as a database file.
// Whatever the file, the reader ends with a table or an error naming a line, the same when
// it reads the file in pieces on threads; a record it reads that the file form can carry
// is written back by format_signature_line and read again to the same values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "records/record_reader.h"
#include "records/signature_db.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzz::as_text(data, size);
    auto entries = records::read_entries(text, "quarvel.dba");
    if (!entries) {
        check(entries.error().message.starts_with("quarvel.dba, line "));
        return 0;
    }
    auto table = records::build_signature_table(*entries, "quarvel.dba");
    if (!table) {
        check(table.error().message.starts_with("quarvel.dba, line "));
        return 0;
    }
    // The table read in pieces on threads is the same.
    auto pieces = records::parse_signature_file(std::string(text), "quarvel.dba", 3);
    check(pieces.has_value() && pieces->records.size() == table->records.size() &&
          pieces->bios_count == table->bios_count);
    for (std::size_t i = 0; i < table->records.size(); ++i) {
        const records::RecordView record = table->records[i];
        for (const records::SignatureField& field : records::signature_fields) {
            check((record.*field.view).size() <= records::signature_value_max);
            check(pieces->records[i].*field.view == record.*field.view);
        }
        if (!records::check_signature_values(record)) {
            continue;
        }
        auto again = records::parse_signature_file(records::format_signature_line(record), "x");
        check(again.has_value() && again->records.size() == 1);
        for (const records::SignatureField& field : records::signature_fields) {
            check(again->records[0].*field.view == record.*field.view);
        }
    }
    return 0;
}
