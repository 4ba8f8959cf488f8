#include "host/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/ascii.h"

namespace host {

namespace {

// What the PC's character generator shows for each byte. 00h is drawn as a blank.
constexpr std::array<char32_t, 256> glyphs = {
    // 00h-0Fh
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  //
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    // 10h-1Fh
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  //
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    // 20h-7Fh: ASCII, and the house glyph for 7Fh
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  //
    // 80h-9Fh
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  //
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  //
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    // A0h-BFh
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  //
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  //
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    // C0h-DFh
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  //
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  //
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    // E0h-FFh
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  //
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  //
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// Characters that look like a CP437 glyph but are not the one the table above uses:
// a typed Greek beta, micro sign or ohm sign still means the PC's character.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 9> look_alikes = {{
    {0x03B2, 0xE1},  // Greek small beta for sharp s
    {0x03BC, 0xE6},  // Greek small mu for the micro sign
    {0x2126, 0xEA},  // ohm sign for capital omega
    {0x2205, 0xED},  // empty set for phi
    {0x03D5, 0xED},  // phi symbol
    {0x2208, 0xEE},  // element of for epsilon
    {0x2211, 0xE4},  // n-ary summation for capital sigma
    {0x2713, 0xFB},  // check mark for the square root
    {0x25AA, 0xFE},  // small black square
}};

struct ReverseEntry {
    char32_t code_point = 0;
    std::uint8_t byte = 0;
};

// Every non-ASCII glyph and look-alike, sorted by code point for a binary search.
constexpr std::size_t reverse_size = 128 + 32 + 1 + look_alikes.size();

constexpr std::array<ReverseEntry, reverse_size> make_reverse_table() {
    std::array<ReverseEntry, reverse_size> table{};
    std::size_t n = 0;
    for (int b = 1; b < 0x20; ++b) {
        table[n++] = {glyphs[static_cast<std::size_t>(b)], static_cast<std::uint8_t>(b)};
    }
    table[n++] = {glyphs[0x7F], 0x7F};
    for (int b = 0x80; b < 0x100; ++b) {
        table[n++] = {glyphs[static_cast<std::size_t>(b)], static_cast<std::uint8_t>(b)};
    }
    for (const auto& [code_point, byte] : look_alikes) {
        table[n++] = {code_point, byte};
    }
    std::sort(table.begin(), table.end(), [](const ReverseEntry& a, const ReverseEntry& b) {
        return a.code_point < b.code_point;
    });
    return table;
}

constexpr std::array<ReverseEntry, reverse_size> reverse_table = make_reverse_table();

// Plain-ASCII stand-ins for 00h-1Fh, 7Fh and 80h-FFh.
constexpr char ascii_low[33] = " oo****o#o#oo??*><|!PS_|^v><L-^v";
constexpr char ascii_high[129] =
    "CueaaaaceeeiiiAA"  // 80h
    "EaAooouuyOUcLYPf"  // 90h
    "aiounNao?--?"
    "?!<>"               // A0h
    "###|++++++|+++++"   // B0h
    "++++-++++++++-++"   // C0h
    "+++++++++++#####"   // D0h
    "aBGpSsutFTOd8fen"   // E0h
    "=+><||/~o..vn2# ";  // F0h

constexpr std::array<char, 256> make_ascii_table() {
    std::array<char, 256> table{};
    for (int b = 0; b < 0x20; ++b) {
        table[static_cast<std::size_t>(b)] = ascii_low[b];
    }
    for (int b = 0x20; b < 0x7F; ++b) {
        table[static_cast<std::size_t>(b)] = static_cast<char>(b);
    }
    table[0x7F] = '^';
    for (int b = 0x80; b < 0x100; ++b) {
        table[static_cast<std::size_t>(b)] = ascii_high[b - 0x80];
    }
    return table;
}

constexpr std::array<char, 256> ascii_table = make_ascii_table();

// CP437 bytes and the letters that name the same glyph in the VT100 line-drawing set
// (the letters of terminfo's acsc). That set has single lines only: a double or mixed line
// is drawn as the single line of the same shape.
constexpr std::array<std::pair<std::uint8_t, char>, 52> vt100_graphics = {{
    {0x04, '`'},                                         // diamond
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'},               // shades: the checker board
    {0xB3, 'x'}, {0xBA, 'x'},                            // vertical line
    {0xB4, 'u'}, {0xB5, 'u'}, {0xB6, 'u'}, {0xB9, 'u'},  // tee pointing left
    {0xB7, 'k'}, {0xB8, 'k'}, {0xBB, 'k'}, {0xBF, 'k'},  // upper right corner
    {0xBC, 'j'}, {0xBD, 'j'}, {0xBE, 'j'}, {0xD9, 'j'},  // lower right corner
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD3, 'm'}, {0xD4, 'm'},  // lower left corner
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},  // tee pointing up
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},  // tee pointing down
    {0xC3, 't'}, {0xC6, 't'}, {0xC7, 't'}, {0xCC, 't'},  // tee pointing right
    {0xC4, 'q'}, {0xCD, 'q'},                            // horizontal line
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD7, 'n'}, {0xD8, 'n'},  // crossing
    {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'}, {0xDA, 'l'},  // upper left corner
    {0xDB, '0'},                                         // solid block
    {0x9C, '}'},                                         // pound sign
    {0xE3, '{'},                                         // pi
    {0xF1, 'g'},                                         // plus or minus
    {0xF2, 'z'},                                         // greater than or equal
    {0xF3, 'y'},                                         // less than or equal
    {0xF8, 'f'},                                         // degree
    {0xFA, '~'},                                         // centred dot
}};

// The letter for every byte, 0 where none draws it.
constexpr std::array<char, 256> make_vt100_graphic_table() {
    std::array<char, 256> table{};
    for (const auto& [cp437, letter] : vt100_graphics) {
        table[cp437] = letter;
    }
    return table;
}

constexpr std::array<char, 256> vt100_graphic_table = make_vt100_graphic_table();

}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) {
    return glyphs[byte];
}

void append_cp437_as_utf8(std::string& out, std::string_view cp437_text, KeptAscii kept) {
    for (char c : cp437_text) {
        auto byte = static_cast<std::uint8_t>(c);
        if (kept == KeptAscii::all ? byte < 0x80 : ascii::is_printable(byte)) {
            out += c;
        } else {
            append_utf8(out, cp437_to_unicode(byte));
        }
    }
}

std::string cp437_to_utf8(std::string_view cp437_text, KeptAscii kept) {
    std::string out;
    out.reserve(cp437_text.size());
    append_cp437_as_utf8(out, cp437_text, kept);
    return out;
}

std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point) {
    if (ascii::is_printable(code_point)) {
        return static_cast<std::uint8_t>(code_point);
    }
    if (code_point < 0xA0) {
        return std::nullopt;  // C0 and C1 controls, DEL
    }
    auto it = std::lower_bound(
        reverse_table.begin(), reverse_table.end(), code_point,
        [](const ReverseEntry& entry, char32_t value) { return entry.code_point < value; });
    if (it != reverse_table.end() && it->code_point == code_point) {
        return it->byte;
    }
    return std::nullopt;
}

void append_utf8(std::string& out, char32_t code_point) {
    if (code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF)) {
        code_point = 0xFFFD;
    }
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

Utf8Char decode_utf8(std::string_view text) {
    if (text.empty()) {
        return {Utf8Status::incomplete, 0, 0};
    }
    auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead < 0x80) {
        return {Utf8Status::character, 1, lead};
    }
    std::size_t length = 0;
    char32_t code_point = 0;
    std::uint8_t min_second = 0x80;
    std::uint8_t max_second = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0Fu;
        if (lead == 0xE0) {
            min_second = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            max_second = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07u;
        if (lead == 0xF0) {
            min_second = 0x90;
        } else if (lead == 0xF4) {
            max_second = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return {Utf8Status::invalid, 1, 0};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size()) {
            return {Utf8Status::incomplete, i, 0};
        }
        auto next = static_cast<std::uint8_t>(text[i]);
        if (next < (i == 1 ? min_second : 0x80) || next > (i == 1 ? max_second : 0xBF)) {
            return {Utf8Status::invalid, i, 0};
        }
        code_point = (code_point << 6) | (next & 0x3Fu);
    }
    return {Utf8Status::character, length, code_point};
}

std::string cp437_from_utf8(std::string_view text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        Utf8Char next = decode_utf8(text.substr(i));
        if (next.status != Utf8Status::character) {
            out += '?';
            ++i;
            continue;
        }
        i += next.length;
        char32_t code_point = next.code_point;
        if (code_point == U'\t') {
            out += ' ';
        } else if (code_point < 0x20 || code_point == 0x7F) {
            continue;
        } else if (auto byte = unicode_to_cp437(code_point)) {
            out += static_cast<char>(*byte);
        } else {
            out += '?';
        }
    }
    return out;
}

char cp437_to_ascii(std::uint8_t byte) {
    return ascii_table[byte];
}

char cp437_to_vt100_graphic(std::uint8_t byte) {
    return vt100_graphic_table[byte];
}

}  // namespace host
