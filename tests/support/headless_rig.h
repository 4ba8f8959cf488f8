// A console over the headless back end, for tests that drive program logic in-process.
#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "console/console.h"
#include "host/headless_backend.h"
#include "host/host.h"
#include "support/work_dir.h"

namespace test_support {

// The characters of `length` cells of video memory from row `row`, column `col`, as CP437
// bytes: of the screen now, or of one kept from an earlier moment.
inline std::string screen_text(const host::VideoMemory& video, int row, int col, int length) {
    std::string text;
    for (int c = col; c < col + length; ++c) {
        text += static_cast<char>(video.at(row, c).ch);
    }
    return text;
}

struct HeadlessRig {
    explicit HeadlessRig(host::HostSettings settings = {})
        : host(std::make_unique<host::HeadlessBackend>(), std::move(settings)),
          keys(static_cast<host::HeadlessBackend&>(host.backend())),
          console(host) {}

    host::Host host;
    host::HeadlessBackend& keys;
    console::Console console;

    const host::VideoMemory& video() const { return host.video(); }

    // The characters of one screen row, as CP437 bytes.
    std::string row_text(int row, int col = 0, int length = host::screen_cols) const {
        return screen_text(host.video(), row, col, std::min(length, host::screen_cols - col));
    }
    std::uint8_t attr(int row, int col) const { return host.video().at(row, col).attr; }
    std::uint8_t ch(int row, int col) const { return host.video().at(row, col).ch; }
};

// Runs the test body in a fresh temporary directory, which is the current directory until
// the test ends and is removed then.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return dir_.path(); }
    void write(const std::string& name, std::string_view bytes) const {
        dir_.write(name, std::string(bytes));
    }
    std::string read(const std::string& name) const { return dir_.read(name); }
    std::vector<std::string> file_names() const { return dir_.file_names(); }

  private:
    WorkDir dir_{"quarvel-test"};  // removed after the way back to the previous directory
    std::filesystem::path previous_ = std::filesystem::current_path();
};

}  // namespace test_support
