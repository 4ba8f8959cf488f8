// The terminfo entry of the terminal in use (ncurses' tinfo): its capabilities for the
// terminal back end, and its key strings for the key decoder's configuration.
#pragma once

#include <string>

#include "host/key_decoder.h"

namespace host {

namespace terminfo {

// Loads the entry for $TERM (again, when TERM changed since the last load). False when
// TERM is unset or names no terminfo entry.
bool load();

// A string capability of the loaded entry; empty when the entry lacks it.
std::string string_capability(const char* name);

// A numeric capability of the loaded entry; -1 when the entry lacks it.
int number_capability(const char* name);

}  // namespace terminfo

// The key strings that terminfo declares for the terminal in use, for KeyDecoderConfig.
// Empty when terminfo has no entry for TERM.
KeyDecoderConfig key_config_from_terminfo();

}  // namespace host
