/*
 * Keeps texts by name in one list, searched from the front.
 */
#include "quarvel/screen_values.h"

#include <algorithm>

namespace quarvel {

void ScreenValues::set(std::string_view name, std::string text) {
    // Erasing first keeps the name unique; a value set again moves to the end.
    std::erase_if(entries, [&](const auto& entry) { return entry.first == name; });
    entries.emplace_back(std::string(name), std::move(text));
}

// The result points into the list, so setting that name again invalidates it.
const std::string* ScreenValues::find(std::string_view name) const {
    for (const auto& entry : entries) {
        if (entry.first == name) {
            return &entry.second;
        }
    }
    return nullptr;
}

}  // namespace quarvel
