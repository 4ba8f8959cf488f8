// BIOS keyboard keys: a character code and a scan code, as INT 16h returns them.
// Extended keys have character 0 and a scan code that names the key.
#pragma once

#include <cstdint>

namespace host {

struct BiosKey {
    std::uint8_t ch = 0;
    std::uint8_t scan = 0;
    bool operator==(const BiosKey&) const = default;
};

// Scan codes of the extended keys (character 0).
namespace scan {
constexpr std::uint8_t shift_tab = 15;
constexpr std::uint8_t f1 = 59;  // F1..F10 are 59..68
constexpr std::uint8_t f10 = 68;
constexpr std::uint8_t home = 71;
constexpr std::uint8_t up = 72;
constexpr std::uint8_t page_up = 73;
constexpr std::uint8_t left = 75;
constexpr std::uint8_t right = 77;
constexpr std::uint8_t end = 79;
constexpr std::uint8_t down = 80;
constexpr std::uint8_t page_down = 81;
constexpr std::uint8_t insert = 82;
constexpr std::uint8_t del = 83;
constexpr std::uint8_t shift_f1 = 84;  // Shift+F1..F10 are 84..93
constexpr std::uint8_t ctrl_f1 = 94;   // Ctrl+F1..F10 are 94..103
constexpr std::uint8_t alt_f1 = 104;   // Alt+F1..F10 are 104..113
constexpr std::uint8_t ctrl_left = 115;
constexpr std::uint8_t ctrl_right = 116;
constexpr std::uint8_t ctrl_end = 117;
constexpr std::uint8_t ctrl_page_down = 118;
constexpr std::uint8_t ctrl_home = 119;
constexpr std::uint8_t ctrl_page_up = 132;
constexpr std::uint8_t f11 = 133;
constexpr std::uint8_t f12 = 134;
constexpr std::uint8_t ctrl_up = 141;
constexpr std::uint8_t ctrl_down = 145;
constexpr std::uint8_t ctrl_insert = 146;
constexpr std::uint8_t ctrl_delete = 147;
constexpr std::uint8_t alt_home = 151;
constexpr std::uint8_t alt_up = 152;
constexpr std::uint8_t alt_page_up = 153;
constexpr std::uint8_t alt_left = 155;
constexpr std::uint8_t alt_right = 157;
constexpr std::uint8_t alt_end = 159;
constexpr std::uint8_t alt_down = 160;
constexpr std::uint8_t alt_page_down = 161;
constexpr std::uint8_t alt_insert = 162;
constexpr std::uint8_t alt_delete = 163;
}  // namespace scan

// Character keys with their conventional scan codes where programs look at them.
constexpr BiosKey key_enter{13, 28};
constexpr BiosKey key_escape{27, 1};
constexpr BiosKey key_tab{9, 15};
constexpr BiosKey key_backspace{8, 14};
constexpr BiosKey key_ctrl_backspace{127, 14};
constexpr BiosKey key_ctrl_c{3, 46};
constexpr BiosKey key_ctrl_z{26, 44};

constexpr BiosKey extended_key(std::uint8_t scan_code) {
    return BiosKey{0, scan_code};
}
constexpr BiosKey char_key(std::uint8_t ch) {
    return BiosKey{ch, 0};
}

}  // namespace host
