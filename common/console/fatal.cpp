/*
 * Throws unrecoverable conditions as FatalError and later words them as one report line, leaving
 * out the "while" part when the place is empty.
 */
#include "console/fatal.h"

namespace console {

void fatal(std::string place, std::string what) {
    throw FatalError(std::move(place), std::move(what));
}

std::string fatal_report_text(const std::string& program, const FatalError& error) {
    std::string text = program + ": " + error.what();
    if (!error.place.empty()) {
        text += " (while " + error.place + ")";
    }
    return text;
}

}  // namespace console
