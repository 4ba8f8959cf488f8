// A database of numbered records for the listing tests: record n has the key Kn and the
// machine "PC Kn", its other texts the same in every record, so that what a listing
// prints of each is known.
#pragma once

#include <string>

namespace test_support {

inline std::string numbered_record_line(int n) {
    std::string key = "K" + std::to_string(n);
    return "known_bios(\"PC " + key + "\",\"B\",\"S\",\"D\",\"" + key +
           "\",\"FFFF5\",\"01/01/90\",\"FFFFE\",\"FC\",\"FE000\",\"\",\"FE010\",\"\",\"FE020\","
           "\"\",\"FE030\",\"\",\"FE000\",\"0000\")\r\n";
}

// Records 1 to `records`, and the count line.
inline std::string numbered_database(int records) {
    std::string text;
    for (int i = 1; i <= records; ++i) {
        text += numbered_record_line(i);
    }
    return text + "bios_count(" + std::to_string(records) + ")\r\n";
}

}  // namespace test_support
