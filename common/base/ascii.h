// ASCII character classes and letter case, the same for every character type (char,
// std::uint8_t, char32_t): bytes outside ASCII are no letters, digits or printable
// characters and keep their case. Each is a function object, so it can be handed to an algorithm as
// it stands (std::all_of(text.begin(), text.end(), ascii::is_digit)).
#pragma once

#include <string>
#include <string_view>

namespace ascii {

inline constexpr auto is_digit = [](auto c) { return c >= '0' && c <= '9'; };
inline constexpr auto is_upper = [](auto c) { return c >= 'A' && c <= 'Z'; };
inline constexpr auto is_lower = [](auto c) { return c >= 'a' && c <= 'z'; };
inline constexpr auto is_letter = [](auto c) { return is_upper(c) || is_lower(c); };
inline constexpr auto is_alnum = [](auto c) { return is_letter(c) || is_digit(c); };
// Printable ASCII: the blank and the visible characters, 20h to 7Eh (no control byte, no
// DEL 7Fh).
inline constexpr auto is_printable = [](auto c) { return c >= 0x20 && c <= 0x7E; };

inline constexpr auto lower = [](auto c) -> decltype(c) {
    return is_upper(c) ? static_cast<decltype(c)>(c - 'A' + 'a') : c;
};
inline constexpr auto upper = [](auto c) -> decltype(c) {
    return is_lower(c) ? static_cast<decltype(c)>(c - 'a' + 'A') : c;
};

inline std::string lower_case(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = lower(c);
    }
    return result;
}

inline constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace ascii
