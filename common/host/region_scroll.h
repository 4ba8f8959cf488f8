// Finding the band of rows that a terminal can move itself (its scroll region) to bring
// what it shows closer to video memory: when a window that spans the screen's width
// scrolls, its rows stand a few rows higher or lower than the terminal shows them, and
// moving them there leaves only the rows that came in to be written.
#pragma once

#include <cstdint>
#include <optional>

#include "host/video.h"

namespace host {

// Screen rows top..bottom (inclusive) moved `rows` rows up (negative: down) by the
// terminal. The rows that come in at the band's bottom (top, when moving down) are blank
// in the pen's colours where the terminal erases in them, else of no known colour.
struct RegionScroll {
    int top = 0;
    int bottom = 0;
    int rows = 0;
};

// The band whose move saves the most cells to write, counting `cost_cells` for sending
// the move itself; none when no move saves any. `blank` is what a row that comes in
// holds in every cell, or none when it is not known (every cell of it must be written).
std::optional<RegionScroll> plan_region_scroll(const VideoMemory& shown, const VideoMemory& video,
                                               std::optional<Cell> blank, int cost_cells);

// The background attribute most of video memory's blank cells have: the blank that a
// band moved by the terminal should come in with.
std::uint8_t usual_blank_attr(const VideoMemory& video);

// `shown` as the terminal shows it after the move: rows of the band moved, the rows that
// came in filled with `blank`.
void apply_region_scroll(VideoMemory& shown, const RegionScroll& scroll, Cell blank);

}  // namespace host
