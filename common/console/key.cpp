/*
 * Gives a keyboard key one name from its two BIOS codes. A non-zero character code decides alone,
 * and only a zero one passes the decision to the scan code. The result keeps the raw key beside
 * the name, so callers can still look at either code.
 */
#include "console/key.h"

namespace console {

Key decode_key(host::BiosKey bios) {
    Key key;
    key.bios = bios;
    key.ch = bios.ch;
    // The character code wins over the scan code, so Return is recognised by 13 whatever scan code
    // came with it.
    if (bios.ch != 0) {
        switch (bios.ch) {
            case 13:
                key.name = KeyName::enter;
                break;
            case 27:
                key.name = KeyName::escape;
                break;
            case 3:
                key.name = KeyName::ctrl_c;
                break;
            case 9:
                key.name = KeyName::tab;
                break;
            case 8:
                key.name = KeyName::backspace;
                break;
            case 127:
                key.name = KeyName::ctrl_backspace;
                break;
            // Control codes without a case above count as characters too: Ctrl+D arrives here with
            // ch 4, which read_line depends on to end its input.
            default:
                key.name = KeyName::character;
                break;
        }
        return key;
    }
    namespace scan = host::scan;
    switch (bios.scan) {
        case scan::up:
            key.name = KeyName::up;
            break;
        case scan::down:
            key.name = KeyName::down;
            break;
        case scan::left:
            key.name = KeyName::left;
            break;
        case scan::right:
            key.name = KeyName::right;
            break;
        case scan::page_up:
            key.name = KeyName::page_up;
            break;
        case scan::page_down:
            key.name = KeyName::page_down;
            break;
        case scan::home:
            key.name = KeyName::home;
            break;
        case scan::end:
            key.name = KeyName::end;
            break;
        case scan::ctrl_left:
            key.name = KeyName::ctrl_left;
            break;
        case scan::ctrl_right:
            key.name = KeyName::ctrl_right;
            break;
        case scan::ctrl_end:
            key.name = KeyName::ctrl_end;
            break;
        case scan::ctrl_page_down:
            key.name = KeyName::ctrl_page_down;
            break;
        case scan::ctrl_home:
            key.name = KeyName::ctrl_home;
            break;
        case scan::ctrl_page_up:
            key.name = KeyName::ctrl_page_up;
            break;
        case scan::del:
            key.name = KeyName::del;
            break;
        case scan::insert:
            key.name = KeyName::ins;
            break;
        case scan::shift_tab:
            key.name = KeyName::shift_tab;
            break;
        default:
            // Relies on F1 to F10 having consecutive scan codes: f1 + 9 gives function_number 10,
            // the value is_f10 tests.
            if (bios.scan >= scan::f1 && bios.scan <= scan::f10) {
                key.name = KeyName::function;
                key.function_number = bios.scan - scan::f1 + 1;
            } else {
                // The key is still reported, and key.bios carries its scan code for a caller that
                // knows it.
                key.name = KeyName::other_special;
            }
            break;
    }
    return key;
}

}  // namespace console
