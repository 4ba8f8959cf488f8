// The shared skeleton of the full-screen programs: terminal, host, console, program,
// and the report after the terminal is restored.
#include "console/full_screen_program.h"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "console/fatal.h"
#include "host/host.h"
#include "host/standard_streams.h"
#include "host/terminal_backend.h"

namespace console {

int run_full_screen_program(std::string_view program_name, const host::HostSettings& settings,
                            std::optional<host::RomWindow> rom,
                            const std::function<void(Console&)>& program) {
    const std::string name(program_name);
    auto backend = host::open_terminal_backend();
    if (!backend) {
        host::print_error(name + ": " + backend.error().message + "\n");
        return 2;
    }

    std::optional<std::string> failure;
    {
        host::Host host(std::move(backend).value(), settings);
        if (rom) {
            host.set_rom(std::move(*rom));
        }
        Console console(host);
        try {
            program(console);
        } catch (const FatalError& error) {
            failure = fatal_report_text(name, error);
        } catch (const std::exception& error) {
            failure = name + ": internal error: " + error.what();
        }
    }  // the terminal is restored here, before the report is written
    if (failure) {
        host::print_error(*failure + "\n");
        return 2;
    }
    return 0;
}

}  // namespace console
