// The one way a translation run ends early: a message for the console. Thrown wherever
// the run cannot go on; the run catches it, shows the message and closes the files.
#pragma once

#include <string>

namespace talvor {

struct FatalStop {
    std::string message;
};

[[noreturn]] inline void fatal_stop(std::string message) {
    throw FatalStop{std::move(message)};
}

// The two file names of a run.
inline constexpr const char* database_name = "QUARVEL.DBA";
inline constexpr const char* report_name = "QUARVELS.TXT";

}  // namespace talvor
