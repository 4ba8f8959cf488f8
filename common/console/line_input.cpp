// The console's line input: one line typed at the cursor, echoed and edited as it comes.
#include <string>
#include <vector>

#include "console/console.h"

namespace console {

std::optional<std::string> Console::read_line(std::size_t max_length) {
    struct Echo {
        int row = 0;
        int col = 0;
        long scrolls = 0;  // scroll count when it was written
    };
    std::string line;
    std::vector<Echo> echoes;
    auto erase_last = [&] {
        Echo echo = echoes.back();
        echoes.pop_back();
        line.pop_back();
        int row = echo.row - static_cast<int>(scroll_count_ - echo.scrolls);
        if (row >= 0) {
            write_cell(row, echo.col, ' ');
            set_cursor(row, echo.col);
        }
    };
    for (;;) {
        Key key = read_key();
        switch (key.name) {
            case KeyName::enter:
                current().cursor_col = 0;  // carriage return only, as the DOS line input does
                return line;
            case KeyName::backspace:
            case KeyName::left:
                if (!line.empty()) {
                    erase_last();
                }
                break;
            case KeyName::escape:
            case KeyName::ctrl_backspace:
                while (!line.empty()) {
                    erase_last();
                }
                break;
            case KeyName::character:
                // The PC's end of input, Ctrl+Z, is Ctrl+D on a Unix terminal (where Ctrl+Z
                // suspends the program); either ends an empty line with no input.
                if (key.ch == 26 || key.ch == 4) {
                    if (line.empty()) {
                        return std::nullopt;
                    }
                    break;
                }
                if (key.ch < 32) {
                    break;
                }
                if (line.size() >= max_length) {
                    host_.beep();
                    break;
                }
                {
                    Window& w = current();
                    if (w.cursor_col >= interior_cols(w)) {
                        write_on_screen("\n");
                    }
                    echoes.push_back(Echo{w.cursor_row, w.cursor_col, scroll_count_});
                    line += static_cast<char>(key.ch);
                    write_on_screen(std::string_view(reinterpret_cast<const char*>(&key.ch), 1));
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace console
