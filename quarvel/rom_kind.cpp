#include "quarvel/rom_kind.h"

#include "quarvel/rom_texts.h"

namespace quarvel {

namespace {

bool is_jump(std::uint8_t byte) {
    return byte == 0xEA || byte == 0xE9 || byte == 0xEB;  // far, near and short jump
}

// What a kind is called, and what --identify says of an image of that kind.
struct KindWords {
    std::string_view name;
    std::string_view note;
};

KindWords kind_words(RomKind kind) {
    switch (kind) {
        case RomKind::system:
            return {"system", ""};
        case RomKind::half:
            return {"half", "one half of an interleaved pair: give both halves with --interleave"};
        case RomKind::other:
            break;
    }
    return {"other", "not a system BIOS image"};
}

}  // namespace

std::string_view rom_kind_name(RomKind kind) {
    return kind_words(kind).name;
}

std::string_view rom_kind_note(RomKind kind) {
    return kind_words(kind).note;
}

std::string_view rom_top_missing(const RomImage& rom) {
    bool jump = is_jump(rom[reset_offset]);
    bool date = is_bios_date(bios_date_text(rom));
    return jump && date ? ""
           : date       ? "no reset jump at FFFF0h"
           : jump       ? "no BIOS date at FFFF5h"
                        : "no reset jump at FFFF0h and BIOS date at FFFF5h";
}

RomKind rom_kind(const RomImage& rom) {
    if (rom_top_missing(rom).empty()) {
        return RomKind::system;
    }
    auto digit = [&rom](std::uint16_t offset) { return is_digit(static_cast<char>(rom[offset])); };
    // The even half ends in the jump's opcode and every other byte of the date, the odd
    // half in the other bytes of the date: "..EA .. .. M D / Y" and "M / D Y .. ..".
    bool even_half = is_jump(rom[0xFFF8]) && digit(0xFFFB) && digit(0xFFFC) && rom[0xFFFD] == '/' &&
                     digit(0xFFFE);
    bool odd_half = digit(0xFFFA) && rom[0xFFFB] == '/' && digit(0xFFFC) && digit(0xFFFD);
    return even_half || odd_half ? RomKind::half : RomKind::other;
}

}  // namespace quarvel
