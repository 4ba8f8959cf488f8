/*
 * Walks the format once, copying plain text and replacing each known conversion with the next
 * unused argument. One index stays on the percent sign while a second runs ahead over the zero
 * flag, the width and the conversion letter, so a piece that turns out unknown or unfinished can
 * still be copied whole. Finished digits and strings are padded to the width but not cut to it.
 */
#include "console/format.h"

#include <cstdio>

#include "base/ascii.h"

namespace console {

namespace {

// Text at least as wide as the field comes back whole, so a width of 0 means no padding.
std::string right_aligned(std::string text, int width) {
    if (static_cast<int>(text.size()) < width) {
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    }
    return text;
}

}  // namespace

std::string format_text(std::string_view format, std::initializer_list<FormatArg> args) {
    std::string out;
    const FormatArg* next = args.begin();
    // An argument is used up even when its kind turns out wrong, so later conversions stay matched
    // to their own arguments.
    auto take = [&]() -> const FormatArg* { return next != args.end() ? next++ : nullptr; };

    for (std::size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        // A lone percent sign at the very end is copied as it is.
        if (c != '%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        std::size_t j = i + 1;
        if (format[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        bool zero_pad = false;
        if (format[j] == '0') {
            zero_pad = true;
            ++j;
        }
        int width = 0;
        while (j < format.size() && ascii::is_digit(format[j])) {
            width = width * 10 + (format[j] - '0');
            ++j;
        }
        // The format ended inside a conversion, as in "50%0"; the "%0" is kept literally.
        if (j >= format.size()) {
            out.append(format.substr(i));
            break;
        }
        char conversion = format[j];
        const FormatArg* arg = nullptr;
        switch (conversion) {
            case 'd':
                arg = take();
                if (arg != nullptr) {
                    if (const long long* n = std::get_if<long long>(arg)) {
                        std::string digits = std::to_string(*n);
                        if (zero_pad && static_cast<int>(digits.size()) < width) {
                            bool negative = *n < 0;
                            std::string body = negative ? digits.substr(1) : digits;
                            // The sign is taken off first so that the zeros go between it and the
                            // digits: -42 under %05d has 3 characters, gets 2 zeros and becomes
                            // -0042.
                            body.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
                            digits = (negative ? "-" : "") + body;
                        }
                        out += right_aligned(digits, width);
                    }
                }
                break;
            case 's':
                arg = take();
                if (arg != nullptr) {
                    if (const std::string_view* s = std::get_if<std::string_view>(arg)) {
                        out += right_aligned(std::string(*s), width);
                    }
                }
                break;
            case 'x':
                arg = take();
                if (arg != nullptr) {
                    if (const long long* n = std::get_if<long long>(arg)) {
                        char buffer[32];
                        // Only the low 16 bits are printed, so -1 gives ffff and 0x12345 gives
                        // 2345.
                        std::snprintf(buffer, sizeof buffer, "%llx",
                                      static_cast<unsigned long long>(*n) & 0xFFFFu);
                        std::string digits = buffer;
                        if (static_cast<int>(digits.size()) < width) {
                            digits.insert(0, static_cast<std::size_t>(width) - digits.size(),
                                          zero_pad ? '0' : ' ');
                        }
                        out += digits;
                    }
                }
                break;
            default:
                // Not a conversion we know: keep the text as it stands.
                out.append(format.substr(i, j - i + 1));
                break;
        }
        // j is on the conversion's last character, and the loop's own increment steps past it.
        i = j;
    }
    return out;
}

}  // namespace console
