#include "host/region_scroll.h"

#include <algorithm>
#include <array>

namespace host {

namespace {

constexpr int last_row = screen_rows - 1;

bool rows_equal(const VideoMemory& a, int row_a, const VideoMemory& b, int row_b) {
    return std::equal(&a.at(row_a, 0), &a.at(row_a, 0) + screen_cols, &b.at(row_b, 0));
}

int cells_differing(const VideoMemory& a, int row_a, const VideoMemory& b, int row_b) {
    int count = 0;
    for (int col = 0; col < screen_cols; ++col) {
        count += a.at(row_a, col) == b.at(row_b, col) ? 0 : 1;
    }
    return count;
}

// The cells to write on a row that came in with `blank` (all of them when not known).
int cells_to_fill(const VideoMemory& video, int row, std::optional<Cell> blank) {
    if (!blank) {
        return screen_cols;
    }
    int count = 0;
    for (int col = 0; col < screen_cols; ++col) {
        count += video.at(row, col) == *blank ? 0 : 1;
    }
    return count;
}

// A row's cells as one number, so that equal rows are found without comparing all pairs.
std::uint64_t row_hash(const VideoMemory& video, int row) {
    std::uint64_t hash = 14695981039346656037ull;
    for (int col = 0; col < screen_cols; ++col) {
        const Cell& cell = video.at(row, col);
        hash = (hash ^ cell.ch) * 1099511628211ull;
        hash = (hash ^ cell.attr) * 1099511628211ull;
    }
    return hash;
}

struct Plan {
    int saved = 0;  // cells not written, less the cost of the move
    RegionScroll scroll;
};

}  // namespace

std::optional<RegionScroll> plan_region_scroll(const VideoMemory& shown, const VideoMemory& video,
                                               std::optional<Cell> blank, int cost_cells) {
    // The cells to write on each row without a move.
    std::array<int, screen_rows> stay{};
    bool changed = false;
    for (int row = 0; row < screen_rows; ++row) {
        stay[static_cast<std::size_t>(row)] = cells_differing(video, row, shown, row);
        changed = changed || stay[static_cast<std::size_t>(row)] > 0;
    }
    if (!changed) {
        return std::nullopt;
    }
    std::array<std::uint64_t, screen_rows> shown_hash{};
    std::array<std::uint64_t, screen_rows> video_hash{};
    std::array<int, screen_rows> fill{};  // the cells to write on each row if it comes in
    for (int row = 0; row < screen_rows; ++row) {
        shown_hash[static_cast<std::size_t>(row)] = row_hash(shown, row);
        video_hash[static_cast<std::size_t>(row)] = row_hash(video, row);
        fill[static_cast<std::size_t>(row)] = cells_to_fill(video, row, blank);
    }

    Plan best;
    // A move of `rows` up (rows > 0), seen through `at`, which turns a row of the band as
    // the move sees it into a screen row: the screen itself for a move up, the screen
    // upside down for a move down, so that one walk serves both. The band's moved rows
    // are top..last, the rows that come in last + 1..last + rows.
    auto try_move = [&](int rows, auto at) {
        int run = 0;  // the best saving of moved rows ending at the current one
        int run_top = 0;
        for (int last = 0; last + rows <= last_row; ++last) {
            const int row = at(last);
            const int moved = stay[static_cast<std::size_t>(row)] -
                              cells_differing(video, row, shown, at(last + rows));
            if (run <= 0) {
                run = moved;
                run_top = last;
            } else {
                run += moved;
            }
            int saved = run - cost_cells;
            for (int k = last + 1; k <= last + rows; ++k) {
                saved +=
                    stay[static_cast<std::size_t>(at(k))] - fill[static_cast<std::size_t>(at(k))];
            }
            if (saved > best.saved) {
                const int first = at(run_top);
                const int end = at(last + rows);
                best.saved = saved;
                best.scroll = RegionScroll{std::min(first, end), std::max(first, end),
                                           at(1) > at(0) ? rows : -rows};
            }
        }
    };

    // Only moves under which some changed row stands whole somewhere in what is shown.
    std::array<bool, 2 * screen_rows> tried{};
    for (int row = 0; row < screen_rows; ++row) {
        if (stay[static_cast<std::size_t>(row)] == 0) {
            continue;
        }
        for (int from = 0; from < screen_rows; ++from) {
            const int rows = from - row;
            if (rows == 0 || tried[static_cast<std::size_t>(rows + screen_rows)] ||
                video_hash[static_cast<std::size_t>(row)] !=
                    shown_hash[static_cast<std::size_t>(from)] ||
                !rows_equal(video, row, shown, from)) {
                continue;
            }
            tried[static_cast<std::size_t>(rows + screen_rows)] = true;
            if (rows > 0) {
                try_move(rows, [](int r) { return r; });
            } else {
                try_move(-rows, [](int r) { return last_row - r; });
            }
        }
    }
    if (best.saved <= 0) {
        return std::nullopt;
    }
    return best.scroll;
}

std::uint8_t usual_blank_attr(const VideoMemory& video) {
    std::array<int, 256> count{};
    for (const Cell& cell : video.cells) {
        if (cell.ch == ' ') {
            ++count[cell.attr];
        }
    }
    return static_cast<std::uint8_t>(std::max_element(count.begin(), count.end()) - count.begin());
}

void apply_region_scroll(VideoMemory& shown, const RegionScroll& scroll, Cell blank) {
    const int height = scroll.bottom - scroll.top + 1;
    const int rows = std::clamp(scroll.rows, -height, height);
    // Rows moving up are taken top first, rows moving down bottom first, so that every
    // row is read before it is written.
    for (int k = 0; k < height; ++k) {
        const int row = rows >= 0 ? scroll.top + k : scroll.bottom - k;
        const int from = row + rows;
        Cell* to = &shown.at(row, 0);
        if (from < scroll.top || from > scroll.bottom) {
            std::fill(to, to + screen_cols, blank);
        } else {
            std::copy(&shown.at(from, 0), &shown.at(from, 0) + screen_cols, to);
        }
    }
}

}  // namespace host
