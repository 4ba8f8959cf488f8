/*
 * Builds the key decoder's configuration from the terminfo entry of the terminal in use, and wraps
 * the ncurses lookups so that a missing capability comes back as an empty string, -1 or false.
 * load() chooses the entry and has to succeed before a lookup can give anything else;
 * key_config_from_terminfo calls it itself. The entry sits in ncurses' global cur_term, and loaded
 * and loaded_term record what it holds, so callers share one entry.
 */
#include "host/terminfo.h"

#include <cstdint>
#include <cstdlib>
#include <utility>

namespace host {

KeyDecoderConfig key_config_from_terminfo() {
    KeyDecoderConfig config;
    if (!terminfo::load()) {
        return config;
    }
    struct Capability {
        const char* name;
        BiosKey key;
    };
    const Capability capabilities[] = {
        {"kcuu1", extended_key(scan::up)},
        {"kcud1", extended_key(scan::down)},
        {"kcub1", extended_key(scan::left)},
        {"kcuf1", extended_key(scan::right)},
        {"khome", extended_key(scan::home)},
        {"kend", extended_key(scan::end)},
        {"kpp", extended_key(scan::page_up)},
        {"knp", extended_key(scan::page_down)},
        {"kich1", extended_key(scan::insert)},
        {"kdch1", extended_key(scan::del)},
        {"kcbt", extended_key(scan::shift_tab)},
        {"kf1", extended_key(scan::f1)},
        {"kf2", extended_key(scan::f1 + 1)},
        {"kf3", extended_key(scan::f1 + 2)},
        {"kf4", extended_key(scan::f1 + 3)},
        {"kf5", extended_key(scan::f1 + 4)},
        {"kf6", extended_key(scan::f1 + 5)},
        {"kf7", extended_key(scan::f1 + 6)},
        {"kf8", extended_key(scan::f1 + 7)},
        {"kf9", extended_key(scan::f1 + 8)},
        {"kf10", extended_key(scan::f10)},
        {"kf11", extended_key(scan::f11)},
        {"kf12", extended_key(scan::f12)},
        // Extended names (ncurses' xterm convention: 5 is Ctrl, 3 is Alt).
        {"kLFT5", extended_key(scan::ctrl_left)},
        {"kRIT5", extended_key(scan::ctrl_right)},
        {"kHOM5", extended_key(scan::ctrl_home)},
        {"kEND5", extended_key(scan::ctrl_end)},
        {"kPRV5", extended_key(scan::ctrl_page_up)},
        {"kNXT5", extended_key(scan::ctrl_page_down)},
        {"kUP5", extended_key(scan::ctrl_up)},
        {"kDN5", extended_key(scan::ctrl_down)},
        {"kIC5", extended_key(scan::ctrl_insert)},
        {"kDC5", extended_key(scan::ctrl_delete)},
        {"kLFT3", extended_key(scan::alt_left)},
        {"kRIT3", extended_key(scan::alt_right)},
        {"kUP3", extended_key(scan::alt_up)},
        {"kDN3", extended_key(scan::alt_down)},
        {"kHOM3", extended_key(scan::alt_home)},
        {"kEND3", extended_key(scan::alt_end)},
        {"kPRV3", extended_key(scan::alt_page_up)},
        {"kNXT3", extended_key(scan::alt_page_down)},
    };
    for (const Capability& cap : capabilities) {
        // A capability the entry lacks gives an empty text, which the size test below drops. ESC O
        // A (three bytes) is kept; a lone ESC is not.
        std::string text = terminfo::string_capability(cap.name);
        // Only escape sequences: a key string that is a plain character would hide it.
        if (text.size() >= 2 && static_cast<std::uint8_t>(text[0]) == 0x1b) {
            config.terminal_keys.emplace_back(std::move(text), cap.key);
        }
    }
    // An erase string of another length or value leaves the configuration's default byte in place.
    std::string backspace = terminfo::string_capability("kbs");
    if (backspace.size() == 1 && (backspace[0] == 0x08 || backspace[0] == 0x7f)) {
        config.backspace_byte = static_cast<std::uint8_t>(backspace[0]);
    }
    return config;
}

}  // namespace host

// ---- the terminfo entry ------------------------------------------------------------------
// term.h defines a macro for every capability name (key_enter, lines, tab, ...), so it comes
// last, after all other code.
#include <curses.h>
#include <term.h>

namespace host::terminfo {

namespace {
// A copy, because the storage getenv points to may change with the environment.
std::string loaded_term;  // TERM of the entry in cur_term
bool loaded = false;
}  // namespace

bool load() {
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') {
        term = unset_term;
    }
    if (loaded && loaded_term == term) {
        return true;
    }
    // setupterm allocates a new entry, so the old one is freed first or each change of TERM would
    // leak it.
    if (cur_term != nullptr) {
        del_curterm(cur_term);
        cur_term = nullptr;
    }
    // Cleared before the attempt: if it fails, the lookups report nothing and the next load()
    // tries again.
    loaded = false;
    // With a place for the error code setupterm returns on failure; given a null pointer it would
    // print a message and end the program.
    int error = 0;
    // The descriptor only serves ncurses to ask for the window size; it writes nothing.
    if (setupterm(term, 2, &error) != OK) {
        return false;
    }
    loaded = true;
    loaded_term = term;
    return true;
}

std::string string_capability(const char* name) {
    if (!loaded) {
        return {};
    }
    const char* value = tigetstr(const_cast<char*>(name));
    // Null means the capability is absent, and the pointer value -1 that the name is no string
    // capability.
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) {
        return {};
    }
    return value;
}

int number_capability(const char* name) {
    if (!loaded) {
        return -1;
    }
    int value = tigetnum(const_cast<char*>(name));
    // tigetnum gives -1 for an absent capability and -2 for a name that is not numeric; both
    // become -1.
    return value < 0 ? -1 : value;
}

bool flag_capability(const char* name) {
    // tigetflag gives -1 for a name that is not boolean, so a plain truth test would take that for
    // true.
    return loaded && tigetflag(const_cast<char*>(name)) > 0;
}

}  // namespace host::terminfo
