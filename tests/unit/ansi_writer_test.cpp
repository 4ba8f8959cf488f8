// The ANSI writer checked against a real terminal emulator (libvterm): whatever sequence of
// screens it renders, the emulator ends up showing exactly video memory, and an update
// touches only the cells that changed.
#include "host/ansi_writer.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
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

// The emulator shows video memory: glyphs, colours and the cursor. On 8 colours the bright
// foregrounds show as bold; without UTF-8 every glyph is its ASCII stand-in.
void expect_shows(const EmulatedTerminal& term, const VideoMemory& video, ColourMode mode,
                  const std::string& when, bool utf8 = true) {
    int wrong = 0;
    for (int row = 0; row < host::screen_rows && wrong < 5; ++row) {
        for (int col = 0; col < host::screen_cols && wrong < 5; ++col) {
            const host::Cell& cell = video.at(row, col);
            char32_t expected = utf8 ? host::cp437_to_unicode(cell.ch)
                                     : static_cast<char32_t>(host::cp437_to_ascii(cell.ch));
            char32_t shown = term.glyph(row, col);
            if (expected == U' ' && shown == 0) {
                shown = U' ';  // an erased cell
            }
            int fg = cell.attr & 0x0f;
            int bg = (cell.attr >> 4) & 0x07;
            bool colours_right = false;
            switch (mode) {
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

struct ScreenMode {
    const char* name;
    ColourMode colours;
    bool utf8;
};

void PrintTo(const ScreenMode& mode, std::ostream* out) {
    *out << mode.name;
}

class AnsiWriterRandomScreens : public testing::TestWithParam<ScreenMode> {};

// Screens that change in runs, single cells, whole rows and colours, with the cursor
// moving, hiding and showing: after every update the emulator shows the new screen.
TEST_P(AnsiWriterRandomScreens, EmulatorAlwaysShowsVideoMemory) {
    ColourMode mode = GetParam().colours;
    const bool utf8 = GetParam().utf8;
    AnsiWriter writer(host::TerminalCaps{mode, utf8});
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
        term.feed(update);
        expect_shows(term, video, mode, "frame " + std::to_string(frame), utf8);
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
                    ScreenMode{"ansi16_without_utf8", ColourMode::ansi16, false}),
    [](const testing::TestParamInfo<ScreenMode>& info) { return std::string(info.param.name); });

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
