// The formatted write's formatter: %d and %s with an optional width (right-aligned),
// %04x (four lower-case hexadecimal digits), %% for a percent sign. Nothing else.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace console {

using FormatArg = std::variant<long long, std::string_view>;

// Arguments are taken in order; a conversion without an argument, or with one of the
// wrong kind, yields nothing for that conversion.
std::string format_text(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace console
