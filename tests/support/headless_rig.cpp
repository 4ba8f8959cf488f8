/*
 * Moves the process into a scratch directory and back.
 */
#include "support/headless_rig.h"

namespace test_support {

// previous_ is already saved here.
TempDir::TempDir() {
    std::filesystem::current_path(dir_.path());
}

// ec keeps a failed return from throwing.
TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

}  // namespace test_support
