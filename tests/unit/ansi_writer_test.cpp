// The ANSI writer checked against a real terminal emulator (libvterm): whatever sequence of
// screens it renders, the emulator ends up showing exactly video memory, and an update
// touches only the cells that changed.
#include "host/ansi_writer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "host/cp437.h"
#include "host/keys.h"
#include "quarvel/main_menu.h"
#include "support/headless_rig.h"

namespace {

using host::AnsiWriter;
using host::ColourMode;
using host::VideoMemory;

// An 80x25 emulated terminal that records which cells each write touched.
class EmulatedTerminal {
  public:
    EmulatedTerminal() : vt_(vterm_new(host::screen_rows, host::screen_cols)) {
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.damage = &EmulatedTerminal::on_damage;
        callbacks_.settermprop = &EmulatedTerminal::on_termprop;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_CELL);
        vterm_screen_reset(screen_, 1);
        damaged_.clear();
    }
    ~EmulatedTerminal() { vterm_free(vt_); }
    EmulatedTerminal(const EmulatedTerminal&) = delete;
    EmulatedTerminal& operator=(const EmulatedTerminal&) = delete;

    void feed(const std::string& bytes) {
        vterm_input_write(vt_, bytes.data(), bytes.size());
        vterm_screen_flush_damage(screen_);
    }
    std::set<std::pair<int, int>> take_damage() { return std::exchange(damaged_, {}); }

    char32_t glyph(int row, int col) const { return cell(row, col).chars[0]; }
    // Colours as the indices the terminal was given (16-colour mode).
    std::pair<int, int> colour_indices(int row, int col) const {
        VTermScreenCell c = cell(row, col);
        return {c.fg.indexed.idx, c.bg.indexed.idx};
    }
    // Colours as RGB (24-bit mode).
    std::pair<std::uint32_t, std::uint32_t> colour_rgb(int row, int col) const {
        VTermScreenCell c = cell(row, col);
        return {rgb_of(c.fg), rgb_of(c.bg)};
    }
    VTermPos cursor() const {
        VTermPos pos{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        return pos;
    }
    bool bold(int row, int col) const { return cell(row, col).attrs.bold != 0; }
    bool underlined(int row, int col) const { return cell(row, col).attrs.underline != 0; }
    bool reversed(int row, int col) const { return cell(row, col).attrs.reverse != 0; }
    bool default_colours(int row, int col) const {
        VTermScreenCell c = cell(row, col);
        return VTERM_COLOR_IS_DEFAULT_FG(&c.fg) && VTERM_COLOR_IS_DEFAULT_BG(&c.bg);
    }
    bool cursor_visible() const { return cursor_visible_; }

  private:
    VTermScreenCell cell(int row, int col) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &c);
        return c;
    }
    static std::uint32_t rgb_of(VTermColor colour) {
        return (std::uint32_t{colour.rgb.red} << 16) | (std::uint32_t{colour.rgb.green} << 8) |
               colour.rgb.blue;
    }
    static int on_damage(VTermRect rect, void* self) {
        auto* term = static_cast<EmulatedTerminal*>(self);
        for (int r = rect.start_row; r < rect.end_row; ++r) {
            for (int c = rect.start_col; c < rect.end_col; ++c) {
                term->damaged_.insert({r, c});
            }
        }
        return 1;
    }
    static int on_termprop(VTermProp prop, VTermValue* value, void* self) {
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            static_cast<EmulatedTerminal*>(self)->cursor_visible_ = value->boolean != 0;
        }
        return 1;
    }

    VTerm* vt_ = nullptr;
    VTermScreen* screen_ = nullptr;
    VTermScreenCallbacks callbacks_{};
    std::set<std::pair<int, int>> damaged_;
    bool cursor_visible_ = true;
};

// CGA numbers its colour bits blue, green, red; ANSI red, green, blue.
int ansi_index(int cga) {
    int low = cga & 7;
    return ((low & 1) << 2 | (low & 2) | (low & 4) >> 2) + (cga & 8);
}

std::uint32_t cga_rgb(int cga) {
    static const std::uint32_t palette[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return palette[cga];
}

// How the PC's monochrome display shows the attributes the programs use; without colours
// the terminal must show them the same way.
struct MonochromeLook {
    std::uint8_t attr;
    bool bold;
    bool underline;
    bool reverse;
};
constexpr MonochromeLook monochrome_looks[] = {
    {0x07, false, false, false},  // normal
    {0x70, false, false, true},   // reverse: the status line, menu bars
    {0x71, false, false, true},   // blue on grey: a menu bar over 17h
    {0x78, true, false, true},    //
    {0x01, false, true, false},   // underlined: KORVATH's cursor label
    {0x09, true, true, false},    //
    {0x0F, true, false, false},   // bright
    {0x17, false, false, false},  // grey on blue: QUARVEL's colour window
    {0x1E, true, false, false},   // yellow on blue
    {0x4F, true, false, false},   // white on red
    {0x30, false, false, true},   // black on cyan
    {0x87, false, false, false},  // blink is never shown
};

const MonochromeLook* monochrome_look(std::uint8_t attr) {
    for (const MonochromeLook& look : monochrome_looks) {
        if (look.attr == attr) {
            return &look;
        }
    }
    return nullptr;
}

// What the DEC line-drawing set shows for the letters of terminfo's acsc (libvterm draws
// the less-or-equal and greater-or-equal signs slanted).
char32_t dec_graphic(char letter) {
    switch (letter) {
        case '`':
            return U'\u25C6';
        case 'a':
            return U'\u2592';
        case 'f':
            return U'\u00B0';
        case 'g':
            return U'\u00B1';
        case 'j':
            return U'\u2518';
        case 'k':
            return U'\u2510';
        case 'l':
            return U'\u250C';
        case 'm':
            return U'\u2514';
        case 'n':
            return U'\u253C';
        case 'q':
            return U'\u2500';
        case 't':
            return U'\u251C';
        case 'u':
            return U'\u2524';
        case 'v':
            return U'\u2534';
        case 'w':
            return U'\u252C';
        case 'x':
            return U'\u2502';
        case 'y':
            return U'\u2A7D';
        case 'z':
            return U'\u2A7E';
        case '{':
            return U'\u03C0';
        case '}':
            return U'\u00A3';
        case '~':
            return U'\u00B7';
        default:
            return 0;
    }
}

// The VT100's own line-drawing set, as its terminfo entry names it.
host::LineDrawing vt100_line_drawing() {
    return host::line_drawing_from_acsc("``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~",
                                        "\x1b(0", "\x1b(B");
}

// The glyph a terminal with `caps` must show for CP437 byte `ch`.
char32_t expected_glyph(const host::TerminalCaps& caps, std::uint8_t ch) {
    if (caps.utf8) {
        return host::cp437_to_unicode(ch);
    }
    if (caps.line_drawing) {
        if (char32_t graphic = dec_graphic(host::cp437_to_vt100_graphic(ch)); graphic != 0) {
            return graphic;
        }
    }
    return static_cast<char32_t>(host::cp437_to_ascii(ch));
}

// The emulator shows video memory: glyphs, colours and the cursor. On 8 colours the bright
// foregrounds show as bold; without colours the attributes look as on a monochrome
// display; without UTF-8 every glyph is its line-drawing or ASCII stand-in.
void expect_shows(const EmulatedTerminal& term, const VideoMemory& video,
                  const host::TerminalCaps& caps, const std::string& when) {
    int wrong = 0;
    for (int row = 0; row < host::screen_rows && wrong < 5; ++row) {
        for (int col = 0; col < host::screen_cols && wrong < 5; ++col) {
            const host::Cell& cell = video.at(row, col);
            char32_t expected = expected_glyph(caps, cell.ch);
            char32_t shown = term.glyph(row, col);
            if (expected == U' ' && shown == 0) {
                shown = U' ';  // an erased cell
            }
            int fg = cell.attr & 0x0f;
            int bg = (cell.attr >> 4) & 0x07;
            bool colours_right = false;
            switch (caps.colours) {
                case ColourMode::monochrome: {
                    const MonochromeLook* look = monochrome_look(cell.attr);
                    colours_right = look != nullptr && term.default_colours(row, col) &&
                                    term.bold(row, col) == look->bold &&
                                    term.underlined(row, col) == look->underline &&
                                    term.reversed(row, col) == look->reverse;
                    break;
                }
                case ColourMode::truecolor:
                    colours_right =
                        term.colour_rgb(row, col) == std::pair{cga_rgb(fg), cga_rgb(bg)};
                    break;
                case ColourMode::ansi16:
                    colours_right =
                        term.colour_indices(row, col) == std::pair{ansi_index(fg), ansi_index(bg)};
                    break;
                case ColourMode::ansi8:
                    colours_right = term.colour_indices(row, col) ==
                                        std::pair{ansi_index(fg & 7), ansi_index(bg)} &&
                                    term.bold(row, col) == (fg >= 8);
                    break;
            }
            if (shown != expected || !colours_right) {
                ++wrong;
                ADD_FAILURE() << when << ": cell (" << row << ", " << col << ") shows U+"
                              << std::hex << static_cast<std::uint32_t>(shown) << " for "
                              << static_cast<int>(cell.ch) << ", attr "
                              << static_cast<int>(cell.attr)
                              << (colours_right ? "" : " in the wrong colours");
            }
        }
    }
    EXPECT_EQ(term.cursor_visible(), video.cursor_visible) << when;
    if (video.cursor_visible) {
        EXPECT_EQ(term.cursor().row, video.cursor_row) << when;
        EXPECT_EQ(term.cursor().col, video.cursor_col) << when;
    }
}

void expect_shows(const EmulatedTerminal& term, const VideoMemory& video, ColourMode mode,
                  const std::string& when) {
    expect_shows(term, video, host::TerminalCaps{mode, true, std::nullopt}, when);
}

struct ScreenMode {
    const char* name;
    ColourMode colours;
    bool utf8;
    bool line_drawing = false;  // the VT100's line-drawing set, where UTF-8 is not used
};

void PrintTo(const ScreenMode& mode, std::ostream* out) {
    *out << mode.name;
}

class AnsiWriterRandomScreens : public testing::TestWithParam<ScreenMode> {};

// Screens that change in runs, single cells, whole rows and colours, with the cursor
// moving, hiding and showing: after every update the emulator shows the new screen.
TEST_P(AnsiWriterRandomScreens, EmulatorAlwaysShowsVideoMemory) {
    host::TerminalCaps caps{GetParam().colours, GetParam().utf8, std::nullopt};
    if (GetParam().line_drawing) {
        caps.line_drawing = vt100_line_drawing();
    }
    const bool utf8 = caps.utf8;
    AnsiWriter writer(caps);
    EmulatedTerminal term;
    std::mt19937 random(1991);
    VideoMemory video;
    for (int frame = 0; frame < 60; ++frame) {
        int changes = frame == 0 ? 2000 : static_cast<int>(random() % 40);
        for (int i = 0; i < changes; ++i) {
            int row = static_cast<int>(random() % host::screen_rows);
            int col = static_cast<int>(random() % host::screen_cols);
            int run = static_cast<int>(random() % 12) + 1;
            auto attr = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 0x17);
            if (caps.colours == ColourMode::monochrome) {
                attr = monochrome_looks[random() % std::size(monochrome_looks)].attr;
            }
            for (int c = col; c < col + run && c < host::screen_cols; ++c) {
                video.at(row, c) = {static_cast<std::uint8_t>(random() % 256), attr};
            }
        }
        video.cursor_visible = random() % 3 != 0;
        video.cursor_row = static_cast<int>(random() % host::screen_rows);
        video.cursor_col = static_cast<int>(random() % host::screen_cols);
        std::string update = writer.render(video);
        if (!utf8) {
            for (char c : update) {
                ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "frame " << frame;
            }
        }
        if (caps.line_drawing) {
            // Left in the normal set: nothing written after an update comes out as lines.
            std::size_t on = update.rfind("\x1b(0");
            ASSERT_TRUE(on == std::string::npos || update.find("\x1b(B", on) != std::string::npos)
                << "frame " << frame;
        }
        term.feed(update);
        expect_shows(term, video, caps, "frame " + std::to_string(frame));
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, AnsiWriterRandomScreens,
    testing::Values(ScreenMode{"ansi16", ColourMode::ansi16, true},
                    ScreenMode{"truecolor", ColourMode::truecolor, true},
                    ScreenMode{"ansi8", ColourMode::ansi8, true},
                    ScreenMode{"ansi16_without_utf8", ColourMode::ansi16, false},
                    ScreenMode{"line_drawing_without_utf8", ColourMode::ansi16, false, true},
                    ScreenMode{"monochrome", ColourMode::monochrome, true},
                    ScreenMode{"monochrome_line_drawing", ColourMode::monochrome, false, true}),
    [](const testing::TestParamInfo<ScreenMode>& case_info) {
        return std::string(case_info.param.name);
    });

// Cells an update may touch besides the changed ones: the writer may rewrite a short gap of
// unchanged cells on a row rather than jump over it.
bool within_short_gap(const std::set<std::pair<int, int>>& changed, int row, int col) {
    for (int left = 1; left <= 3; ++left) {
        for (int right = 1; left + right <= 4; ++right) {
            if (changed.contains({row, col - left}) && changed.contains({row, col + right})) {
                return true;
            }
        }
    }
    return false;
}

std::set<std::pair<int, int>> changed_cells(const VideoMemory& before, const VideoMemory& after) {
    std::set<std::pair<int, int>> changed;
    for (int row = 0; row < host::screen_rows; ++row) {
        for (int col = 0; col < host::screen_cols; ++col) {
            if (!(before.at(row, col) == after.at(row, col))) {
                changed.insert({row, col});
            }
        }
    }
    return changed;
}

// The screens QUARVEL's main menu shows as the bar moves down and back up.
std::vector<VideoMemory> main_menu_screens() {
    test_support::HeadlessRig rig;
    test_support::TempDir dir;
    setenv("QUARVEL_DATA_DIR", PROJECT_DATA_DIR, 1);
    rig.keys.push_keys({host::extended_key(host::scan::down), host::extended_key(host::scan::down),
                        host::extended_key(host::scan::up), host::key_escape});
    quarvel::run_quarvel(rig.console);
    unsetenv("QUARVEL_DATA_DIR");
    return rig.keys.screens_at_reads;
}

TEST(AnsiWriterUpdates, MovingTheMenuBarSendsOnlyTheChangedCells) {
    std::vector<VideoMemory> screens = main_menu_screens();
    ASSERT_GE(screens.size(), 4u);
    AnsiWriter writer;
    EmulatedTerminal term;
    std::string first = writer.render(screens[0]);
    term.feed(first);
    expect_shows(term, screens[0], ColourMode::ansi16, "the menu");
    term.take_damage();
    for (std::size_t i = 1; i < 4; ++i) {
        std::set<std::pair<int, int>> changed = changed_cells(screens[i - 1], screens[i]);
        ASSERT_FALSE(changed.empty()) << "the bar did not move at key " << i;
        std::string update = writer.render(screens[i]);
        term.feed(update);
        expect_shows(term, screens[i], ColourMode::ansi16, "after key " + std::to_string(i));
        std::set<std::pair<int, int>> touched = term.take_damage();
        for (const auto& [row, col] : touched) {
            EXPECT_TRUE(changed.contains({row, col}) || within_short_gap(changed, row, col))
                << "key " << i << " rewrote unchanged cell (" << row << ", " << col << ")";
        }
        // Two menu rows of text and colour codes: far less than a repaint.
        EXPECT_LT(update.size(), first.size() / 10) << "key " << i;
    }
}

TEST(AnsiWriterUpdates, NothingChangedSendsNothing) {
    std::vector<VideoMemory> screens = main_menu_screens();
    ASSERT_FALSE(screens.empty());
    AnsiWriter writer;
    writer.render(screens[0]);
    EXPECT_EQ(writer.render(screens[0]), "");
}

TEST(AnsiWriterUpdates, InvalidateRepaintsEverything) {
    std::vector<VideoMemory> screens = main_menu_screens();
    ASSERT_FALSE(screens.empty());
    AnsiWriter writer;
    std::string first = writer.render(screens[0]);
    writer.invalidate();
    EmulatedTerminal term;
    term.feed("\x1b[2J\x1b[31mgarbage");  // whatever the terminal held before
    term.feed(writer.render(screens[0]));
    expect_shows(term, screens[0], ColourMode::ansi16, "after invalidate");
}

// A session of window operations: after each one the host's video memory is rendered and
// the emulator must show exactly that.
TEST(AnsiWriterUpdates, WindowOperationsShowExactly) {
    test_support::HeadlessRig rig;
    console::Console& con = rig.console;
    AnsiWriter writer;
    EmulatedTerminal term;
    int step = 0;
    auto check = [&](const char* what) {
        term.feed(writer.render(rig.video()));
        expect_shows(term, rig.video(), ColourMode::ansi16, std::to_string(++step) + " " + what);
    };
    con.create_window(77, 0x17, 0x1F, " Title ", 0, 0, 25, 80);
    check("main window");
    con.write("Line one\nLine two with \x10\x11 glyphs\n");
    check("text at the cursor");
    con.create_window(81, 0x70, 0x70, "", 3, 10, 8, 30);
    con.write_field(1, 1, 12, "Highlighted");
    con.set_field_attr(1, 1, 12, 0x4E);
    check("a framed pop-up over it");
    for (int i = 0; i < 12; ++i) {
        con.write("scrolling line " + std::to_string(i) + "\n");
    }
    check("the pop-up scrolled");
    con.shift_contents(2, 3);
    check("contents shifted");
    con.set_frame_attr(0x2F);
    con.set_contents_attr(0x1E);
    check("recoloured");
    con.show_cursor(false);
    check("cursor hidden");
    con.remove_window();
    check("pop-up removed, the screen below restored");
    con.set_cursor(10, 20);
    con.show_cursor(true);
    con.write_cell(22, 77, 0xDB);
    check("the last interior cell, cursor shown");
}

}  // namespace

namespace {

struct ScrollMode {
    const char* name;
    ColourMode colours;
    bool background_erase;
};

void PrintTo(const ScrollMode& mode, std::ostream* out) {
    *out << mode.name;
}

host::TerminalCaps scrolling_caps(const ScrollMode& mode) {
    host::TerminalCaps caps{mode.colours, true, std::nullopt};
    caps.scroll_region = true;
    caps.background_erase = mode.background_erase;
    return caps;
}

class AnsiWriterScrolling : public testing::TestWithParam<ScrollMode> {};

// Windows that scroll, full-width and narrow, covered and not, and contents shifted every
// way (in attributes that also have a monochrome look): with the terminal moving rows itself, the
// emulator still shows video memory.
TEST_P(AnsiWriterScrolling, EmulatorShowsEveryScrolledScreen) {
    const host::TerminalCaps caps = scrolling_caps(GetParam());
    test_support::HeadlessRig rig;
    console::Console& con = rig.console;
    AnsiWriter writer(caps);
    EmulatedTerminal term;
    int step = 0;
    auto check = [&](const std::string& what) {
        term.feed(writer.render(rig.video()));
        expect_shows(term, rig.video(), caps, std::to_string(++step) + " " + what);
    };
    con.create_window(77, 0x17, 0x1E, " Title ", 0, 0, 24, 80);
    con.create_window(83, 0x70, 0, "", 24, 0, 1, 80);
    con.write_field(0, 0, 20, "a status line");
    con.make_current(77);
    check("the windows");
    for (int i = 0; i < 40; ++i) {
        con.write("line " + std::to_string(i) + std::string(static_cast<std::size_t>(i), '#'));
        if (i % 3 == 0) {
            con.set_field_attr(con.cursor().first, 2, 5, 0x4F);
        }
        con.write("\n");
        if (i % 5 != 4) {
            check("line " + std::to_string(i));
        }
    }
    for (auto [rows, cols] :
         {std::pair{-1, 0}, {1, 0}, {-3, 0}, {2, 0}, {0, 1}, {1, -2}, {-21, 0}}) {
        con.shift_contents(rows, cols);
        con.write_field(rows > 0 ? con.interior_rows() - 1 : 0, 0, 10, "new row");
        check("shifted " + std::to_string(rows) + ", " + std::to_string(cols));
    }
    con.create_window(5, 0x30, 0x30, "", 4, 10, 12, 40);
    for (int i = 0; i < 15; ++i) {
        con.write("narrow " + std::to_string(i) + "\n");
        check("narrow line " + std::to_string(i));
    }
    con.make_current(77);
    con.shift_contents(1, 0);
    check("the window under the narrow one shifted");
    con.make_current(5);
    con.remove_window();
    check("the narrow window removed");
}

// Bands of rows moved by random amounts, the rows that come in blank or written, and a few
// other cells changed: the emulator shows every frame.
TEST_P(AnsiWriterScrolling, EmulatorShowsRandomlyMovedBands) {
    const host::TerminalCaps caps = scrolling_caps(GetParam());
    AnsiWriter writer(caps);
    EmulatedTerminal term;
    std::mt19937 random(1208);
    VideoMemory video;
    auto attr = [&] {
        if (caps.colours == ColourMode::monochrome) {
            return monochrome_looks[random() % std::size(monochrome_looks)].attr;
        }
        return static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 128 : 0x17);
    };
    for (host::Cell& cell : video.cells) {
        cell = {static_cast<std::uint8_t>('A' + random() % 26), attr()};
    }
    for (int frame = 0; frame < 80; ++frame) {
        int top = static_cast<int>(random() % host::screen_rows);
        int bottom =
            top + static_cast<int>(random() % static_cast<unsigned>(host::screen_rows - top));
        int rows = static_cast<int>(random() % 11) - 5;
        host::Cell blank{' ', attr()};
        VideoMemory before = video;
        for (int row = top; row <= bottom; ++row) {
            int from = row + rows;
            for (int col = 0; col < host::screen_cols; ++col) {
                video.at(row, col) = from >= top && from <= bottom ? before.at(from, col) : blank;
            }
        }
        for (int i = static_cast<int>(random() % 4); i > 0; --i) {
            video.at(static_cast<int>(random() % host::screen_rows),
                     static_cast<int>(random() % host::screen_cols)) = {'*', attr()};
        }
        video.cursor_row = static_cast<int>(random() % host::screen_rows);
        video.cursor_col = static_cast<int>(random() % host::screen_cols);
        term.feed(writer.render(video));
        expect_shows(term, video, caps, "frame " + std::to_string(frame));
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

// A full-width window scrolled by a line: the update moves the window's rows and writes
// the line that came in, not the rows that only moved.
TEST_P(AnsiWriterScrolling, ScrollingAFullWidthWindowWritesTheNewLineOnly) {
    const host::TerminalCaps caps = scrolling_caps(GetParam());
    test_support::HeadlessRig rig;
    console::Console& con = rig.console;
    con.create_window(77, 0x17, 0x1F, "", 0, 0, 24, 80);
    for (int i = 0; i < 22; ++i) {
        con.write("\nline " + std::to_string(i) + " of the window, written out at some length");
    }
    AnsiWriter writer(caps);
    writer.render(rig.video());
    con.write("\nthe new line, which scrolls the window");
    std::string update = writer.render(rig.video());
    EXPECT_NE(update.find("\x1b[2;23r"), std::string::npos) << update;
    // What writing the new row alone takes where the row is blank, or (where the terminal
    // erases in its default colours) where the row is unknown, and what the move costs.
    VideoMemory without = rig.video();
    for (int col = 0; col < host::screen_cols; ++col) {
        without.at(22, col) = host::Cell{' ', 0x17};
    }
    if (!GetParam().background_erase || caps.colours == ColourMode::monochrome) {
        without.at(22, 0).ch = '?';
        for (int col = 1; col < host::screen_cols; ++col) {
            without.at(22, col) = host::Cell{'?', 0x4F};
        }
    }
    AnsiWriter row_writer(caps);
    row_writer.render(without);
    std::size_t new_row = row_writer.render(rig.video()).size();
    EXPECT_LE(update.size(), new_row + 25) << update;
}

INSTANTIATE_TEST_SUITE_P(Modes, AnsiWriterScrolling,
                         testing::Values(ScrollMode{"erasing_in_the_pen", ColourMode::ansi16, true},
                                         ScrollMode{"erasing_in_default_colours",
                                                    ColourMode::ansi16, false},
                                         ScrollMode{"monochrome", ColourMode::monochrome, true}),
                         [](const testing::TestParamInfo<ScrollMode>& case_info) {
                             return std::string(case_info.param.name);
                         });

}  // namespace
