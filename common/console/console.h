// The text-mode console: a stack of windows over the 80x25 screen, field and cursor
// writes, the keyboard, line input, output channels with the device-error prompt, the
// colour picker and the other services the programs call.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/format.h"
#include "console/key.h"
#include "host/channel.h"
#include "host/clock.h"
#include "host/host.h"

namespace console {

struct FrameChars {
    std::uint8_t top_left = 0xDA;
    std::uint8_t top_right = 0xBF;
    std::uint8_t bottom_left = 0xC0;
    std::uint8_t bottom_right = 0xD9;
    std::uint8_t horizontal = 0xC4;
    std::uint8_t vertical = 0xB3;
};

constexpr FrameChars single_line_frame{};
constexpr FrameChars double_line_frame{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
constexpr int title_centred = 255;

// Everything needed to create a window. The plain form leaves the last three members at
// their defaults: cleared, title centred, single-line frame.
struct WindowSpec {
    int number = 1;  // 1-127
    std::uint8_t screen_attr = 0x07;
    std::uint8_t frame_attr = 0x07;  // 0: no frame
    std::string title;
    int row = 0;  // outer top-left corner on the screen
    int col = 0;
    int height = 25;  // outer size, frame included
    int width = 80;
    bool clear = true;
    int title_position = title_centred;  // column along the top border, or title_centred
    FrameChars frame = single_line_frame;
};

// The eight parameters of a window.
struct WindowParams {
    int number = 0;
    std::uint8_t screen_attr = 0;
    std::uint8_t frame_attr = 0;
    std::string title;
    int row = 0;
    int col = 0;
    int height = 0;
    int width = 0;
};

enum class Channel { screen, printer, file };

enum class DeviceErrorChoice { retry, cancel, ignore };

enum class PickerTarget { contents, frame };

class Console {
  public:
    explicit Console(host::Host& host);

    host::Host& host() { return host_; }

    // --- Windows ---------------------------------------------------------------------
    // Creates a window and makes it current. A window that does not fit on the screen, or
    // a number outside 1-127, is a fatal error.
    void create_window(const WindowSpec& window_spec);
    void create_window(int number, std::uint8_t screen_attr, std::uint8_t frame_attr,
                       std::string title, int row, int col, int height, int width);
    WindowParams current_window() const;
    int current_window_number() const;
    bool has_window() const { return current_ >= 0; }
    // Interior size of the current window.
    int interior_rows() const;
    int interior_cols() const;
    // Repaints the current window's interior in `attr`, which becomes its screen attribute.
    void set_contents_attr(std::uint8_t attr);
    // Sets the current window's frame attribute and redraws the frame; 0 removes the frame
    // (the interior grows by one cell on each side), non-zero on a frameless window adds one.
    void set_frame_attr(std::uint8_t attr);
    // Makes the topmost window with this number current; fatal when there is none.
    void make_current(int number);
    // Removes the current window, restoring what it covered; the window that was current
    // when it was created becomes current again (or the top window, if that one is gone).
    void remove_window();
    // Clears the current window's interior and puts its cursor at the top-left.
    void clear_window();
    // Moves the interior contents `rows` up and `cols` left (negative: down, right); the
    // uncovered cells are blanked. A shift as large as the interior clears it.
    void shift_contents(int rows, int cols);

    // --- Writing into the current window (interior coordinates) ----------------------
    // The text from (row, col), cut or padded with blanks to `length`; attributes and
    // cursor stay. A field outside the interior is a fatal error.
    void write_field(int row, int col, int length, std::string_view text);
    void set_field_attr(int row, int col, int length, std::uint8_t attr);
    void write_cell(int row, int col, std::uint8_t ch);
    void set_cursor(int row, int col);
    std::pair<int, int> cursor() const;
    void show_cursor(bool visible);

    // Writes at the cursor on the current channel. On the screen a line feed starts a new
    // line, the window scrolls at its bottom and text wraps at its right edge.
    void write(std::string_view text);
    void write_char(std::uint8_t ch);
    void write_formatted(std::string_view format, std::initializer_list<FormatArg> args);

    // --- Keyboard ----------------------------------------------------------------------
    Key read_key();
    bool key_waiting();
    std::uint8_t read_char();  // the character of the next key; 0 for an extended key
    // One line of at most `max_length` characters, echoed at the cursor, ended by Return.
    // Backspace deletes the last character, Esc the whole line. Ctrl+D (the terminal's end
    // of input) or the PC's Ctrl+Z on an empty line makes the read fail.
    std::optional<std::string> read_line(std::size_t max_length = 127);

    // --- Channels ----------------------------------------------------------------------
    Channel channel() const { return channel_; }
    void select_screen();
    // The printer device of the host settings; opened on first use.
    void select_printer();
    // Opens a file and makes it the current channel. Appending needs an existing file.
    // Failure to open is a fatal error.
    void open_file(std::string_view dos_name, bool truncate);
    // Sends what the current file or printer channel holds, through the device-error
    // prompt when that fails.
    void flush_channel();
    // Flushes and closes the file channel; the screen becomes current.
    void close_file();
    // Shows `device_text` and "Retry, Cancel or Ignore (r/c/i): ", and waits for r, c or i.
    DeviceErrorChoice device_error_prompt(std::string_view device_text);

    // --- Other services ------------------------------------------------------------------
    void set_snow_suppression(std::string_view on_off);  // "on" or "off"
    bool snow_suppression() const { return snow_; }
    // The 16 x 8 colour picker on the current window's contents or frame, previewing every
    // move on it; returns the attribute kept (Return) or the starting one (Esc).
    std::uint8_t colour_picker(PickerTarget target);
    std::uint8_t read_memory(std::uint16_t segment, std::uint16_t offset) const;
    // `length` bytes from segment:offset on; the offset wraps round within the segment.
    std::vector<std::uint8_t> copy_memory(std::uint16_t segment, std::uint16_t offset,
                                          std::size_t length) const;
    // Runs a command line with the screen saved before and restored after.
    int run_command(const std::string& command_line);
    // The last line the command wrote (it never reaches the terminal), in CP437.
    const std::string& command_message() const;
    const std::string& command_tail() const { return command_tail_; }
    void set_command_tail(std::string tail) { command_tail_ = std::move(tail); }
    host::LocalTime date_time() const;
    void tone(int frequency_hz, int duration_ms);

  private:
    struct Window {
        WindowParams params;
        int title_position = title_centred;
        FrameChars frame;
        int cursor_row = 0;  // interior coordinates
        int cursor_col = 0;
        long id = 0;
        long created_over = -1;         // id of the window that was current at creation
        std::vector<host::Cell> saved;  // the screen cells it covers, row by row
    };

    Window& current();
    const Window& current() const;
    int interior_top(const Window& w) const;
    int interior_left(const Window& w) const;
    int interior_rows(const Window& w) const;
    int interior_cols(const Window& w) const;
    // Writes a cell of window `index` at a screen position, into video memory or, where a
    // later window covers it, into that window's saved cells.
    void put_cell(int index, int row, int col, host::Cell cell);
    host::Cell get_cell(int index, int row, int col) const;
    // Whether a window later than `index` covers part of the rectangle.
    bool covered_from_above(int index, int top, int left, int height, int width) const;
    // Whether the screen rows of an interior can be moved whole: no later window covers
    // them, and the cells beside the interior are the same on every row.
    bool whole_rows_can_move(int top, int left, int height, int width) const;
    // Moves a rectangle of video memory's cells `rows` up and `cols` left (negative: down,
    // right), row by row, blanking what is uncovered; the shift is smaller than it is.
    void shift_in_video(int top, int left, int height, int width, int rows, int cols,
                        host::Cell blank);
    void draw_frame(int index);
    void clear_interior(int index);
    void scroll_up_one();
    void check_field(int row, int col, int length, const char* what) const;
    void sync_cursor();
    void write_on_screen(std::string_view text);
    // The text without the lines that writing it from the start of the bottom row would
    // scroll out of the current window, whose scrolling is done.
    std::string_view skip_lines_scrolled_out(std::string_view text, int rows, int cols);
    void flush_printer_with_prompt(host::TextChannel& channel);

    host::Host& host_;
    std::vector<Window> windows_;  // in stacking order, bottom first
    int current_ = -1;             // index into windows_
    long next_id_ = 1;
    bool cursor_visible_ = true;
    bool snow_ = false;
    Channel channel_ = Channel::screen;
    std::optional<host::TextChannel> printer_;
    std::optional<host::TextChannel> file_;
    std::string command_tail_;
    long scroll_count_ = 0;  // lines scrolled so far, for line-input echo positions
};

}  // namespace console
