// The start-up and shut-down steps that QUARVEL and KORVATH share: the terminal opened,
// the host and a console made over it, the program run, and its fatal report written
// only after the terminal has been restored.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "console/console.h"
#include "host/options.h"
#include "host/rom_window.h"

namespace console {

// Runs `program` on a console over the terminal, with the host settings and, when given,
// the ROM window. Returns 0 when `program` returns. A terminal that cannot be opened, a
// fatal report and any other exception end with exit code 2, after a line on standard
// error that starts with `program_name` (written once the terminal is restored).
int run_full_screen_program(std::string_view program_name, const host::HostSettings& settings,
                            std::optional<host::RomWindow> rom,
                            const std::function<void(Console&)>& program);

}  // namespace console
