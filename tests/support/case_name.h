// Readable names for the cases of a parameterised test: the case's own name or description
// when it has one, so that test lists and CTest show "missing_database", not an object dump.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/ascii.h"

namespace test_support {

inline std::string identifier_from(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (ascii::is_alnum(c)) {
            name += c;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') {
        name.pop_back();
    }
    return name;
}

// Takes the param's `name`, `what` or `label` member; cases without one are numbered.
// The case number is added when the text is empty, so every name stays unique and valid.
struct CaseName {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        std::string text;
        if constexpr (requires { std::string_view(info.param.name); }) {
            text = identifier_from(info.param.name);
        } else if constexpr (requires { std::string_view(info.param.what); }) {
            text = identifier_from(info.param.what);
        } else if constexpr (requires { std::string_view(info.param.label); }) {
            text = identifier_from(info.param.label);
        }
        return text.empty() ? "case_" + std::to_string(info.index) : text;
    }
};

// Like CaseName, with the case number in front: for tables whose descriptions repeat.
struct NumberedCaseName {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const {
        std::string text = CaseName()(info);
        return text.rfind("case_", 0) == 0 ? text : std::to_string(info.index) + "_" + text;
    }
};

}  // namespace test_support
