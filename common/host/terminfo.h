// The terminfo entry of the terminal in use (ncurses' tinfo): its capabilities for the
// terminal back end, and its key strings for the key decoder's configuration.
#pragma once

#include <string>

#include "host/key_decoder.h"

namespace host {

namespace terminfo {

// The terminal type assumed when TERM is not set at all: a plain VT100, which every
// terminal and terminal emulator can show (no colours, no alternate screen).
constexpr const char* unset_term = "vt100";

// Loads the entry for $TERM, or for unset_term when TERM is unset or empty (again, when
// TERM changed since the last load). False when there is no such entry.
bool load();

// A string capability of the loaded entry; empty when the entry lacks it.
std::string string_capability(const char* name);

// A numeric capability of the loaded entry; -1 when the entry lacks it.
int number_capability(const char* name);

// A boolean capability of the loaded entry; false when the entry lacks it.
bool flag_capability(const char* name);

}  // namespace terminfo

// The key strings that terminfo declares for the terminal in use, for KeyDecoderConfig.
// Empty when terminfo has no entry for TERM.
KeyDecoderConfig key_config_from_terminfo();

}  // namespace host
