// Access to the terminfo entry of the terminal in use (ncurses' tinfo), shared by the key
// decoder's configuration and the terminal back end.
#pragma once

#include <string>

namespace host::terminfo {

// Loads the entry for $TERM (again, when TERM changed since the last load). False when
// TERM is unset or names no terminfo entry.
bool load();

// A string capability of the loaded entry; empty when the entry lacks it.
std::string string_capability(const char* name);

// A numeric capability of the loaded entry; -1 when the entry lacks it.
int number_capability(const char* name);

}  // namespace host::terminfo
