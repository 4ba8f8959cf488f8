// The console's key decoding: a BIOS key read from the keyboard, named.
#pragma once

#include <cstdint>

#include "host/keys.h"

namespace console {

enum class KeyName {
    character,  // any other non-zero character; `ch` holds it
    enter,
    escape,
    ctrl_c,  // break
    tab,
    backspace,
    ctrl_backspace,
    up,
    down,
    left,
    right,
    page_up,
    page_down,
    home,
    end,
    ctrl_left,
    ctrl_right,
    ctrl_end,
    ctrl_page_down,
    ctrl_home,
    ctrl_page_up,
    del,
    ins,
    shift_tab,
    function,       // F1-F10; `function_number` holds 1-10
    other_special,  // any other extended key
};

struct Key {
    KeyName name = KeyName::other_special;
    std::uint8_t ch = 0;      // the character of a character key
    int function_number = 0;  // 1-10 for function keys
    host::BiosKey bios{};     // the key as the keyboard gave it

    bool is_f10() const { return name == KeyName::function && function_number == 10; }
};

Key decode_key(host::BiosKey bios);

}  // namespace console
