// The display and keyboard behind the host layer. Two back ends implement it:
// the real terminal and an in-memory one for tests.
#pragma once

#include <cstddef>
#include <span>

#include "host/keys.h"
#include "host/video.h"

namespace host {

// A descriptor that a wait for something other than a key watches.
struct WatchedFd {
    int fd = -1;
    bool for_writing = false;  // else for reading (a pidfd reads once its process has ended)
    bool ready = false;        // set by the wait: ready, hung up or in error
};

// The most descriptors one wait watches.
constexpr std::size_t watched_fds_max = 4;

// A wait with no keyboard to watch: blocks until one of `watched` is ready or `timeout_ms`
// has passed (-1: no limit).
void wait_without_keyboard(std::span<WatchedFd> watched, int timeout_ms);

class Backend {
  public:
    virtual ~Backend() = default;

    // Brings the display up to date with video memory. Unless `force` is set, a back end
    // may skip the update when the previous one was too recent; the next call catches up.
    virtual void flush(const VideoMemory& video, bool force) = 0;
    // True as soon as a whole key is available; does not take it and does not block.
    virtual bool key_waiting() = 0;
    // Blocks, without using CPU, until a key is available and takes it.
    virtual BiosKey read_key() = 0;
    virtual void beep() = 0;
    // True when the display shows no colours (a terminal without them, or NO_COLOR): the
    // programs then use their monochrome attributes.
    virtual bool monochrome() const = 0;
    // Hands the terminal back in its normal mode, for a child process, and takes it again.
    virtual void release_terminal() = 0;
    virtual void reclaim_terminal(const VideoMemory& video) = 0;
    // Blocks, without using CPU, until one of `watched` (at most watched_fds_max) is ready or
    // `timeout_ms` has passed (-1: no limit), while the program waits for a child that it
    // keeps the terminal from (the printer command). Meanwhile the keyboard keeps the
    // meaning it has while a key is awaited: Ctrl+C ends the program and Ctrl+Z suspends it,
    // and a child in the program's process group gets the signal too, as from the terminal
    // itself; other keys wait for read_key; the screen is drawn again after a stop or a
    // resize. A back end without a keyboard to watch only waits.
    virtual void wait_for(std::span<WatchedFd> watched, int timeout_ms) {
        wait_without_keyboard(watched, timeout_ms);
    }
};

}  // namespace host
