#include "host/key_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "base/ascii.h"
#include "host/cp437.h"

namespace host {

namespace {

constexpr std::uint8_t esc = 0x1b;

// Longest escape sequence we wait for; anything longer is swallowed as garbage.
constexpr std::size_t max_sequence_length = 64;
// Longest terminal string (OSC, DCS, APC) we wait for before giving up on it.
constexpr std::size_t max_string_length = 4096;

struct Modifiers {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// The xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
Modifiers modifiers_from_parameter(int parameter) {
    int bits = parameter > 1 ? parameter - 1 : 0;
    return Modifiers{(bits & 1) != 0, (bits & 10) != 0, (bits & 4) != 0};
}

enum class NavKey { up, down, left, right, home, end, page_up, page_down, insert, del };

struct NavCodes {
    std::uint8_t plain = 0;
    std::uint8_t ctrl = 0;
    std::uint8_t alt = 0;
};

// Indexed by NavKey. Shift gives the plain key, as on the PC.
constexpr std::array<NavCodes, 10> nav_codes = {{
    {scan::up, scan::ctrl_up, scan::alt_up},
    {scan::down, scan::ctrl_down, scan::alt_down},
    {scan::left, scan::ctrl_left, scan::alt_left},
    {scan::right, scan::ctrl_right, scan::alt_right},
    {scan::home, scan::ctrl_home, scan::alt_home},
    {scan::end, scan::ctrl_end, scan::alt_end},
    {scan::page_up, scan::ctrl_page_up, scan::alt_page_up},
    {scan::page_down, scan::ctrl_page_down, scan::alt_page_down},
    {scan::insert, scan::ctrl_insert, scan::alt_insert},
    {scan::del, scan::ctrl_delete, scan::alt_delete},
}};

BiosKey nav_key(NavKey key, Modifiers mods) {
    const NavCodes& codes = nav_codes[static_cast<std::size_t>(key)];
    if (mods.ctrl) {
        return extended_key(codes.ctrl);
    }
    if (mods.alt) {
        return extended_key(codes.alt);
    }
    return extended_key(codes.plain);
}

// Scan codes of the modified F11 and F12 keys, which keys.h does not name.
constexpr std::uint8_t shift_f11 = 135;
constexpr std::uint8_t ctrl_f11 = 137;
constexpr std::uint8_t alt_f11 = 139;
// Other BIOS codes of modified keys.
constexpr std::uint8_t ctrl_tab = 148;
constexpr std::uint8_t alt_tab = 165;
constexpr std::uint8_t alt_enter = 28;
constexpr std::uint8_t alt_backspace = 14;
constexpr std::uint8_t ctrl_at = 3;  // Ctrl+2 / Ctrl+Space: character 0

// F1-F10 and F11-F12 each take their codes in order from those of their first key.
struct FunctionCodes {
    std::uint8_t plain = 0;
    std::uint8_t shift = 0;
    std::uint8_t ctrl = 0;
    std::uint8_t alt = 0;
};
constexpr FunctionCodes f1_codes{scan::f1, scan::shift_f1, scan::ctrl_f1, scan::alt_f1};
constexpr FunctionCodes f11_codes{scan::f11, shift_f11, ctrl_f11, alt_f11};

BiosKey function_key(int number, Modifiers mods) {
    const bool high = number >= 11;
    const FunctionCodes& first = high ? f11_codes : f1_codes;
    std::uint8_t code = mods.ctrl    ? first.ctrl
                        : mods.alt   ? first.alt
                        : mods.shift ? first.shift
                                     : first.plain;
    return extended_key(static_cast<std::uint8_t>(code + number - (high ? 11 : 1)));
}

// The scan code BIOS gives for Alt with each printable ASCII key of a US keyboard (the
// shifted and unshifted character of a key give the same code); 0 where there is none.
constexpr std::array<std::uint8_t, 128> make_alt_codes() {
    struct KeyCap {
        char plain;
        char shifted;
        std::uint8_t alt_scan;
    };
    constexpr KeyCap caps[] = {
        {'`', '~', 41},  {'1', '!', 120}, {'2', '@', 121}, {'3', '#', 122}, {'4', '$', 123},
        {'5', '%', 124}, {'6', '^', 125}, {'7', '&', 126}, {'8', '*', 127}, {'9', '(', 128},
        {'0', ')', 129}, {'-', '_', 130}, {'=', '+', 131}, {'q', 'Q', 16},  {'w', 'W', 17},
        {'e', 'E', 18},  {'r', 'R', 19},  {'t', 'T', 20},  {'y', 'Y', 21},  {'u', 'U', 22},
        {'i', 'I', 23},  {'o', 'O', 24},  {'p', 'P', 25},  {'[', '{', 26},  {']', '}', 27},
        {'a', 'A', 30},  {'s', 'S', 31},  {'d', 'D', 32},  {'f', 'F', 33},  {'g', 'G', 34},
        {'h', 'H', 35},  {'j', 'J', 36},  {'k', 'K', 37},  {'l', 'L', 38},  {';', ':', 39},
        {'\'', '"', 40}, {'\\', '|', 43}, {'z', 'Z', 44},  {'x', 'X', 45},  {'c', 'C', 46},
        {'v', 'V', 47},  {'b', 'B', 48},  {'n', 'N', 49},  {'m', 'M', 50},  {',', '<', 51},
        {'.', '>', 52},  {'/', '?', 53},
    };
    std::array<std::uint8_t, 128> codes{};
    for (const KeyCap& cap : caps) {
        codes[static_cast<std::size_t>(cap.plain)] = cap.alt_scan;
        codes[static_cast<std::size_t>(cap.shifted)] = cap.alt_scan;
    }
    return codes;
}

constexpr std::array<std::uint8_t, 128> alt_codes = make_alt_codes();

DecodeStep make_key(std::size_t consumed, BiosKey key) {
    return DecodeStep{DecodeStatus::key, consumed, key};
}

DecodeStep make_swallowed(std::size_t consumed) {
    return DecodeStep{DecodeStatus::swallowed, consumed, BiosKey{}};
}

DecodeStep make_need_more() {
    return DecodeStep{DecodeStatus::need_more, 0, BiosKey{}};
}

// A control byte as a key. Enter may arrive as CR or LF (keypad Enter on some terminals).
BiosKey control_key(std::uint8_t byte, const KeyDecoderConfig& config) {
    switch (byte) {
        case 0x0d:
        case 0x0a:
            return key_enter;
        case 0x09:
            return key_tab;
        case 0x1b:
            return key_escape;
        case 0x03:
            return key_ctrl_c;
        case 0x1a:
            return key_ctrl_z;
        case 0x00:
            return extended_key(ctrl_at);
        default:
            break;
    }
    if (byte == 0x08 || byte == 0x7f) {
        std::uint8_t backspace = config.backspace_byte == 0x08 ? 0x08 : 0x7f;
        return byte == backspace ? key_backspace : key_ctrl_backspace;
    }
    return char_key(byte);  // Ctrl+letters 1-26 and Ctrl+\ ] ^ _
}

// The key of Ctrl with a letter or one of @ [ \ ] ^ _, given as its control character.
BiosKey ctrl_character(std::uint8_t byte) {
    switch (byte) {
        case 0x00:
            return extended_key(ctrl_at);
        case 0x03:
            return key_ctrl_c;
        case 0x08:
            return key_backspace;
        case 0x09:
            return key_tab;
        case 0x0a:  // as the LF byte itself
        case 0x0d:
            return key_enter;
        case 0x1a:
            return key_ctrl_z;
        case 0x1b:
            return key_escape;
        default:
            return char_key(byte);
    }
}

// A character given by its code point and modifiers (CSI u, CSI 27;m;n~ and Alt via an
// Esc prefix). Nothing when the character has no key here.
std::optional<BiosKey> character_key(char32_t code_point, Modifiers mods) {
    switch (code_point) {
        case 13:
            if (mods.alt && !mods.ctrl) {
                return extended_key(alt_enter);
            }
            return mods.ctrl ? BiosKey{10, 28} : key_enter;
        case 9:
            if (mods.ctrl) {
                return extended_key(ctrl_tab);
            }
            if (mods.alt) {
                return extended_key(alt_tab);
            }
            return mods.shift ? extended_key(scan::shift_tab) : key_tab;
        case 27:
            return key_escape;
        case 8:
        case 127:
            if (mods.ctrl) {
                return key_ctrl_backspace;
            }
            return mods.alt ? extended_key(alt_backspace) : key_backspace;
        default:
            break;
    }
    if (code_point < 0x80 && mods.ctrl) {
        char32_t c = code_point;
        c = ascii::upper(c);
        if (c >= '@' && c <= '_') {
            return ctrl_character(static_cast<std::uint8_t>(c - '@'));
        }
        if (c == ' ' || c == '2') {
            return extended_key(ctrl_at);
        }
    }
    if (code_point < 0x80 && mods.alt && alt_codes[code_point] != 0) {
        return extended_key(alt_codes[code_point]);
    }
    if (code_point < 0x20) {
        return std::nullopt;
    }
    std::optional<std::uint8_t> byte = unicode_to_cp437(code_point);
    if (!byte) {
        return std::nullopt;
    }
    return char_key(*byte);
}

DecodeStep character_step(std::size_t consumed, char32_t code_point, Modifiers mods) {
    std::optional<BiosKey> key = character_key(code_point, mods);
    return key ? make_key(consumed, *key) : make_swallowed(consumed);
}

// ---- escape sequences -------------------------------------------------------------------

enum class SeqKind { csi, ss3, linux_fkey, alt, string, malformed, incomplete };

struct Sequence {
    SeqKind kind = SeqKind::incomplete;
    std::size_t length = 0;  // bytes the sequence covers (for incomplete: what we have)
};

bool is_parameter_byte(std::uint8_t b) {
    return b >= 0x30 && b <= 0x3f;
}
bool is_intermediate_byte(std::uint8_t b) {
    return b >= 0x20 && b <= 0x2f;
}
bool is_final_byte(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7e;
}
using ascii::is_digit;

std::uint8_t byte_at(std::string_view input, std::size_t index) {
    return static_cast<std::uint8_t>(input[index]);
}

// ESC [ parameters intermediates final. rxvt ends its shifted editing keys with '$',
// which is an intermediate byte elsewhere, so '$' right after plain digits ends it too.
Sequence scan_csi(std::string_view input) {
    std::size_t pos = 2;
    if (pos < input.size() && byte_at(input, pos) == '[') {
        // Linux console function keys: ESC [ [ A .. E.
        if (pos + 1 >= input.size()) {
            return {SeqKind::incomplete, input.size()};
        }
        if (is_final_byte(byte_at(input, pos + 1))) {
            return {SeqKind::linux_fkey, pos + 2};
        }
        return {SeqKind::malformed, pos + 1};
    }
    bool digits_only = true;
    while (pos < input.size() && is_parameter_byte(byte_at(input, pos))) {
        if (!is_digit(byte_at(input, pos)) && byte_at(input, pos) != ';') {
            digits_only = false;
        }
        ++pos;
    }
    if (pos < input.size() && byte_at(input, pos) == '$' && digits_only && pos > 2) {
        return {SeqKind::csi, pos + 1};
    }
    while (pos < input.size() && is_intermediate_byte(byte_at(input, pos))) {
        ++pos;
    }
    if (pos >= input.size()) {
        if (pos >= max_sequence_length) {
            return {SeqKind::malformed, pos};
        }
        return {SeqKind::incomplete, input.size()};
    }
    if (is_final_byte(byte_at(input, pos))) {
        return {SeqKind::csi, pos + 1};
    }
    // A control character or a non-ASCII byte breaks the sequence off; what follows is
    // decoded on its own.
    return {SeqKind::malformed, pos};
}

// ESC O, optional modifier digits, final.
Sequence scan_ss3(std::string_view input) {
    std::size_t pos = 2;
    while (pos < input.size() && is_parameter_byte(byte_at(input, pos))) {
        ++pos;
    }
    if (pos >= input.size()) {
        return {SeqKind::incomplete, input.size()};
    }
    if (is_final_byte(byte_at(input, pos))) {
        return {SeqKind::ss3, pos + 1};
    }
    return {SeqKind::malformed, pos};
}

// OSC, DCS and APC strings, ended by BEL or ESC \.
Sequence scan_string(std::string_view input) {
    for (std::size_t pos = 2; pos < input.size(); ++pos) {
        std::uint8_t b = byte_at(input, pos);
        if (b == 0x07) {
            return {SeqKind::string, pos + 1};
        }
        if (b == esc) {
            if (pos + 1 >= input.size()) {
                return {SeqKind::incomplete, input.size()};
            }
            if (byte_at(input, pos + 1) == '\\') {
                return {SeqKind::string, pos + 2};
            }
            return {SeqKind::malformed, pos};  // a new sequence starts: drop the broken one
        }
        if (pos >= max_string_length) {
            return {SeqKind::malformed, pos};
        }
    }
    return {SeqKind::incomplete, input.size()};
}

// Terminals send OSC, DCS and APC strings only as replies; they begin with a digit or one
// of a few marks. Anything else after ESC ] or ESC P is Alt with that key.
bool starts_string(std::string_view input) {
    std::uint8_t introducer = byte_at(input, 1);
    if (introducer != ']' && introducer != 'P' && introducer != '_') {
        return false;
    }
    if (input.size() < 3) {
        return true;  // cannot tell yet
    }
    std::uint8_t b = byte_at(input, 2);
    switch (introducer) {
        case ']':
            return is_digit(b);
        case 'P':
            return is_digit(b) || b == '>' || b == '!' || b == '+' || b == '$' || b == '=';
        default:
            return b == 'G';
    }
}

Sequence scan_escape(std::string_view input) {
    if (input.size() < 2) {
        return {SeqKind::incomplete, input.size()};
    }
    std::uint8_t b = byte_at(input, 1);
    if (b == '[') {
        return scan_csi(input);
    }
    if (b == 'O') {
        return scan_ss3(input);
    }
    if (starts_string(input)) {
        if (input.size() < 3) {
            return {SeqKind::incomplete, input.size()};
        }
        return scan_string(input);
    }
    if (ascii::is_printable(b)) {
        return {SeqKind::alt, 2};
    }
    // Esc followed by a control character or non-ASCII byte: a lone Esc, then that key.
    return {SeqKind::malformed, 1};
}

struct Parameters {
    std::vector<int> values;  // -1 where a parameter is empty
    bool is_private = false;  // began with < = > ?
};

Parameters parse_parameters(std::string_view body) {
    Parameters params;
    std::size_t pos = 0;
    if (!body.empty() && body[0] >= '<' && body[0] <= '?') {
        params.is_private = true;
        ++pos;
    }
    int value = -1;
    bool in_subparameter = false;
    for (; pos < body.size(); ++pos) {
        char c = body[pos];
        if (is_digit(c)) {
            if (!in_subparameter) {
                value = (value < 0 ? 0 : value) * 10 + (c - '0');
                if (value > 100000) {
                    value = 100000;
                }
            }
        } else if (c == ';') {
            params.values.push_back(value);
            value = -1;
            in_subparameter = false;
        } else if (c == ':') {
            in_subparameter = true;  // keep the main value, ignore sub-parameters
        } else {
            break;
        }
    }
    params.values.push_back(value);
    if (params.values.size() == 1 && params.values[0] < 0) {
        params.values.clear();
    }
    return params;
}

int parameter(const Parameters& params, std::size_t index) {
    return index < params.values.size() ? params.values[index] : -1;
}

std::optional<NavKey> cursor_key_for(std::uint8_t final_byte) {
    switch (final_byte) {
        case 'A':
            return NavKey::up;
        case 'B':
            return NavKey::down;
        case 'C':
            return NavKey::right;
        case 'D':
            return NavKey::left;
        case 'H':
            return NavKey::home;
        case 'F':
            return NavKey::end;
        default:
            return std::nullopt;
    }
}

// CSI n ~ (and rxvt's n ^, n $, n @): editing and function keys by number.
DecodeStep tilde_key(std::size_t length, const Parameters& params, std::uint8_t final_byte) {
    int number = parameter(params, 0);
    Modifiers mods;
    switch (final_byte) {
        case '~':
            mods = modifiers_from_parameter(parameter(params, 1));
            break;
        case '^':
            mods.ctrl = true;
            break;
        case '$':
            mods.shift = true;
            break;
        case '@':
            mods.ctrl = true;
            mods.shift = true;
            break;
        default:
            return make_swallowed(length);
    }
    if (number == 27 && final_byte == '~' && params.values.size() >= 3) {
        // xterm's modifyOtherKeys: CSI 27 ; modifiers ; character ~
        return character_step(length, static_cast<char32_t>(std::max(parameter(params, 2), 0)),
                              modifiers_from_parameter(parameter(params, 1)));
    }
    switch (number) {
        case 1:
        case 7:
            return make_key(length, nav_key(NavKey::home, mods));
        case 2:
            return make_key(length, nav_key(NavKey::insert, mods));
        case 3:
            return make_key(length, nav_key(NavKey::del, mods));
        case 4:
        case 8:
            return make_key(length, nav_key(NavKey::end, mods));
        case 5:
            return make_key(length, nav_key(NavKey::page_up, mods));
        case 6:
            return make_key(length, nav_key(NavKey::page_down, mods));
        default:
            break;
    }
    // Function keys in the VT220 numbering, which skips 16, 22, 27 and 30.
    struct FunctionNumber {
        int code;
        int function;
        bool shifted;  // rxvt and the Linux console send Shift+F3..F10 as F13..F20
    };
    constexpr FunctionNumber function_numbers[] = {
        {11, 1, false},  {12, 2, false},  {13, 3, false}, {14, 4, false}, {15, 5, false},
        {17, 6, false},  {18, 7, false},  {19, 8, false}, {20, 9, false}, {21, 10, false},
        {23, 11, false}, {24, 12, false}, {25, 3, true},  {26, 4, true},  {28, 5, true},
        {29, 6, true},   {31, 7, true},   {32, 8, true},  {33, 9, true},  {34, 10, true},
    };
    for (const FunctionNumber& entry : function_numbers) {
        if (entry.code == number) {
            if (entry.shifted) {
                mods.shift = true;
            }
            return make_key(length, function_key(entry.function, mods));
        }
    }
    return make_swallowed(length);  // bracketed paste markers (200~, 201~) and the rest
}

DecodeStep csi_key(std::string_view input, std::size_t length) {
    auto final_byte = byte_at(input, length - 1);
    std::string_view body = input.substr(2, length - 3);
    Parameters params = parse_parameters(body);
    bool has_intermediate =
        !body.empty() && is_intermediate_byte(static_cast<std::uint8_t>(body.back()));
    if (params.is_private || has_intermediate) {
        return make_swallowed(length);  // mouse reports, device replies
    }
    if (auto nav = cursor_key_for(final_byte)) {
        if (parameter(params, 0) > 1) {
            return make_swallowed(length);
        }
        return make_key(length, nav_key(*nav, modifiers_from_parameter(parameter(params, 1))));
    }
    switch (final_byte) {
        case 'P':
        case 'Q':
        case 'R':
        case 'S':
            // Only CSI 1;m P..S are keys; a cursor position report also ends in R.
            if (params.values.size() > 2 || parameter(params, 0) > 1) {
                return make_swallowed(length);
            }
            return make_key(length, function_key(final_byte - 'P' + 1,
                                                 modifiers_from_parameter(parameter(params, 1))));
        case 'Z':
            return make_key(length, extended_key(scan::shift_tab));
        case 'a':
        case 'b':
        case 'c':
        case 'd': {
            // rxvt's shifted cursor keys
            constexpr NavKey keys[] = {NavKey::up, NavKey::down, NavKey::right, NavKey::left};
            return make_key(length, nav_key(keys[final_byte - 'a'], Modifiers{true, false, false}));
        }
        case 'u':
            // CSI character ; modifiers u
            if (parameter(params, 0) < 0) {
                return make_swallowed(length);
            }
            return character_step(length, static_cast<char32_t>(parameter(params, 0)),
                                  modifiers_from_parameter(parameter(params, 1)));
        case '~':
        case '^':
        case '$':
        case '@':
            return tilde_key(length, params, final_byte);
        default:
            return make_swallowed(length);  // focus events (CSI I, CSI O) and the rest
    }
}

DecodeStep ss3_key(std::string_view input, std::size_t length) {
    auto final_byte = byte_at(input, length - 1);
    Parameters params = parse_parameters(input.substr(2, length - 3));
    // Some terminals put the modifier right after SS3 ("ESC O 5 D"), others as "1;5".
    int modifier = params.values.empty() ? -1 : params.values.back();
    Modifiers mods = modifiers_from_parameter(modifier);
    if (auto nav = cursor_key_for(final_byte)) {
        return make_key(length, nav_key(*nav, mods));
    }
    if (final_byte >= 'P' && final_byte <= 'S') {
        return make_key(length, function_key(final_byte - 'P' + 1, mods));
    }
    if (final_byte >= 'a' && final_byte <= 'd') {
        // rxvt's Ctrl+cursor keys
        constexpr NavKey keys[] = {NavKey::up, NavKey::down, NavKey::right, NavKey::left};
        return make_key(length, nav_key(keys[final_byte - 'a'], Modifiers{false, false, true}));
    }
    // The keypad in application mode.
    if (final_byte == 'M') {
        return make_key(length, key_enter);
    }
    if (final_byte == 'I') {
        return make_key(length, key_tab);
    }
    if (final_byte >= 'p' && final_byte <= 'y') {
        return make_key(length, char_key(static_cast<std::uint8_t>('0' + (final_byte - 'p'))));
    }
    switch (final_byte) {
        case 'j':
            return make_key(length, char_key('*'));
        case 'k':
            return make_key(length, char_key('+'));
        case 'l':
            return make_key(length, char_key(','));
        case 'm':
            return make_key(length, char_key('-'));
        case 'n':
            return make_key(length, char_key('.'));
        case 'o':
            return make_key(length, char_key('/'));
        case 'X':
            return make_key(length, char_key('='));
        default:
            return make_swallowed(length);
    }
}

DecodeStep escape_key(std::string_view input, const KeyDecoderConfig& config, bool input_complete) {
    if (input.size() == 1) {
        return input_complete ? make_key(1, key_escape) : make_need_more();
    }
    Sequence seq = scan_escape(input);
    if (seq.kind == SeqKind::incomplete) {
        if (!input_complete) {
            return make_need_more();
        }
        if (input.size() == 2 && ascii::is_printable(byte_at(input, 1))) {
            seq = {SeqKind::alt, 2};  // ESC [ or ESC O alone: Alt with that key
        } else {
            return make_swallowed(input.size());
        }
    }
    if (seq.kind == SeqKind::malformed) {
        if (seq.length <= 1) {
            return make_key(1, key_escape);
        }
        return make_swallowed(seq.length);
    }
    if (seq.kind == SeqKind::string) {
        return make_swallowed(seq.length);
    }
    // The terminal's own key strings come first.
    std::string_view whole = input.substr(0, seq.length);
    for (const auto& [text, key] : config.terminal_keys) {
        if (text == whole) {
            return make_key(seq.length, key);
        }
    }
    switch (seq.kind) {
        case SeqKind::csi:
            return csi_key(input, seq.length);
        case SeqKind::ss3:
            return ss3_key(input, seq.length);
        case SeqKind::linux_fkey: {
            std::uint8_t final_byte = byte_at(input, 3);
            if (final_byte >= 'A' && final_byte <= 'E') {
                return make_key(seq.length, function_key(final_byte - 'A' + 1, Modifiers{}));
            }
            return make_swallowed(seq.length);
        }
        case SeqKind::alt: {
            Modifiers alt;
            alt.alt = true;
            return character_step(seq.length, byte_at(input, 1), alt);
        }
        default:
            return make_swallowed(seq.length);
    }
}

// One UTF-8 character. Bytes that cannot stand where they are are swallowed.
DecodeStep utf8_key(std::string_view input, bool input_complete) {
    Utf8Char next = decode_utf8(input);
    switch (next.status) {
        case Utf8Status::character:
            return character_step(next.length, next.code_point, Modifiers{});
        case Utf8Status::incomplete:
            return input_complete ? make_swallowed(input.size()) : make_need_more();
        case Utf8Status::invalid:
            break;
    }
    return make_swallowed(next.length);
}

}  // namespace

DecodeStep decode_key(std::string_view input, const KeyDecoderConfig& config, bool input_complete) {
    if (input.empty()) {
        return make_need_more();
    }
    std::uint8_t b = byte_at(input, 0);
    if (b == esc) {
        return escape_key(input, config, input_complete);
    }
    if (b < 0x20 || b == 0x7f) {
        return make_key(1, control_key(b, config));
    }
    if (b < 0x80) {
        return make_key(1, char_key(b));
    }
    if (!config.utf8_input) {
        // A single-byte locale: read the byte as Latin-1.
        return character_step(1, b, Modifiers{});
    }
    return utf8_key(input, input_complete);
}

std::vector<BiosKey> decode_keys(std::string_view input, const KeyDecoderConfig& config) {
    std::vector<BiosKey> keys;
    while (!input.empty()) {
        DecodeStep step = decode_key(input, config, true);
        if (step.consumed == 0) {
            break;  // cannot happen with input_complete; guards against a loop
        }
        if (step.status == DecodeStatus::key) {
            keys.push_back(step.key);
        }
        input.remove_prefix(step.consumed);
    }
    return keys;
}

}  // namespace host
