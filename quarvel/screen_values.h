// The screen value table: named texts that the form display draws into the fields of the
// same name. Functions never write to a form field directly; they set values here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvel {

struct ScreenValues {
    std::vector<std::pair<std::string, std::string>> entries;  // in the order they were set

    // Removes every entry with this name, then adds (name, text) at the end.
    void set(std::string_view name, std::string text);
    // The text of the first entry with this name.
    const std::string* find(std::string_view name) const;
    void clear() { entries.clear(); }
};

}  // namespace quarvel
