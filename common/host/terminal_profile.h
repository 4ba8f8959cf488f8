// What the terminal in use can do, from terminfo and the environment (TERM, NO_COLOR,
// COLORTERM, the locale): how the screen is drawn on it, how its keys are read, and what is
// sent when the program takes the terminal and when it gives it back.
#pragma once

#include <string>

#include "base/result.h"
#include "host/ansi_writer.h"
#include "host/key_decoder.h"

namespace host {

struct TerminalProfile {
    TerminalCaps caps;
    KeyDecoderConfig keys;
    bool alternate_screen = false;  // the program draws on a screen of its own (smcup)
    std::string enter;              // sent when the terminal is taken
    std::string restore;            // sent when it is given back: everything as it was
};

// The profile of the terminal that TERM names, or of a plain VT100 when TERM is not set.
// A TERM that terminfo does not know is taken for an xterm-like terminal, which nearly every
// terminal emulator is. Fails, saying why, for a terminal that cannot place the cursor
// (TERM=dumb, a printing terminal).
base::Result<TerminalProfile> profile_terminal();

// Whether NO_COLOR asks for no colours: it is set to a value that is not empty.
bool no_color_requested();

}  // namespace host
