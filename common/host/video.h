// The 80x25 text screen: the cell array that every window operation works on.
// It is the truth; a back end only mirrors it onto a real or simulated display.
#pragma once

#include <array>
#include <cstdint>

namespace host {

constexpr int screen_rows = 25;
constexpr int screen_cols = 80;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

struct VideoMemory {
    std::array<Cell, screen_rows * screen_cols> cells{};
    int cursor_row = 0;  // screen coordinates of the hardware cursor
    int cursor_col = 0;
    bool cursor_visible = true;

    Cell& at(int row, int col) { return cells[static_cast<std::size_t>(row * screen_cols + col)]; }
    const Cell& at(int row, int col) const {
        return cells[static_cast<std::size_t>(row * screen_cols + col)];
    }
};

}  // namespace host
