/*
 * Converts between the hexadecimal address texts of the database and 32-bit values. address_value
 * parses digit by digit through hex_digit_value, and address_value_or_stop wraps it for callers
 * that cannot go on without an address.
 */
#include "talvor/address.h"

#include "talvor/fatal_stop.h"

namespace talvor {

namespace {

int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

constexpr char upper_hex[] = "0123456789ABCDEF";

}  // namespace

std::optional<std::uint32_t> address_value(std::string_view text) {
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    // Eight digits fill the 32 bits exactly, so the shifts below lose none. A text of blanks alone
    // is empty by now and is refused too.
    if (text.empty() || text.size() > 8) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (char c : text) {
        int digit = hex_digit_value(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

std::string display_form(std::uint32_t value) {
    // F1234h gives segment F123h and offset 4, shown as "F123:0004".
    std::uint32_t segment = (value >> 4) & 0xffffu;
    std::uint32_t offset = value & 0xfu;
    std::string text(9, '0');
    for (int i = 3; i >= 0; --i) {
        text[static_cast<std::size_t>(i)] = upper_hex[segment & 0xfu];
        segment >>= 4;
    }
    text[4] = ':';
    text[8] = upper_hex[offset];
    return text;
}

bool is_possible_bad_address(std::uint32_t value) {
    // Bits above the low 20 do not count: FFFF0000h has segment F000h and is not reported.
    return ((value >> 4) & 0xffffu) < 0xf000u;
}

std::uint32_t address_value_or_stop(std::string_view text) {
    if (auto value = address_value(text)) {
        return *value;
    }
    fatal_stop("Error converting address (" + std::string(text) + ") to normalized Pointer!");
}

}  // namespace talvor
