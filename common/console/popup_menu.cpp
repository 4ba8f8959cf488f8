/*
 * Runs a pop-up menu in a window of its own and keeps a one-row status line at the bottom of the
 * screen. The menu is sized and moved to fit, drawn once, then driven by a key loop that recolours
 * only the bar's row; its window is removed before the choice is returned as a 1-based number, 0
 * for none. The status line is an ordinary window found by its number, so it must be opened before
 * it is shown or closed, and its functions make the caller's window current again afterwards.
 */
#include "console/popup_menu.h"

#include <algorithm>

#include "base/ascii.h"

namespace console {

// Swaps the foreground and background colours: the low three bits move up, bits 4 to 6 move down,
// the intensity bit stays and the blink bit is dropped, so 0x1E becomes 0x69.
std::uint8_t highlight_attr(std::uint8_t window_attr) {
    return static_cast<std::uint8_t>(((window_attr & 0x07) * 16) + ((window_attr & 0x70) / 16) +
                                     (window_attr & 0x08));
}

char key_letter(std::string_view item) {
    for (char c : item) {
        if (ascii::is_upper(c)) {
            return c;
        }
    }
    return 0;
}

// An item's first capital takes precedence over its first character, and the earliest item wins a
// tie. With "Load" and "eXit", x finds index 1 by its capital, and e finds it in the second pass.
int match_item(const std::vector<std::string>& items, std::uint8_t ch) {
    char upper = ascii::upper(static_cast<char>(ch));
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (key_letter(items[i]) != 0 && key_letter(items[i]) == upper) {
            return static_cast<int>(i);
        }
    }
    char lower = ascii::lower(static_cast<char>(ch));
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (!items[i].empty() && items[i].front() == lower) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

MenuGeometry menu_geometry(int row, int col, std::uint8_t frame_attr,
                           const std::vector<std::string>& items, std::string_view title) {
    MenuGeometry g;
    std::size_t longest = 0;
    for (const std::string& item : items) {
        longest = std::max(longest, item.size());
    }
    g.inner_width = static_cast<int>(std::max(longest, title.size() + 4));
    bool framed = frame_attr != 0;
    g.height = static_cast<int>(items.size()) + (framed ? 2 : 0);
    g.width = g.inner_width + (framed ? 2 : 0);
    // Slides the menu up, and on the next line left, just enough to fit: 6 framed items are 8 rows
    // high, so a requested row 20 becomes 17.
    g.row = std::min(row, host::screen_rows - g.height);
    g.col = std::min(col, host::screen_cols - g.width);
    return g;
}

int pop_up_menu(Console& console, int row, int col, std::uint8_t window_attr,
                std::uint8_t frame_attr, const std::vector<std::string>& items,
                std::string_view title, int start_item) {
    if (items.empty()) {
        return 0;
    }
    const MenuGeometry g = menu_geometry(row, col, frame_attr, items, title);
    const int count = static_cast<int>(items.size());
    console.create_window(popup_window_number, window_attr, frame_attr, std::string(title), g.row,
                          g.col, g.height, g.width);
    for (int i = 0; i < count; ++i) {
        console.write_field(i, 0, g.inner_width, items[static_cast<std::size_t>(i)]);
    }
    const std::uint8_t bar = highlight_attr(window_attr);
    // start_item counts from 1; a number out of range lands on the nearest item.
    int k = std::clamp(start_item - 1, 0, count - 1);
    int result = 0;
    for (;;) {
        console.set_field_attr(k, 0, g.inner_width, bar);
        console.set_cursor(k, 0);
        Key key = console.read_key();
        // The bar comes off before k can change, or the old row would stay highlighted.
        console.set_field_attr(k, 0, g.inner_width, window_attr);
        bool chosen = false;
        switch (key.name) {
            case KeyName::escape:
                result = 0;
                break;
            case KeyName::enter:
                chosen = true;
                break;
            case KeyName::up:
                if (k > 0) {
                    --k;
                }
                // A continue goes back to draw the bar and read another key, while a break from
                // the switch ends the menu.
                continue;
            case KeyName::down:
                if (k + 1 < count) {
                    ++k;
                }
                continue;
            case KeyName::home:
            case KeyName::page_up:
                k = 0;
                continue;
            case KeyName::end:
            case KeyName::page_down:
                k = count - 1;
                continue;
            case KeyName::function:
                if (key.is_f10()) {
                    chosen = true;
                    break;
                }
                continue;
            case KeyName::character: {
                int match = match_item(items, key.ch);
                if (match < 0) {
                    continue;
                }
                k = match;
                chosen = true;
                break;
            }
            default:
                continue;
        }
        if (chosen) {
            console.set_field_attr(k, 0, g.inner_width, bar);
            result = k + 1;
        }
        break;
    }
    console.remove_window();
    return result;
}

void open_status_line(Console& console, std::uint8_t attr, std::string_view text) {
    bool had_window = console.has_window();
    int previous = console.current_window_number();
    console.create_window(status_window_number, attr, 0, "", host::screen_rows - 1, 0, 1,
                          host::screen_cols);
    console.write_field(0, 0, host::screen_cols, text.substr(0, host::screen_cols));
    // make_current is fatal when the number has no window, so there must have been one to go back
    // to.
    if (had_window) {
        console.make_current(previous);
    }
}

void show_status(Console& console, std::string_view text) {
    int previous = console.current_window_number();
    console.make_current(status_window_number);
    // The field spans the whole row, so its padding blanks out the rest of a longer earlier text.
    console.write_field(0, 0, host::screen_cols, text.substr(0, host::screen_cols));
    if (previous != 0 && previous != status_window_number) {
        console.make_current(previous);
    }
}

void close_status_line(Console& console) {
    int previous = console.current_window_number();
    console.make_current(status_window_number);
    console.remove_window();
    // Removal brings back the window that was current when the status line was opened, which may
    // differ from the one in use just before this call.
    if (previous != 0 && previous != status_window_number) {
        console.make_current(previous);
    }
}

}  // namespace console
