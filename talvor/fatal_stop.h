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

// The file names of a run. The report is written as QUARVELS.TMP and takes its name
// when it is complete; after a fatal stop QUARVELS.TMP holds the report as far as it
// got, and an older QUARVELS.TXT is left as it was.
inline constexpr const char* database_name = "QUARVEL.DBA";
inline constexpr const char* report_name = "QUARVELS.TXT";
inline constexpr const char* partial_report_name = "QUARVELS.TMP";

}  // namespace talvor
