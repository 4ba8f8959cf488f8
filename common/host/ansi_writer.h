// Produces the bytes that bring a terminal from what it shows to what video memory holds.
// It remembers what it sent, so it writes only the cells that changed; it does no I/O.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "host/video.h"

namespace host {

enum class ColourMode {
    monochrome,  // no colours (a terminal without them, or NO_COLOR): bold, underline and
                 // reverse video stand for the attributes, as on the PC's monochrome display
    ansi8,       // 8 colours: the bright foregrounds become bold
    ansi16,      // SGR 30-37/40-47 and 90-97 for the bright foregrounds
    truecolor,   // the exact CGA colours as 24-bit RGB
};

// The terminal's own line-drawing characters (terminfo smacs, rmacs and acsc), for a
// terminal that is not sent UTF-8.
struct LineDrawing {
    std::string enter;  // switches to the line-drawing set
    std::string leave;  // and back
    // For each letter of the VT100 line-drawing set, the byte that draws it in this
    // terminal's set; 0 where the terminal has no such character.
    std::array<char, 128> glyphs{};
};

// The VT100 line-drawing set as terminfo names it (acsc pairs of the VT100 letter and the
// terminal's byte).
LineDrawing line_drawing_from_acsc(std::string_view acsc, std::string enter, std::string leave);

struct TerminalCaps {
    ColourMode colours = ColourMode::ansi16;
    // False: box characters and other glyphs go out in the terminal's line-drawing set
    // where it has them, else as plain ASCII.
    bool utf8 = true;
    std::optional<LineDrawing> line_drawing;  // none: plain ASCII only
    // The terminal moves a band of rows itself (terminfo csr): when a window that spans the
    // screen's width scrolls, its rows are moved so, and only the rows that come in are
    // written.
    bool scroll_region = false;
    // Rows that come in with such a move are blank in the pen's background (terminfo bce);
    // else nothing is known of them and they are written whole.
    bool background_erase = false;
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
    int line_drawing_on_ = -1;  // whether the terminal is in its line-drawing set; -1 unknown
};

}  // namespace host
