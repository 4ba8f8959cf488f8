// A console for KORVATH's tests over a keyboard that says when each key arrives: typed
// ahead (waiting at once, so it cuts a draw pass short), after a number of "key waiting"
// checks (in the middle of a pass), or only when the program waits for a key.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "host/backend.h"
#include "host/headless_backend.h"
#include "host/host.h"
#include "korvath/tree_draw.h"

namespace test_support {

class PacedKeyboard : public host::Backend {
  public:
    static constexpr int when_waited_for = -1;

    void flush(const host::VideoMemory& video, bool /*force*/) override { shown = video; }
    bool key_waiting() override {
        ++checks;
        if (keys_.empty() || keys_.front().delay_checks == when_waited_for) {
            return false;
        }
        if (keys_.front().delay_checks > 0) {
            --keys_.front().delay_checks;
            return false;
        }
        return true;
    }
    host::BiosKey read_key() override {
        if (keys_.empty()) {
            throw host::KeyScriptExhausted();
        }
        screens_at_reads.push_back(shown);
        host::BiosKey key = keys_.front().key;
        keys_.pop_front();
        return key;
    }
    void beep() override {}
    bool monochrome() const override { return monochrome_display; }
    void release_terminal() override {}
    void reclaim_terminal(const host::VideoMemory& video) override { shown = video; }

    // A key that arrives when the program waits for one.
    void type(host::BiosKey key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            keys_.push_back({key, when_waited_for});
        }
    }
    // A key already waiting, or waiting after `after_checks` more "key waiting" questions.
    void type_ahead(host::BiosKey key, int times = 1, int after_checks = 0) {
        for (int i = 0; i < times; ++i) {
            keys_.push_back({key, after_checks});
        }
    }
    std::size_t keys_left() const { return keys_.size(); }

    host::VideoMemory shown{};
    std::vector<host::VideoMemory> screens_at_reads;
    long checks = 0;
    bool monochrome_display = false;  // what monochrome() reports

  private:
    struct Scheduled {
        host::BiosKey key;
        int delay_checks = 0;
    };
    std::deque<Scheduled> keys_;
};

struct KorvathRig {
    KorvathRig()
        : host(std::make_unique<PacedKeyboard>(), {}),
          keys(static_cast<PacedKeyboard&>(host.backend())),
          console(host) {}

    host::Host host;
    PacedKeyboard& keys;
    console::Console console;
};

// The characters of one interior row of the tree window (screen row + 1, column + 1).
inline std::string interior_text(const host::VideoMemory& video, int row, int col = 0,
                                 int length = 78) {
    std::string text;
    for (int c = col; c < col + length; ++c) {
        text += static_cast<char>(video.at(row + 1, c + 1).ch);
    }
    return text;
}

inline std::uint8_t interior_attr(const host::VideoMemory& video, int row, int col) {
    return video.at(row + 1, col + 1).attr;
}

// The interior cells of the tree window, row by row.
inline std::vector<host::Cell> interior_cells(const host::VideoMemory& video) {
    std::vector<host::Cell> cells;
    for (int r = 1; r <= 22; ++r) {
        for (int c = 1; c <= 78; ++c) {
            cells.push_back(video.at(r, c));
        }
    }
    return cells;
}

}  // namespace test_support
