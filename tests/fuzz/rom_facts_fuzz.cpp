// Fuzz target: the ROM facts reader, on any bytes as a ROM image, as --identify reads
// it. Every text it reports holds no control character (printable ASCII, and the accented
// letters of code page 437 inside a name such as "Köhlmann"), every date has the form
// MM/DD/YY, and the image's size is the one given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "host/rom_window.h"
#include "quarvel/rom_facts.h"

namespace {

using fuzz::check;

bool printable(const std::string& text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            return false;
        }
    }
    return true;
}

bool date_shaped(const std::string& text) {
    if (text.size() != 8 || text[2] != '/' || text[5] != '/') {
        return false;
    }
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;  // an empty file is refused before its facts are read
    }
    std::string_view image = fuzz::as_text(data, size);
    host::RomWindow window = host::rom_from_bytes(image, "fuzz.bin");
    quarvel::RomFacts facts =
        quarvel::read_rom_facts(window.bytes, window.image_bytes, window.image_sum);
    check(facts.size == size);
    check(printable(facts.maker) && printable(facts.version.text) &&
          printable(facts.id_string.text));
    check(facts.id_date.empty() || date_shaped(facts.id_date));
    for (const std::string& date : facts.dates) {
        check(date_shaped(date));
    }
    check(!quarvel::rom_kind_name(facts.kind).empty());
    return 0;
}
