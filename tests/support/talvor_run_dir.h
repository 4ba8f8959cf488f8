// A temporary directory for one run of TALVOR, and the fixtures of tests/fixtures/talvor
// (databases and the reports made of them).
#pragma once

#include <filesystem>
#include <string>

#include "support/work_dir.h"

namespace test_support {

inline std::filesystem::path talvor_fixture(const std::string& name) {
    return std::filesystem::path(TEST_FIXTURES_DIR) / "talvor" / name;
}

class TalvorRunDir : public WorkDir {
  public:
    TalvorRunDir() : WorkDir("talvor-test") {}
    // The fixture `fixture_name`, copied into the directory as `as`.
    void copy_fixture(const std::string& fixture_name,
                      const std::string& as = "QUARVEL.DBA") const {
        std::filesystem::copy_file(talvor_fixture(fixture_name), path() / as);
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(path() / name); }
};

}  // namespace test_support
