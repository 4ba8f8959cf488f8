// The "Retry, Cancel or Ignore" prompt shown when a file or the printer fails.
#include <algorithm>
#include <string>

#include "console/console.h"

namespace console {

namespace {

constexpr int device_error_window_number = 127;
constexpr std::uint8_t device_error_attr = 0x4F;  // bright white on red

}  // namespace

DeviceErrorChoice Console::device_error_prompt(std::string_view device_text) {
    static constexpr std::string_view prompt = "Retry, Cancel or Ignore (r/c/i): ";
    // Cutting to 74 characters keeps the window on the 80-column screen: with the 4 added below it
    // is at most 78 wide and starts at column 1.
    std::string text(device_text.substr(0, 74));
    // The prompt is 33 characters long and one more cell holds the cursor after it, so inner is at
    // least 34.
    int inner = std::max(static_cast<int>(text.size()), static_cast<int>(prompt.size()) + 1);
    // The 4 is a frame column and a blank column on each side of the text.
    int width = inner + 4;
    int height = 4;
    // The failing file or printer may be the current channel; it is put back after the answer so
    // the caller carries on with it.
    Channel previous_channel = channel_;
    channel_ = Channel::screen;
    create_window(device_error_window_number, device_error_attr, device_error_attr,
                  " Device error ", (host::screen_rows - height) / 2,
                  (host::screen_cols - width) / 2, height, width);
    write_field(0, 1, static_cast<int>(text.size()), text);
    write_field(1, 1, static_cast<int>(prompt.size()), prompt);
    set_cursor(1, 1 + static_cast<int>(prompt.size()));
    DeviceErrorChoice choice = DeviceErrorChoice::retry;
    for (;;) {
        Key key = read_key();
        std::uint8_t c = key.name == KeyName::character ? key.ch : 0;
        if (c == 'r' || c == 'R') {
            choice = DeviceErrorChoice::retry;
        } else if (c == 'c' || c == 'C') {
            choice = DeviceErrorChoice::cancel;
        } else if (c == 'i' || c == 'I') {
            choice = DeviceErrorChoice::ignore;
        } else {
            // Esc and Return are no answer either; the loop ends only on one of the three letters.
            host_.beep();
            continue;
        }
        break;
    }
    remove_window();
    channel_ = previous_channel;
    host_.flush(true);
    return choice;
}

}  // namespace console
