// ROM addresses of the database: hexadecimal texts of linear addresses, shown in
// segment:offset form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvor {

// The value of an address text: 1 to 8 hexadecimal digits in either letter case, with
// nothing else but trailing blanks. Empty for any other text.
std::optional<std::uint32_t> address_value(std::string_view text);

// "SSSS:OOOO": the segment (the value shifted right by four, low 16 bits) and the offset
// (the low four bits), both as four upper-case hexadecimal digits.
std::string display_form(std::uint32_t value);

// An address below the ROM segment F000h: its display form does not begin with "F".
bool is_possible_bad_address(std::uint32_t value);

// address_value, or the fatal stop with the conversion message.
std::uint32_t address_value_or_stop(std::string_view text);

}  // namespace talvor
