// The shipped database and the demonstration database, for tests that identify the demo
// image (made from the demonstration records) and the free BIOS images of the shipped
// records in one run.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>

#include "support/work_dir.h"

namespace test_support {

// data/demo/quarvel.dba: the demonstration records QVDEMO01 to QVDEMO04 alone.
inline std::filesystem::path demo_database_path() {
    return std::filesystem::path(DEMO_DATA_DIR) / "quarvel.dba";
}

// The records of the demonstration database, then those of the shipped one, with one
// count line: a database in which the demo image and the shipped records' images are known.
inline std::string demo_and_shipped_database() {
    std::string text;
    long long count = 0;
    for (const std::filesystem::path& path :
         {demo_database_path(), std::filesystem::path(PROJECT_DATA_DIR) / "quarvel.dba"}) {
        std::istringstream lines(read_existing_file(path));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("known_bios(", 0) == 0) {
                text += line + "\n";
                ++count;
            }
        }
    }
    return text + "bios_count(" + std::to_string(count) + ")\r\n";
}

}  // namespace test_support
