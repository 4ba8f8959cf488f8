// Fuzz target: --make-record, on any bytes as a ROM image. The record is made from the
// window the image gives, as the command line does; when the record can stand in the
// database, its line reads back through the database reader to the same values, and
// every address it names lies in the ROM segment.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "host/rom_window.h"
#include "quarvel/make_record.h"
#include "records/signature_db.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;  // refused before a record is made
    }
    std::string_view image = fuzz::as_text(data, size);
    host::RomWindow window = host::rom_from_bytes(image, "fuzz.bin");
    std::uint16_t start = quarvel::image_range_start(window.bytes, window.image_bytes);
    quarvel::RecordLabels labels{"FUZZ", "fuzz.bin"};
    records::SignatureRecord record = quarvel::make_record(window.bytes, start, labels);
    for (const std::string* address :
         {&record.addr_date, &record.addr_model, &record.addr_part_number,
          &record.addr_compatibility, &record.addr_copyright, &record.addr_oem_revision,
          &record.addr_crc}) {
        check(address->size() == 5 && address->front() == 'F');
    }
    if (!records::check_signature_values(record)) {
        return 0;  // --make-record says why the record cannot stand in the database
    }
    auto read = records::parse_signature_file(
        records::format_signature_line(record) + "\r\nbios_count(1)\r\n", "made");
    check(read.has_value() && read->records.size() == 1);
    for (const records::SignatureField& field : records::signature_fields) {
        check(read->records[0].*field.view == record.*field.member);
    }
    return 0;
}
