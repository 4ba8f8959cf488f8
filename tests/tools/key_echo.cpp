// A test program: shows every key it reads, as the console decodes it, until 'q'.
// The end-to-end tests use it to see that keys typed into a real terminal arrive whole.
#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"
#include "host/host.h"
#include "host/terminal_backend.h"

namespace {

// Opens a terminal, puts a console window on it and prints one line for each key read until a
// plain q arrives. The main loop takes a decoded key from the console, and key_name turns its kind
// into the word printed beside the raw codes. The text "ready" is written before the first read,
// so whoever drives the program can wait for it before typing.
const char* key_name(console::KeyName name) {
    using console::KeyName;
    switch (name) {
        case KeyName::character:
            return "character";
        case KeyName::enter:
            return "enter";
        case KeyName::escape:
            return "escape";
        case KeyName::ctrl_c:
            return "ctrl_c";
        case KeyName::tab:
            return "tab";
        case KeyName::backspace:
            return "backspace";
        case KeyName::ctrl_backspace:
            return "ctrl_backspace";
        case KeyName::up:
            return "up";
        case KeyName::down:
            return "down";
        case KeyName::left:
            return "left";
        case KeyName::right:
            return "right";
        case KeyName::page_up:
            return "page_up";
        case KeyName::page_down:
            return "page_down";
        case KeyName::home:
            return "home";
        case KeyName::end:
            return "end";
        case KeyName::ctrl_left:
            return "ctrl_left";
        case KeyName::ctrl_right:
            return "ctrl_right";
        case KeyName::ctrl_end:
            return "ctrl_end";
        case KeyName::ctrl_page_down:
            return "ctrl_page_down";
        case KeyName::ctrl_home:
            return "ctrl_home";
        case KeyName::ctrl_page_up:
            return "ctrl_page_up";
        case KeyName::del:
            return "del";
        case KeyName::ins:
            return "ins";
        case KeyName::shift_tab:
            return "shift_tab";
        case KeyName::function:
            return "function";
        case KeyName::other_special:
            return "other_special";
    }
    // Reached for a value outside the listed names. Leaving out a default case lets compilers warn
    // when a new KeyName is not handled.
    return "?";
}

}  // namespace

int main() {
    auto backend = host::open_terminal_backend();
    // Without a terminal nothing can be shown in a window, so the reason goes to standard error
    // and the exit status is 2.
    if (!backend) {
        std::fprintf(stderr, "key_echo: %s\n", backend.error().message.c_str());
        return 2;
    }
    // The backend is moved into the host, so it must not be used from here on. The host is
    // declared before the console built on it and is therefore destroyed after it.
    host::Host host(std::move(backend).value(), {});
    console::Console con(host);
    con.create_window(1, 0x07, 0x07, " keys ", 0, 0, 25, 80);
    con.write("ready\n");
    for (;;) {
        console::Key key = con.read_key();
        // Checks the kind as well as the character, so a special key does not end the loop
        // whatever its ch holds. The q itself is not echoed.
        if (key.name == console::KeyName::character && key.ch == 'q') {
            break;
        }
        con.write_formatted(
            "key %s ch=%d scan=%d fn=%d\n",
            {key_name(key.name), static_cast<long long>(key.bios.ch),
             static_cast<long long>(key.bios.scan), static_cast<long long>(key.function_number)});
    }
    con.remove_window();
    return 0;
}
