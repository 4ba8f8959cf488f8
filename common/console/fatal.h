// The fatal error report. Unrecoverable conditions throw FatalError; each program's
// entry point catches it, restores the terminal and reports it on standard error.
#pragma once

#include <stdexcept>
#include <string>

namespace console {

struct FatalError : std::runtime_error {
    FatalError(std::string where, const std::string& what)
        : std::runtime_error(what), place(std::move(where)) {}
    std::string place;  // where in the program it happened ("loading the database")
};

[[noreturn]] void fatal(std::string place, std::string what);

// The report's text, as written to standard error: "<program>: <what> (while <place>)".
std::string fatal_report_text(const std::string& program, const FatalError& error);

}  // namespace console
