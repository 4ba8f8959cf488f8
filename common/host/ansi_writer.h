// Produces the bytes that bring a terminal from what it shows to what video memory holds.
// It remembers what it sent, so it writes only the cells that changed; it does no I/O.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "host/video.h"

namespace host {

enum class ColourMode {
    ansi8,      // 8 colours: the bright foregrounds become bold
    ansi16,     // SGR 30-37/40-47 and 90-97 for the bright foregrounds
    truecolor,  // the exact CGA colours as 24-bit RGB
};

struct TerminalCaps {
    ColourMode colours = ColourMode::ansi16;
    bool utf8 = true;  // false: box characters and other glyphs fall back to plain ASCII
};

class AnsiWriter {
  public:
    explicit AnsiWriter(TerminalCaps caps = {}) : caps_(caps) {}

    // The bytes that make the terminal show `video` (cells, then the cursor), given that it
    // shows what the previous call produced. The first call, and the first after
    // invalidate(), repaint everything.
    std::string render(const VideoMemory& video);
    // Forget what the terminal shows (after it was cleared, resized or given away).
    void invalidate();

  private:
    TerminalCaps caps_;
    std::optional<VideoMemory> shown_;
    int pen_attr_ = -1;  // attribute the terminal's pen holds; -1 unknown
    int term_row_ = -1;  // where the terminal's cursor stands; -1 unknown
    int term_col_ = -1;
    int cursor_visible_ = -1;
};

}  // namespace host
