// The display and keyboard behind the host layer. Two back ends implement it:
// the real terminal and an in-memory one for tests.
#pragma once

#include "host/keys.h"
#include "host/video.h"

namespace host {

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
};

}  // namespace host
