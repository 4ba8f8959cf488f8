// The 16 x 8 colour picker that previews each attribute on a window's contents or frame.
#include "console/console.h"

namespace console {

namespace {

constexpr int colour_picker_window_number = 126;
constexpr std::uint8_t colour_picker_attr = 0x70;

}  // namespace

std::uint8_t Console::colour_picker(PickerTarget target) {
    // The target is kept by index because create_window appends to windows_, which may move its
    // elements and leave target_window dangling. That is also why the starting attribute is read
    // before the picker exists.
    const int target_index = current_;
    Window& target_window = current();
    const std::uint8_t start = target == PickerTarget::contents ? target_window.params.screen_attr
                                                                : target_window.params.frame_attr;
    // The attribute setters work on the current window, so the target is made current for the call
    // and the picker afterwards. Cells under the picker are reached too, in its saved cells, so
    // the preview is in place when the picker goes.
    auto apply = [&](std::uint8_t attr) {
        int picker = current_;
        current_ = target_index;
        if (target == PickerTarget::contents) {
            set_contents_attr(attr);
        } else {
            set_frame_attr(attr);
        }
        current_ = picker;
    };

    constexpr int cell_width = 3;
    constexpr int height = 8 + 1 + 2;  // 8 backgrounds, a help line, the frame
    constexpr int width = 16 * cell_width + 2;
    create_window(colour_picker_window_number, colour_picker_attr, colour_picker_attr,
                  " Color selection ", host::screen_rows - height - 2,
                  host::screen_cols - width - 2, height, width);
    write_field(8, 0, 16 * cell_width, " Arrows choose   Return keeps   Esc restores");
    show_cursor(false);

    int foreground = start & 0x0F;
    // The low four bits are the foreground and the next three the background, so 0x1E starts at
    // row 1, column 14 of the grid.
    int background = (start >> 4) & 0x07;
    for (;;) {
        for (int bg = 0; bg < 8; ++bg) {
            for (int fg = 0; fg < 16; ++fg) {
                bool chosen = bg == background && fg == foreground;
                write_field(bg, fg * cell_width, cell_width, chosen ? "\x10X\x11" : " X ");
                set_field_attr(bg, fg * cell_width, cell_width,
                               static_cast<std::uint8_t>(bg * 16 + fg));
            }
        }
        apply(static_cast<std::uint8_t>(background * 16 + foreground));
        Key key = read_key();
        if (key.name == KeyName::left && foreground > 0) {
            --foreground;
        } else if (key.name == KeyName::right && foreground < 15) {
            ++foreground;
        } else if (key.name == KeyName::up && background > 0) {
            --background;
        } else if (key.name == KeyName::down && background < 7) {
            ++background;
        } else if (key.name == KeyName::enter) {
            break;
        } else if (key.name == KeyName::escape) {
            // The last preview has already recoloured the window, so Escape goes back to the
            // starting pair and lets the apply after the loop restore it.
            foreground = start & 0x0F;
            background = (start >> 4) & 0x07;
            break;
        }
    }
    show_cursor(true);
    // Removing the picker makes the window it was created over, the target, current again for the
    // caller.
    remove_window();
    std::uint8_t chosen = static_cast<std::uint8_t>(background * 16 + foreground);
    apply(chosen);
    return chosen;
}

}  // namespace console
