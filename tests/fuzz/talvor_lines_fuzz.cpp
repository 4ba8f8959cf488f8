// Fuzz target: TALVOR's reading of the database, on any bytes as QUARVEL.DBA: the line
// splitter (line ends, the 1024-character limit, 00h and 1Ah), the split of a record line
// into fields, the address conversion and the field statistics. A line holds no line end
// and no 00h and is at most 1024 characters; a field is at most 255.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/stream_file.h"
#include "talvor/address.h"
#include "talvor/database_lines.h"
#include "talvor/fatal_stop.h"
#include "talvor/statistics.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The bytes as a file, read through the same stream reader as a run.
    int fd = ::memfd_create("quarvel.dba", MFD_CLOEXEC);
    check(fd >= 0);
    for (std::size_t written = 0; written < size;) {
        ssize_t n = ::write(fd, data + written, size - written);
        check(n > 0);
        written += static_cast<std::size_t>(n);
    }
    ::lseek(fd, 0, SEEK_SET);
    base::Result<host::StreamReader> in =
        host::StreamReader::open("/proc/self/fd", std::to_string(fd));
    check(in.has_value());

    talvor::Statistics stats;
    talvor::clear_statistics(stats);
    std::string line;
    std::size_t lines = 0;
    while (talvor::more_lines(*in)) {
        if (talvor::read_line(*in, line) == talvor::LineRead::none) {
            break;  // a last line of nothing but 1Ah
        }
        check(++lines <= size + 1);
        check(line.size() <= talvor::line_max);
        check(line.find_first_of(std::string("\r\n\0", 3)) == std::string::npos);
        if (talvor::is_totals_line(line)) {
            continue;
        }
        auto fields = talvor::split_record_line(line);
        for (std::string_view field : fields) {
            check(field.size() <= talvor::field_max);
        }
        for (std::size_t n = 0; n < talvor::address_type_count; ++n) {
            std::string_view address = fields[5 + 2 * n];
            if (auto value = talvor::address_value(address)) {
                check(talvor::display_form(*value).size() == 9);
                talvor::note_address(stats, talvor::address_type(n), address, *value);
            }
            talvor::note_value(stats, talvor::address_type(n), fields[6 + 2 * n]);
        }
        talvor::note_value(stats, talvor::FieldType::machine, fields[0]);
        talvor::note_value(stats, talvor::FieldType::bios, fields[1]);
    }
    in->close();
    ::close(fd);
    return 0;
}
