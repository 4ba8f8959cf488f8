// The pop-up menu and the status line that QUARVEL and KORVATH share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace console {

constexpr int popup_window_number = 81;
constexpr int status_window_number = 83;

// Foreground and background swapped, intensity kept, blink cleared: 17h gives 71h.
std::uint8_t highlight_attr(std::uint8_t window_attr);
// The first capital A-Z of an item, or 0 when it has none.
char key_letter(std::string_view item);
// The item (0-based) that typing `ch` chooses, or -1 when none does.
int match_item(const std::vector<std::string>& items, std::uint8_t ch);

struct MenuGeometry {
    int row = 0;
    int col = 0;
    int height = 0;
    int width = 0;
    int inner_width = 0;
};
MenuGeometry menu_geometry(int row, int col, std::uint8_t frame_attr,
                           const std::vector<std::string>& items, std::string_view title);

// Shows the items in window 81 and returns the chosen item (1 = first), or 0 after Esc.
// The window is removed before it returns and the previous window is current again.
// With no items it opens nothing and returns 0.
int pop_up_menu(Console& console, int row, int col, std::uint8_t window_attr,
                std::uint8_t frame_attr, const std::vector<std::string>& items,
                std::string_view title, int start_item);

void open_status_line(Console& console, std::uint8_t attr, std::string_view text);
void show_status(Console& console, std::string_view text);
void close_status_line(Console& console);

}  // namespace console
