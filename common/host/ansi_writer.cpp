#include "host/ansi_writer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "host/cp437.h"
#include "host/region_scroll.h"

namespace host {

namespace {

// Sent before a full repaint: default pen, no auto-wrap (so that writing the bottom-right
// cell can never scroll the screen), cursor home, screen cleared (the terminal may be
// larger than 80x25; the rest of it stays blank).
constexpr std::string_view repaint_prefix = "\x1b[0m\x1b[?7l\x1b[H\x1b[2J";

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// The CGA palette; colour 6 is brown, not dark yellow.
constexpr Rgb cga_rgb[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// CGA orders the colour bits blue, green, red; ANSI red, green, blue.
int ansi_colour(int cga) {
    return (cga & 2) | ((cga & 1) << 2) | ((cga & 4) >> 2);
}

void append_number(std::string& out, int value) {
    out += std::to_string(value);
}

void append_part(std::string& parts, std::string_view part) {
    if (!parts.empty()) {
        parts += ';';
    }
    parts += part;
}

void append_rgb(std::string& parts, int selector, const Rgb& rgb) {
    append_part(parts, std::to_string(selector) + ";2;" + std::to_string(rgb.r) + ";" +
                           std::to_string(rgb.g) + ";" + std::to_string(rgb.b));
}

// The attribute as the terminal shows it: blink (bit 7) is never displayed.
int visible_attr(std::uint8_t attr) {
    return attr & 0x7f;
}

// How light a CGA colour looks, for telling which of two colours is the brighter one.
int lightness(int cga) {
    const Rgb& rgb = cga_rgb[cga];
    return 299 * rgb.r + 587 * rgb.g + 114 * rgb.b;
}

// Without colours an attribute shows as the PC's monochrome display shows it: a background
// lighter than the foreground is reverse video (70h), blue on black is underlined (01h),
// the intensity bit is bold. Attributes that look the same share one value: 07h normal,
// 0Fh bold, 01h and 09h underlined, 70h and 78h reverse.
int monochrome_attr(int attr) {
    int fg = attr & 0x0f;
    int bg = (attr >> 4) & 0x07;
    int bold = fg & 0x08;
    if (lightness(bg) > lightness(fg)) {
        return 0x70 | bold;
    }
    if ((fg & 0x07) == 1 && bg == 0) {
        return 0x01 | bold;
    }
    return 0x07 | bold;
}

// The attribute that the pen must hold to show `attr`.
int pen_for(const TerminalCaps& caps, std::uint8_t attr) {
    int visible = visible_attr(attr);
    return caps.colours == ColourMode::monochrome ? monochrome_attr(visible) : visible;
}

}  // namespace

LineDrawing line_drawing_from_acsc(std::string_view acsc, std::string enter, std::string leave) {
    LineDrawing drawing;
    drawing.enter = std::move(enter);
    drawing.leave = std::move(leave);
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        auto letter = static_cast<unsigned char>(acsc[i]);
        if (letter < drawing.glyphs.size() && acsc[i + 1] != '\0') {
            drawing.glyphs[letter] = acsc[i + 1];
        }
    }
    return drawing;
}

void AnsiWriter::invalidate() {
    shown_.reset();
    pen_attr_ = -1;
    term_row_ = -1;
    term_col_ = -1;
    cursor_visible_ = -1;
    line_drawing_on_ = -1;
}

namespace {

struct RenderState {
    const TerminalCaps& caps;
    std::string& out;
    int& pen_attr;
    int& term_row;
    int& term_col;
    int& line_drawing_on;
};

// Whether the glyph of `ch` goes out in the terminal's line-drawing set.
bool in_line_drawing(const TerminalCaps& caps, std::uint8_t ch) {
    if (caps.utf8 || !caps.line_drawing) {
        return false;
    }
    char letter = cp437_to_vt100_graphic(ch);
    return letter != 0 && caps.line_drawing->glyphs[static_cast<unsigned char>(letter)] != '\0';
}

void switch_line_drawing(RenderState& st, bool on) {
    if (st.line_drawing_on == static_cast<int>(on)) {
        return;
    }
    st.out += on ? st.caps.line_drawing->enter : st.caps.line_drawing->leave;
    st.line_drawing_on = on;
}

void put_glyph(RenderState& st, std::uint8_t ch) {
    if (st.caps.utf8) {
        append_utf8(st.out, cp437_to_unicode(ch));
        return;
    }
    if (!st.caps.line_drawing) {
        st.out += cp437_to_ascii(ch);
        return;
    }
    bool drawn = in_line_drawing(st.caps, ch);
    switch_line_drawing(st, drawn);
    if (drawn) {
        st.out +=
            st.caps.line_drawing->glyphs[static_cast<unsigned char>(cp437_to_vt100_graphic(ch))];
    } else {
        st.out += cp437_to_ascii(ch);
    }
}

std::size_t glyph_size(const TerminalCaps& caps, std::uint8_t ch) {
    if (!caps.utf8) {
        return 1;
    }
    char32_t cp = cp437_to_unicode(ch);
    return cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3;
}

void set_pen(RenderState& st, int attr) {
    if (st.pen_attr == attr) {
        return;
    }
    int fg = attr & 0x0f;
    int bg = (attr >> 4) & 0x07;
    int old = st.pen_attr;
    bool bright = fg >= 8;
    // On 8 colours, leaving bold needs a reset: SGR 22 is not known everywhere.
    if (st.caps.colours == ColourMode::ansi8 && old >= 0 && (old & 0x08) != 0 && !bright) {
        old = -1;
    }
    std::string parts;
    if (old < 0) {
        parts = "0";
    }
    int old_fg = old < 0 ? -1 : old & 0x0f;
    int old_bg = old < 0 ? -1 : (old >> 4) & 0x07;
    switch (st.caps.colours) {
        case ColourMode::monochrome:
            // Few enough combinations that each change starts from the default pen.
            parts = "0";
            if ((attr & 0x08) != 0) {
                append_part(parts, "1");
            }
            if ((attr & 0x07) == 1) {
                append_part(parts, "4");
            }
            if ((attr & 0x70) != 0) {
                append_part(parts, "7");
            }
            break;
        case ColourMode::ansi16:
            if (fg != old_fg) {
                append_part(parts, std::to_string(bright ? 90 + ansi_colour(fg - 8)
                                                         : 30 + ansi_colour(fg)));
            }
            if (bg != old_bg) {
                append_part(parts, std::to_string(40 + ansi_colour(bg)));
            }
            break;
        case ColourMode::ansi8:
            if (bright && (old_fg < 0 || old_fg < 8)) {
                append_part(parts, "1");
            }
            if (old_fg < 0 || (fg & 7) != (old_fg & 7)) {
                append_part(parts, std::to_string(30 + ansi_colour(fg & 7)));
            }
            if (bg != old_bg) {
                append_part(parts, std::to_string(40 + ansi_colour(bg)));
            }
            break;
        case ColourMode::truecolor:
            if (fg != old_fg) {
                append_rgb(parts, 38, cga_rgb[fg]);
            }
            if (bg != old_bg) {
                append_rgb(parts, 48, cga_rgb[bg]);
            }
            break;
    }
    st.out += "\x1b[";
    st.out += parts;
    st.out += 'm';
    st.pen_attr = attr;
}

void cursor_to(RenderState& st, int row, int col) {
    st.out += "\x1b[";
    append_number(st.out, row + 1);
    if (col > 0) {
        st.out += ';';
        append_number(st.out, col + 1);
    }
    st.out += 'H';
    st.term_row = row;
    st.term_col = col;
}

// Brings the terminal's cursor to (row, col). On the same row a short run of unchanged
// cells in the current pen is cheaper to write again than to jump over.
void move_to(RenderState& st, const VideoMemory& video, int row, int col) {
    if (st.term_row == row && st.term_col == col) {
        return;
    }
    if (st.term_row == row && st.term_col >= 0 && col > st.term_col) {
        int gap = col - st.term_col;
        std::size_t jump_size = gap == 1 ? 3 : 3 + std::to_string(gap).size();
        std::size_t rewrite_size = 0;
        bool can_rewrite = true;
        for (int c = st.term_col; c < col && can_rewrite; ++c) {
            const Cell& cell = video.at(row, c);
            // Rewritten in the current pen and character set only.
            can_rewrite = pen_for(st.caps, cell.attr) == st.pen_attr &&
                          (!st.caps.line_drawing ||
                           in_line_drawing(st.caps, cell.ch) == (st.line_drawing_on == 1));
            rewrite_size += glyph_size(st.caps, cell.ch);
        }
        if (can_rewrite && rewrite_size <= jump_size) {
            for (int c = st.term_col; c < col; ++c) {
                put_glyph(st, video.at(row, c).ch);
            }
        } else {
            st.out += "\x1b[";
            if (gap > 1) {
                append_number(st.out, gap);
            }
            st.out += 'C';
        }
        st.term_col = col;
        return;
    }
    cursor_to(st, row, col);
}

// What sending a move of rows costs, counted as cells written: the scroll region set
// and reset, a cursor move and one index per row.
constexpr int region_scroll_cost_cells = 20;

// Moves rows of the terminal's screen where that saves writing them: the band that
// plan_region_scroll finds. `shown` becomes what the terminal then shows, and the rows
// that came in without a known colour are marked in `unknown_rows`.
void move_rows(RenderState& st, VideoMemory& shown, const VideoMemory& video,
               std::array<bool, screen_rows>& unknown_rows) {
    const TerminalCaps& caps = st.caps;
    // The rows that come in are blank in the pen's background on a terminal that erases
    // so; a monochrome pen's reverse video may not be, so there they are written whole.
    const bool erase_in_pen = caps.background_erase && caps.colours != ColourMode::monochrome;
    const Cell blank{' ', usual_blank_attr(video)};
    std::optional<RegionScroll> scroll =
        plan_region_scroll(shown, video, erase_in_pen ? std::optional<Cell>(blank) : std::nullopt,
                           region_scroll_cost_cells);
    if (!scroll) {
        return;
    }
    if (erase_in_pen) {
        set_pen(st, pen_for(caps, blank.attr));
    }
    st.out += "\x1b[";
    append_number(st.out, scroll->top + 1);
    st.out += ';';
    append_number(st.out, scroll->bottom + 1);
    st.out += 'r';
    // From the band's bottom row an index moves it up; from its top row a reverse index
    // moves it down.
    cursor_to(st, scroll->rows > 0 ? scroll->bottom : scroll->top, 0);
    for (int k = 0; k < std::abs(scroll->rows); ++k) {
        st.out += scroll->rows > 0 ? "\x1b"
                                     "D"
                                   : "\x1b"
                                     "M";
    }
    st.out += "\x1b[r";  // the whole screen again; the cursor is left at home
    st.term_row = -1;
    st.term_col = -1;
    apply_region_scroll(shown, *scroll, blank);
    if (!erase_in_pen) {
        const int came_in = std::min(std::abs(scroll->rows), scroll->bottom - scroll->top + 1);
        const int first = scroll->rows > 0 ? scroll->bottom - came_in + 1 : scroll->top;
        for (int row = first; row < first + came_in; ++row) {
            unknown_rows[static_cast<std::size_t>(row)] = true;
        }
    }
}

}  // namespace

std::string AnsiWriter::render(const VideoMemory& video) {
    std::string out;
    const bool full = !shown_.has_value();
    if (full) {
        out.reserve(screen_rows * screen_cols * 3 + 512);
        out += repaint_prefix;
        pen_attr_ = -1;
        term_row_ = 0;
        term_col_ = 0;
        cursor_visible_ = -1;
        line_drawing_on_ = -1;
    }
    if (!video.cursor_visible && cursor_visible_ != 0) {
        // Hidden before drawing, so it does not run along the changes.
        out += "\x1b[?25l";
        cursor_visible_ = 0;
    }
    RenderState st{caps_, out, pen_attr_, term_row_, term_col_, line_drawing_on_};
    std::array<bool, screen_rows> unknown_rows{};  // rows whose every cell must be written
    if (!full && caps_.scroll_region) {
        move_rows(st, *shown_, video, unknown_rows);
    }
    for (int row = 0; row < screen_rows; ++row) {
        for (int col = 0; col < screen_cols; ++col) {
            const Cell& cell = video.at(row, col);
            if (!full && !unknown_rows[static_cast<std::size_t>(row)] &&
                shown_->at(row, col) == cell) {
                continue;
            }
            move_to(st, video, row, col);
            set_pen(st, pen_for(caps_, cell.attr));
            put_glyph(st, cell.ch);
            ++term_col_;
            if (term_col_ >= screen_cols) {
                // The cursor waits at the margin; where it goes next differs between
                // terminals, so the next move is always explicit.
                term_col_ = -1;
            }
        }
    }
    if (line_drawing_on_ == 1) {
        // Left in the normal set, so that nothing written outside a frame comes out as
        // line drawing.
        switch_line_drawing(st, false);
    }
    if (video.cursor_visible) {
        int row = std::clamp(video.cursor_row, 0, screen_rows - 1);
        int col = std::clamp(video.cursor_col, 0, screen_cols - 1);
        if (term_row_ != row || term_col_ != col) {
            cursor_to(st, row, col);
        }
        if (cursor_visible_ != 1) {
            out += "\x1b[?25h";
            cursor_visible_ = 1;
        }
    }
    shown_ = video;
    return out;
}

}  // namespace host
