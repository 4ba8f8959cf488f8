/*
 * Replays queued keys in order and records, for each one read, the screen as last flushed before
 * it.
 */
#include "host/headless_backend.h"

namespace host {

void HeadlessBackend::flush(const VideoMemory& video, bool /*force*/) {
    shown = video;
}

BiosKey HeadlessBackend::read_key() {
    if (keys_.empty()) {
        throw KeyScriptExhausted();
    }
    // Comes after the empty check, so a read that throws records no screen.
    screens_at_reads.push_back(shown);
    BiosKey key = keys_.front();
    keys_.pop_front();
    ++keys_read;
    return key;
}

void HeadlessBackend::push_keys(std::initializer_list<BiosKey> keys) {
    for (BiosKey key : keys) {
        keys_.push_back(key);
    }
}

void HeadlessBackend::push_text(std::string_view text) {
    for (char c : text) {
        keys_.push_back(char_key(static_cast<std::uint8_t>(c)));
    }
}

}  // namespace host
