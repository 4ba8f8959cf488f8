// An anonymous file: one with no name on the disk, gone when its last descriptor closes,
// for what a child process writes and for standard error held back while the screen is up.
#pragma once

#include "host/unique_fd.h"

namespace host {

// A new anonymous file for reading and writing, closed on exec; `label` names it in
// /proc only. Invalid when none can be made.
UniqueFd open_anonymous_file(const char* label);

}  // namespace host
