// The real back end: the program's controlling terminal (/dev/tty) in raw mode on the
// alternate screen, restored exactly as it was on every way out.
#pragma once

#include <memory>

#include "base/result.h"
#include "host/backend.h"

namespace host {

// Opens /dev/tty, puts it in raw mode on the alternate screen and installs the signal
// handlers that give it back. Fails with a message when the program has no terminal.
// Standard output is left alone, so it may be redirected; standard error is held back
// while the screen is up and shown after the terminal is restored.
base::Result<std::unique_ptr<Backend>> open_terminal_backend();

}  // namespace host
