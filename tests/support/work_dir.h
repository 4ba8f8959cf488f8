// A temporary working directory for a test, removed with everything in it afterwards
// (optionally with the shipped data files and a blank ROM image), and whole-file reads.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace test_support {

// A whole file; empty when there is none (a file a program did not write reads empty).
inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A whole file that must be there, such as a fixture or a shipped data file.
inline std::string read_existing_file(const std::filesystem::path& path) {
    if (!std::filesystem::is_regular_file(path)) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return read_file(path);
}

// A data file as the project ships it (data/NAME), which must be there.
inline std::string shipped_data_file(const std::string& name) {
    return read_existing_file(std::filesystem::path(PROJECT_DATA_DIR) / name);
}

class WorkDir {
  public:
    // A new directory in the system's temporary directory, named from `prefix`.
    explicit WorkDir(const std::string& prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary directory from " + pattern);
        }
        path_ = pattern;
    }
    ~WorkDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return read_file(path_ / name); }
    // The names of the directory's entries, sorted.
    std::vector<std::string> file_names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The shipped layouts and database, as QUARVEL finds them in its current directory.
    void add_shipped_data() const {
        for (const char* name : {"quarvel1.scr", "quarvel2.scr", "quarvel.dba"}) {
            std::filesystem::copy_file(std::filesystem::path(PROJECT_DATA_DIR) / name,
                                       path_ / name);
        }
    }
    // The demonstration database (QVDEMO01 to QVDEMO04) in place of the shipped one: a small
    // database whose records the tests know.
    void add_demo_database() const {
        std::filesystem::copy_file(std::filesystem::path(DEMO_DATA_DIR) / "quarvel.dba",
                                   path_ / "quarvel.dba",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // rom.bin: a 64 KiB image of FFh bytes, which no record matches.
    void add_blank_rom() const { write("rom.bin", std::string(65536, '\xFF')); }

  private:
    std::filesystem::path path_;
};

}  // namespace test_support
