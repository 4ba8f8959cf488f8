// In-memory display and scripted keyboard for tests that drive program logic in-process.
#pragma once

#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "host/backend.h"

namespace host {

// Thrown by read_key when the script has no keys left: a test that forgot a key ends
// instead of hanging.
struct KeyScriptExhausted : std::runtime_error {
    KeyScriptExhausted() : std::runtime_error("the scripted keyboard has no keys left") {}
};

class HeadlessBackend : public Backend {
  public:
    void flush(const VideoMemory& video, bool force) override;
    bool key_waiting() override { return !keys_.empty(); }
    BiosKey read_key() override;
    void beep() override { ++beeps; }
    bool monochrome() const override { return monochrome_display; }
    void release_terminal() override { ++releases; }
    void reclaim_terminal(const VideoMemory& video) override { flush(video, true); }
    // The scripted keys wait for read_key.
    void wait_for(std::span<WatchedFd> watched, int timeout_ms) override {
        ++waits;
        Backend::wait_for(watched, timeout_ms);
    }

    void push_key(BiosKey key) { keys_.push_back(key); }
    void push_keys(std::initializer_list<BiosKey> keys);
    // Each byte of `text` as a character key.
    void push_text(std::string_view text);
    std::size_t keys_left() const { return keys_.size(); }

    VideoMemory shown{};                        // what the display showed at the last flush
    std::vector<VideoMemory> screens_at_reads;  // what it showed each time a key was read
    int beeps = 0;
    int releases = 0;
    int waits = 0;  // waits for something other than a key
    int keys_read = 0;
    bool monochrome_display = false;  // what monochrome() reports

  private:
    std::deque<BiosKey> keys_;
};

}  // namespace host
