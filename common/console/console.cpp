/*
 * Keeps overlapping text windows on the host's 25 by 80 video memory and sends written text to the
 * screen, a printer or a file. The windows stand in windows_ from lowest to highest, and the saved
 * cells of each hold what lies beneath it, so a cell of a lower window is found either there or in
 * video memory. Drawing goes to the window at current_, in coordinates of its interior, without
 * disturbing windows above it. The window's own cursor reaches the screen only through
 * sync_cursor(), which runs before keys are read and commands are started.
 */
#include "console/console.h"

#include <algorithm>

#include "console/fatal.h"

namespace console {

namespace {

std::string window_text(int number) {
    return "window " + std::to_string(number);
}

}  // namespace

Console::Console(host::Host& host) : host_(host) {}

// --- Geometry -------------------------------------------------------------------------

Console::Window& Console::current() {
    // current_ is an index into windows_ and is negative when there is no window. The indexing
    // below relies on fatal() not returning.
    if (current_ < 0) {
        fatal("using the current window", "there is no window on the screen");
    }
    return windows_[static_cast<std::size_t>(current_)];
}

const Console::Window& Console::current() const {
    if (current_ < 0) {
        fatal("using the current window", "there is no window on the screen");
    }
    return windows_[static_cast<std::size_t>(current_)];
}

// A frame attribute of 0 means no frame; any other value takes one cell on each side. A framed
// window of 10 rows by 40 columns at row 5 has an interior of 8 by 38 that starts at row 6.
int Console::interior_top(const Window& w) const {
    return w.params.row + (w.params.frame_attr != 0 ? 1 : 0);
}
int Console::interior_left(const Window& w) const {
    return w.params.col + (w.params.frame_attr != 0 ? 1 : 0);
}
int Console::interior_rows(const Window& w) const {
    // A framed window two rows high has an interior of 0 rows, so callers must cope with an empty
    // interior.
    return w.params.height - (w.params.frame_attr != 0 ? 2 : 0);
}
int Console::interior_cols(const Window& w) const {
    return w.params.width - (w.params.frame_attr != 0 ? 2 : 0);
}
int Console::interior_rows() const {
    return interior_rows(current());
}
int Console::interior_cols() const {
    return interior_cols(current());
}

// --- Cells ----------------------------------------------------------------------------

void Console::put_cell(int index, int row, int col, host::Cell cell) {
    // The lowest window above `index` that covers the cell keeps what lies beneath it.
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < windows_.size(); ++i) {
        const WindowParams& p = windows_[i].params;
        if (row >= p.row && row < p.row + p.height && col >= p.col && col < p.col + p.width) {
            // The saved cells are stored row by row over the whole window, frame included. For a
            // window at row 5, column 10, 20 columns wide, the cell at row 7, column 13 has index
            // 2 * 20 + 3 = 43.
            std::size_t k = static_cast<std::size_t>((row - p.row) * p.width + (col - p.col));
            windows_[i].saved[k] = cell;
            return;
        }
    }
    // No later window covers the cell, so it is visible and belongs in video memory.
    host_.video().at(row, col) = cell;
}

// Searches in the same order as put_cell(), so it reads a cell from the place where put_cell()
// would write it. The two must be changed together.
host::Cell Console::get_cell(int index, int row, int col) const {
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < windows_.size(); ++i) {
        const WindowParams& p = windows_[i].params;
        if (row >= p.row && row < p.row + p.height && col >= p.col && col < p.col + p.width) {
            std::size_t k = static_cast<std::size_t>((row - p.row) * p.width + (col - p.col));
            return windows_[i].saved[k];
        }
    }
    return host_.video().at(row, col);
}

// Tells whether a window above `index` overlaps the rectangle. The bounds are half open, so
// windows that only touch do not count: for rows 5 to 9 (top 5, height 5) a window starting at row
// 10 fails the test 10 < 5 + 5.
bool Console::covered_from_above(int index, int top, int left, int height, int width) const {
    for (std::size_t i = static_cast<std::size_t>(index) + 1; i < windows_.size(); ++i) {
        const WindowParams& p = windows_[i].params;
        if (p.row < top + height && top < p.row + p.height && p.col < left + width &&
            left < p.col + p.width) {
            return true;
        }
    }
    return false;
}

bool Console::whole_rows_can_move(int top, int left, int height, int width) const {
    // The test spans the full screen width, because moving whole rows also moves the cells to the
    // left and right of the window.
    if (covered_from_above(current_, top, 0, height, host::screen_cols)) {
        return false;
    }
    const host::VideoMemory& video = host_.video();
    // Compares the columns from `from` up to but not including `to` with the same columns of the
    // first row. It takes pointers to cells, so the cells of a row must lie next to each other in
    // video memory.
    auto same_as_first_row = [&](int r, int from, int to) {
        return std::equal(&video.at(top + r, from), &video.at(top + r, to), &video.at(top, from));
    };
    for (int r = 1; r < height; ++r) {
        if (!same_as_first_row(r, 0, left) ||
            !same_as_first_row(r, left + width, host::screen_cols)) {
            return false;
        }
    }
    return true;
}

// Moves the interior up by `rows` and left by `cols`, or down and right for negative values, and
// fills the vacated cells with `blank`. It writes straight to video memory, so no later window may
// cover the interior, and both distances must be smaller than the interior; shift_contents()
// checks both first.
void Console::shift_in_video(int top, int left, int height, int width, int rows, int cols,
                             host::Cell blank) {
    if (rows == 0 && cols == 0) {
        return;
    }
    host::VideoMemory& video = host_.video();
    if (cols == 0 && whole_rows_can_move(top, left, height, width)) {
        // One move of whole screen rows: what stands beside the interior is the same on
        // every row, so moving it along changes nothing.
        const int kept = height - std::abs(rows);
        host::Cell* band = &video.at(top, 0);
        // With height 10 and rows 1, screen rows 1 to 9 of the band go to 0 to 8. The target
        // starts before the source, so a forward copy does not overwrite cells it has yet to read.
        if (rows > 0) {
            std::copy(band + rows * host::screen_cols, band + height * host::screen_cols, band);
        } else {
            // Moving down, the target ends after the source, so the copy has to run from the end.
            std::copy_backward(band, band + kept * host::screen_cols,
                               band + height * host::screen_cols);
        }
        // Blanks the rows left free: from `kept` to the last when moving up, the first -rows when
        // moving down. Only the interior's columns are filled, as the cells beside it are already
        // right.
        for (int r = rows > 0 ? kept : 0; r < (rows > 0 ? height : -rows); ++r) {
            std::fill(&video.at(top + r, left), &video.at(top + r, left) + width, blank);
        }
        return;
    }
    // Rows moving up are taken top first, rows moving down bottom first, so that every
    // row is read before it is written.
    for (int k = 0; k < height; ++k) {
        const int r = rows >= 0 ? k : height - 1 - k;
        host::Cell* to = &video.at(top + r, left);
        const int from_r = r + rows;
        // The source row lies outside the interior, so nothing moves in and the whole row becomes
        // blank.
        if (from_r < 0 || from_r >= height) {
            std::fill(to, to + width, blank);
            continue;
        }
        const host::Cell* from = &video.at(top + from_r, left);
        // The cells that stay in the row after moving `cols` left (right when negative).
        const int kept = width - std::abs(cols);
        if (cols >= 0) {
            std::copy(from + cols, from + width, to);  // to <= from: forward is safe
            std::fill(to + kept, to + width, blank);
        } else {
            // Here cols is negative, so to - cols lies to the right of `to`. With width 10 and
            // cols -3, cells 0 to 6 go to 3 to 9 and cells 0 to 2 are blanked.
            std::copy_backward(from, from + kept, to + width);
            std::fill(to, to - cols, blank);
        }
    }
}

// --- Windows --------------------------------------------------------------------------

void Console::create_window(int number, std::uint8_t screen_attr, std::uint8_t frame_attr,
                            std::string title, int row, int col, int height, int width) {
    // The settings that have no parameter here, such as the title position, the frame characters
    // and whether to clear, keep the defaults of WindowSpec.
    WindowSpec window_spec;
    window_spec.number = number;
    window_spec.screen_attr = screen_attr;
    window_spec.frame_attr = frame_attr;
    window_spec.title = std::move(title);
    window_spec.row = row;
    window_spec.col = col;
    window_spec.height = height;
    window_spec.width = width;
    create_window(window_spec);
}

// Checks the request before anything changes, then saves the cells the window will cover, adds it
// on top, makes it current and draws it. Saving must come before drawing, or remove_window() would
// put back the window's own contents.
void Console::create_window(const WindowSpec& window_spec) {
    std::string place = "creating " + window_text(window_spec.number);
    if (window_spec.number < 1 || window_spec.number > 127) {
        fatal(place, "invalid window number " + std::to_string(window_spec.number) +
                         " (window numbers are 1 to 127)");
    }
    // A frame alone needs two rows and two columns, so the smallest framed window has no interior.
    int min_size = window_spec.frame_attr != 0 ? 2 : 1;
    if (window_spec.row < 0 || window_spec.col < 0 || window_spec.height < min_size ||
        window_spec.width < min_size || window_spec.row + window_spec.height > host::screen_rows ||
        window_spec.col + window_spec.width > host::screen_cols) {
        fatal(place, window_text(window_spec.number) + " at row " +
                         std::to_string(window_spec.row) + ", column " +
                         std::to_string(window_spec.col) + ", " +
                         std::to_string(window_spec.height) + " rows by " +
                         std::to_string(window_spec.width) +
                         " columns does not fit on the 25 by 80 screen");
    }
    Window w;
    w.params.number = window_spec.number;
    w.params.screen_attr = window_spec.screen_attr;
    w.params.frame_attr = window_spec.frame_attr;
    w.params.title = window_spec.title;
    w.params.row = window_spec.row;
    w.params.col = window_spec.col;
    w.params.height = window_spec.height;
    w.params.width = window_spec.width;
    w.title_position = window_spec.title_position;
    w.frame = window_spec.frame;
    // Window numbers may repeat and indexes shift when a window is erased, so the link to the
    // window that was current is kept as an id.
    w.id = next_id_++;
    w.created_over = current_ >= 0 ? windows_[static_cast<std::size_t>(current_)].id : -1;
    w.saved.reserve(static_cast<std::size_t>(window_spec.height * window_spec.width));
    for (int r = 0; r < window_spec.height; ++r) {
        for (int c = 0; c < window_spec.width; ++c) {
            // The new window will be the topmost, so what it hides is exactly what video memory
            // shows now.
            w.saved.push_back(host_.video().at(window_spec.row + r, window_spec.col + c));
        }
    }
    // Adding to the vector may move the windows, so a Window reference taken earlier must not be
    // used after this.
    windows_.push_back(std::move(w));
    current_ = static_cast<int>(windows_.size()) - 1;
    // Without clearing, the interior goes on showing the cells that were on the screen.
    if (window_spec.clear) {
        clear_interior(current_);
    }
    draw_frame(current_);
}

WindowParams Console::current_window() const {
    return current().params;
}

int Console::current_window_number() const {
    // 0 cannot be mistaken for a window, as create_window() accepts only 1 to 127.
    return current_ >= 0 ? current().params.number : 0;
}

// Draws through put_cell(), so parts of the frame under a later window go into that window's saved
// cells.
void Console::draw_frame(int index) {
    Window& w = windows_[static_cast<std::size_t>(index)];
    const WindowParams& p = w.params;
    if (p.frame_attr == 0) {
        return;
    }
    auto frame_cell = [&](std::uint8_t ch) { return host::Cell{ch, p.frame_attr}; };
    int bottom = p.row + p.height - 1;
    int right = p.col + p.width - 1;
    // The two loops leave out the corners, which are set afterwards. In a window two columns wide
    // this loop does nothing and the corners make up the whole top and bottom edge.
    for (int c = p.col + 1; c < right; ++c) {
        put_cell(index, p.row, c, frame_cell(w.frame.horizontal));
        put_cell(index, bottom, c, frame_cell(w.frame.horizontal));
    }
    for (int r = p.row + 1; r < bottom; ++r) {
        put_cell(index, r, p.col, frame_cell(w.frame.vertical));
        put_cell(index, r, right, frame_cell(w.frame.vertical));
    }
    put_cell(index, p.row, p.col, frame_cell(w.frame.top_left));
    put_cell(index, p.row, right, frame_cell(w.frame.top_right));
    put_cell(index, bottom, p.col, frame_cell(w.frame.bottom_left));
    put_cell(index, bottom, right, frame_cell(w.frame.bottom_right));

    int room = p.width - 2;
    if (p.title.empty() || room <= 0) {
        return;
    }
    // A title longer than the space between the corners is cut at the right.
    int length = std::min(static_cast<int>(p.title.size()), room);
    int start = w.title_position == title_centred ? (p.width - length) / 2 : w.title_position;
    // Keeps the title off both corners. A centred title of 6 characters in a window 20 wide starts
    // at (20 - 6) / 2 = 7; one of 18 can start only at 1. Since length is at most width - 2, the
    // upper limit is never below 1.
    start = std::clamp(start, 1, p.width - 1 - length);
    for (int i = 0; i < length; ++i) {
        put_cell(index, p.row, p.col + start + i,
                 frame_cell(static_cast<std::uint8_t>(p.title[static_cast<std::size_t>(i)])));
    }
}

// Also moves the cursor to the top left, so a caller that wants to keep the cursor must save and
// restore it.
void Console::clear_interior(int index) {
    Window& w = windows_[static_cast<std::size_t>(index)];
    int top = interior_top(w);
    int left = interior_left(w);
    for (int r = 0; r < interior_rows(w); ++r) {
        for (int c = 0; c < interior_cols(w); ++c) {
            put_cell(index, top + r, left + c, host::Cell{' ', w.params.screen_attr});
        }
    }
    w.cursor_row = 0;
    w.cursor_col = 0;
}

void Console::clear_window() {
    current();  // there must be a window
    clear_interior(current_);
}

// Recolours the characters already in the interior and leaves them in place. The new attribute
// also applies to later text, clearing and scrolling; the frame keeps its own.
void Console::set_contents_attr(std::uint8_t attr) {
    Window& w = current();
    w.params.screen_attr = attr;
    int top = interior_top(w);
    int left = interior_left(w);
    for (int r = 0; r < interior_rows(w); ++r) {
        for (int c = 0; c < interior_cols(w); ++c) {
            host::Cell cell = get_cell(current_, top + r, left + c);
            cell.attr = attr;
            put_cell(current_, top + r, left + c, cell);
        }
    }
}

void Console::set_frame_attr(std::uint8_t attr) {
    Window& w = current();
    bool had_frame = w.params.frame_attr != 0;
    bool has_frame = attr != 0;
    if (had_frame && !has_frame) {
        // The border becomes part of the interior.
        const WindowParams& p = w.params;
        for (int r = 0; r < p.height; ++r) {
            for (int c = 0; c < p.width; ++c) {
                if (r == 0 || c == 0 || r == p.height - 1 || c == p.width - 1) {
                    put_cell(current_, p.row + r, p.col + c, host::Cell{' ', p.screen_attr});
                }
            }
        }
        w.params.frame_attr = 0;
        // The interior now starts one row higher and one column further left. Adding 1 to both
        // keeps the cursor on the same screen cell: 0, 0 inside the frame becomes 1, 1.
        w.cursor_row += 1;
        w.cursor_col += 1;
        return;
    }
    if (!had_frame && has_frame) {
        if (w.params.height < 2 || w.params.width < 2) {
            fatal("adding a frame to " + window_text(w.params.number),
                  "the window is too small for a frame");
        }
        // The reverse case: the interior starts one cell further in, so the cursor loses 1 in both
        // directions but does not go below 0. The outer cells of the old interior are overwritten
        // by the frame.
        w.cursor_row = std::max(0, w.cursor_row - 1);
        w.cursor_col = std::max(0, w.cursor_col - 1);
    }
    w.params.frame_attr = attr;
    // Reached for a new frame and for a mere change of colour; both redraw the border and the
    // title.
    draw_frame(current_);
}

// Searches from the top, so of several windows with the same number the latest is chosen. The
// window is not raised: it keeps its place in windows_, and what is written to it stays hidden
// under later windows.
void Console::make_current(int number) {
    for (int i = static_cast<int>(windows_.size()) - 1; i >= 0; --i) {
        if (windows_[static_cast<std::size_t>(i)].params.number == number) {
            current_ = i;
            return;
        }
    }
    fatal("making " + window_text(number) + " current",
          "invalid window number " + std::to_string(number) + " (no such window)");
}

void Console::remove_window() {
    Window& w = current();
    const WindowParams p = w.params;
    // The cells and created_over are taken out first, because `w` no longer refers to this window
    // after the erase below.
    std::vector<host::Cell> saved = std::move(w.saved);
    long return_to = w.created_over;
    int index = current_;
    // What it covered goes back, under any window that lies above it.
    for (int r = 0; r < p.height; ++r) {
        for (int c = 0; c < p.width; ++c) {
            put_cell(index, p.row + r, p.col + c, saved[static_cast<std::size_t>(r * p.width + c)]);
        }
    }
    windows_.erase(windows_.begin() + index);
    // The topmost remaining window is the fallback, or -1 when none is left. The loop then prefers
    // the window that was current when the removed one was created, if it still exists.
    current_ = static_cast<int>(windows_.size()) - 1;
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        if (windows_[i].id == return_to) {
            current_ = static_cast<int>(i);
        }
    }
}

// Positive `rows` moves the contents up and positive `cols` moves them left; vacated cells get a
// blank in the window's attribute. The cursor does not move.
void Console::shift_contents(int rows, int cols) {
    Window& w = current();
    int height = interior_rows(w);
    int width = interior_cols(w);
    // Nothing would remain visible, so clearing is enough. An empty interior also ends here, since
    // any distance is at least 0. The cursor is put back because clear_interior() resets it.
    if (std::abs(rows) >= height || std::abs(cols) >= width) {
        int cursor_row = w.cursor_row;
        int cursor_col = w.cursor_col;
        clear_interior(current_);
        w.cursor_row = cursor_row;
        w.cursor_col = cursor_col;
        return;
    }
    int top = interior_top(w);
    int left = interior_left(w);
    host::Cell blank{' ', w.params.screen_attr};
    // With no later window in the way, the whole interior is in video memory and can be moved
    // there directly.
    if (!covered_from_above(current_, top, left, height, width)) {
        shift_in_video(top, left, height, width, rows, cols, blank);
        return;
    }
    // Some of the interior lies under later windows, in their saved cells: cell by cell.
    std::vector<host::Cell> old;
    // The interior is read in full before the first write, so the order of writing does not
    // matter.
    old.reserve(static_cast<std::size_t>(height * width));
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            old.push_back(get_cell(current_, top + r, left + c));
        }
    }
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // The cell that moves to r, c. With rows 1, row 0 takes row 1, and the last row has no
            // source and becomes blank.
            int from_r = r + rows;
            int from_c = c + cols;
            bool inside = from_r >= 0 && from_r < height && from_c >= 0 && from_c < width;
            put_cell(current_, top + r, left + c,
                     inside ? old[static_cast<std::size_t>(from_r * width + from_c)] : blank);
        }
    }
}

// --- Writing --------------------------------------------------------------------------

void Console::check_field(int row, int col, int length, const char* what) const {
    const Window& w = current();
    // A field must lie in one row of the interior. In 38 columns, a field at column 30 may have
    // length 8 but not 9. Length 0 is allowed, even at column 38.
    if (row < 0 || row >= interior_rows(w) || col < 0 || length < 0 ||
        col + length > interior_cols(w)) {
        fatal(std::string("writing ") + what + " into " + window_text(w.params.number),
              std::string(what) + " at row " + std::to_string(row) + ", column " +
                  std::to_string(col) + ", length " + std::to_string(length) +
                  " does not fit in the window's " + std::to_string(interior_rows(w)) + " by " +
                  std::to_string(interior_cols(w)) + " interior");
    }
}

// Writes exactly `length` cells: longer text is cut and shorter text is padded with blanks, so
// "AB" with length 5 also clears three cells. The attributes on the screen stay, the cursor does
// not move, and the selected channel plays no part.
void Console::write_field(int row, int col, int length, std::string_view text) {
    check_field(row, col, length, "a field");
    const Window& w = current();
    int top = interior_top(w) + row;
    int left = interior_left(w) + col;
    for (int i = 0; i < length; ++i) {
        host::Cell cell = get_cell(current_, top, left + i);
        cell.ch = i < static_cast<int>(text.size())
                      ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)])
                      : ' ';
        put_cell(current_, top, left + i, cell);
    }
}

// The counterpart of write_field(): it changes the colours and keeps the characters.
void Console::set_field_attr(int row, int col, int length, std::uint8_t attr) {
    check_field(row, col, length, "a field attribute");
    const Window& w = current();
    int top = interior_top(w) + row;
    int left = interior_left(w) + col;
    for (int i = 0; i < length; ++i) {
        host::Cell cell = get_cell(current_, top, left + i);
        cell.attr = attr;
        put_cell(current_, top, left + i, cell);
    }
}

void Console::write_cell(int row, int col, std::uint8_t ch) {
    check_field(row, col, 1, "a cell");
    const Window& w = current();
    host::Cell cell = get_cell(current_, interior_top(w) + row, interior_left(w) + col);
    cell.ch = ch;
    put_cell(current_, interior_top(w) + row, interior_left(w) + col, cell);
}

void Console::set_cursor(int row, int col) {
    Window& w = current();
    // The inner max keeps the upper limit at 0 for an empty interior, because std::clamp()
    // requires the lower limit not to exceed the upper.
    w.cursor_row = std::clamp(row, 0, std::max(0, interior_rows(w) - 1));
    w.cursor_col = std::clamp(col, 0, std::max(0, interior_cols(w) - 1));
}

std::pair<int, int> Console::cursor() const {
    const Window& w = current();
    // After a full row the stored column may be one past the right edge; the caller is given the
    // last column instead.
    return {w.cursor_row, std::min(w.cursor_col, std::max(0, interior_cols(w) - 1))};
}

void Console::show_cursor(bool visible) {
    // Only remembered here; the screen follows at the next sync_cursor().
    cursor_visible_ = visible;
}

// Copies the current window's cursor to video memory, converted from interior to screen
// coordinates and held inside the interior. With no window or an empty interior the cursor is
// hidden.
void Console::sync_cursor() {
    host::VideoMemory& video = host_.video();
    if (current_ < 0) {
        video.cursor_visible = false;
        return;
    }
    const Window& w = current();
    int rows = interior_rows(w);
    int cols = interior_cols(w);
    video.cursor_visible = cursor_visible_ && rows > 0 && cols > 0;
    video.cursor_row = interior_top(w) + std::clamp(w.cursor_row, 0, std::max(0, rows - 1));
    video.cursor_col = interior_left(w) + std::clamp(w.cursor_col, 0, std::max(0, cols - 1));
}

void Console::scroll_up_one() {
    shift_contents(1, 0);  // keeps the cursor where it is
    // Counts scrolled lines. skip_lines_scrolled_out() adds the lines it skips, so the total is
    // the same whichever way the text is written.
    ++scroll_count_;
}

std::string_view Console::skip_lines_scrolled_out(std::string_view text, int rows, int cols) {
    // From the start of the bottom row, each line of the text that ends in a line feed and
    // does not wrap goes up a row with every line feed after it: all but the last rows - 1
    // lines go out of the window before the text ends. Those are not written, and the
    // scrolls they make are one shift of the contents.
    std::size_t lines = 0;   // line feeds in the text
    std::size_t simple = 0;  // lines before the first that has a carriage return or wraps
    std::size_t length = 0;
    bool simple_so_far = true;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            simple += simple_so_far ? 1 : 0;
            length = 0;
        } else if (c == '\r' || ++length > static_cast<std::size_t>(cols)) {
            // The loop still goes on to count the remaining line feeds, since `lines` decides how
            // much of the text ends up visible.
            simple_so_far = false;
        }
    }
    const std::size_t kept = static_cast<std::size_t>(rows - 1);
    // With 10 rows and 25 short lines, kept is 9 and 16 lines are skipped. The other 9 are written
    // normally and end up above the bottom row.
    const std::size_t skipped = lines > kept ? std::min(lines - kept, simple) : 0;
    // A single line costs one shift either way, so the normal path handles it.
    if (skipped < 2) {
        return text;
    }
    std::size_t at = 0;
    // `skipped` is at most the number of line feeds, so find() succeeds each time and `at` ends
    // just after the last skipped line.
    for (std::size_t k = 0; k < skipped; ++k) {
        at = text.find('\n', at) + 1;
    }
    // A shift by the full height already clears the interior, so the distance is limited to
    // `rows`. The count below still takes every skipped line.
    shift_contents(static_cast<int>(std::min<std::size_t>(skipped, static_cast<std::size_t>(rows))),
                   0);
    scroll_count_ += static_cast<long>(skipped);
    return text.substr(at);
}

void Console::write_on_screen(std::string_view text) {
    Window& w = current();
    int rows = interior_rows(w);
    int cols = interior_cols(w);
    // An empty interior has no cell to write to, so the text is dropped.
    if (rows <= 0 || cols <= 0) {
        return;
    }
    auto next_line = [&] {
        w.cursor_col = 0;
        if (++w.cursor_row >= rows) {
            w.cursor_row = rows - 1;
            scroll_up_one();
        }
    };
    // The shortcut holds only from the start of the bottom row. From any other position the first
    // lines would not each cause a scroll, or would join text already there.
    if (w.cursor_row == rows - 1 && w.cursor_col == 0) {
        text = skip_lines_scrolled_out(text, rows, cols);
    }
    for (char c : text) {
        if (c == '\n') {
            next_line();
            continue;
        }
        if (c == '\r') {
            w.cursor_col = 0;
            continue;
        }
        // The wrap waits for the next character. In 38 columns the 38th character leaves the
        // column at 38; a line feed then moves down one row, not two, and a full bottom row does
        // not scroll early.
        if (w.cursor_col >= cols) {
            next_line();
        }
        put_cell(current_, interior_top(w) + w.cursor_row, interior_left(w) + w.cursor_col,
                 host::Cell{static_cast<std::uint8_t>(c), w.params.screen_attr});
        ++w.cursor_col;  // may stand one past the edge until the next character wraps
    }
}

// The pointers need no check here: select_printer() and open_file() set theirs before they select
// the channel, and close_file() leaves the file channel when it drops the file.
void Console::write(std::string_view text) {
    switch (channel_) {
        case Channel::screen:
            write_on_screen(text);
            break;
        case Channel::printer:
            printer_->write(text);
            break;
        case Channel::file:
            file_->write(text);
            break;
    }
}

void Console::write_char(std::uint8_t ch) {
    char c = static_cast<char>(ch);
    write(std::string_view(&c, 1));
}

void Console::write_formatted(std::string_view format, std::initializer_list<FormatArg> args) {
    write(format_text(format, args));
}

// --- Keyboard -------------------------------------------------------------------------

Key Console::read_key() {
    // Waiting for a key is when the user looks for the cursor, so its position is brought up to
    // date first.
    sync_cursor();
    return decode_key(host_.read_key());
}

bool Console::key_waiting() {
    sync_cursor();
    return host_.key_waiting();
}

std::uint8_t Console::read_char() {
    // Only the character of the key is returned; a caller that needs the rest of the Key has to
    // use read_key().
    return read_key().ch;
}

// --- Channels -------------------------------------------------------------------------

void Console::select_screen() {
    // Only the target of write() changes; an open printer or file stays open and can be selected
    // again.
    channel_ = Channel::screen;
}

void Console::select_printer() {
    // The printer is opened at its first use and then kept, so selecting it again continues on the
    // same channel.
    if (!printer_) {
        printer_ = host::TextChannel::open_printer(host_.settings().printer);
    }
    channel_ = Channel::printer;
}

void Console::open_file(std::string_view dos_name, bool truncate) {
    auto opened = host::TextChannel::open_file(dos_name, truncate);
    if (!opened) {
        fatal(
            std::string(truncate ? "creating " : "opening for appending ") + std::string(dos_name),
            opened.error().message);
    }
    // The old file and the selected channel are replaced only once the new file has been opened.
    file_ = std::move(opened).value();
    channel_ = Channel::file;
}

// Tries to flush until it succeeds or the user gives up: retry goes round again, ignore discards
// and carries on, cancel discards and ends in fatal(). Despite its name it serves files as well as
// the printer.
void Console::flush_printer_with_prompt(host::TextChannel& channel) {
    for (;;) {
        auto flushed = channel.flush(&host_.backend());
        if (flushed) {
            return;
        }
        const std::string& error = flushed.error().message;
        switch (device_error_prompt(error)) {
            case DeviceErrorChoice::retry:
                continue;
            case DeviceErrorChoice::ignore:
                channel.discard();
                return;
            case DeviceErrorChoice::cancel:
                channel.discard();
                fatal(channel.kind() == host::TextChannel::Kind::printer ? "printing"
                                                                         : "writing a file",
                      error);
        }
    }
}

void Console::flush_channel() {
    // Text for the screen goes straight to the cells, so only the printer and the file have
    // anything to flush.
    if (channel_ == Channel::printer && printer_) {
        flush_printer_with_prompt(*printer_);
    } else if (channel_ == Channel::file && file_) {
        flush_printer_with_prompt(*file_);
    }
}

// Flushes first and then closes, and each step has its own error prompt. Without an open file it
// does nothing.
void Console::close_file() {
    if (file_) {
        flush_printer_with_prompt(*file_);
        for (;;) {
            auto closed = file_->close();
            if (closed) {
                break;
            }
            const std::string error = closed.error().message;
            DeviceErrorChoice choice = device_error_prompt(error);
            if (choice == DeviceErrorChoice::cancel) {
                // The file is dropped and the screen selected before fatal(), so the console is
                // not left pointing at a file that is gone.
                file_.reset();
                channel_ = Channel::screen;
                fatal("closing a file", error);
            }
            // Ignoring discards and then tries to close again; a retry goes round with nothing
            // discarded.
            if (choice == DeviceErrorChoice::ignore) {
                file_->discard();
            }
        }
        file_.reset();
    }
    // A selected printer stays selected; only the file channel falls back to the screen.
    if (channel_ == Channel::file) {
        channel_ = Channel::screen;
    }
}

// --- Other services -------------------------------------------------------------------

void Console::set_snow_suppression(std::string_view on_off) {
    // Only the exact lower-case words count; any other text leaves the setting as it was.
    if (on_off == "on") {
        snow_ = true;
    } else if (on_off == "off") {
        snow_ = false;
    }
}

std::uint8_t Console::read_memory(std::uint16_t segment, std::uint16_t offset) const {
    return host_.read_memory(segment, offset);
}

std::vector<std::uint8_t> Console::copy_memory(std::uint16_t segment, std::uint16_t offset,
                                               std::size_t length) const {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(length);
    for (std::size_t i = 0; i < length; ++i) {
        // The cast wraps the offset within the segment: 4 bytes from offset FFFEh come from FFFEh,
        // FFFFh, 0000h and 0001h.
        bytes.push_back(host_.read_memory(segment, static_cast<std::uint16_t>(offset + i)));
    }
    return bytes;
}

int Console::run_command(const std::string& command_line) {
    // The cursor is placed before the command takes over.
    sync_cursor();
    return host_.run_command(command_line);
}

const std::string& Console::command_message() const {
    return host_.command_message();
}

host::LocalTime Console::date_time() const {
    return host::local_time();
}

// The pitch and the length are ignored; the host gives its one plain beep.
void Console::tone(int /*frequency_hz*/, int /*duration_ms*/) {
    host_.beep();
}

}  // namespace console
