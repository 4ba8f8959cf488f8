#include "quarvel/rom_runs.h"

#include <algorithm>
#include <string_view>

#include "quarvel/rom_kind.h"

namespace quarvel {

namespace {

// Whether the accented letter `letter` belongs to a word, between the text `before` it (of
// its run so far) and the bytes `next` and `after` that follow it: a small letter after a
// letter and before a small ASCII letter that ends the word or goes on with another small
// one ("Köhlmann", "Générale", "für"), or at the end of a word of small letters ("José",
// "Société"); a capital between ASCII capitals ("KÖHLMANN") or at the start of a word
// before two small letters ("Équipe"). The printable bytes that code and fillers leave
// (90h, a NOP, is É) seldom form these.
bool accented_in_word(char letter, std::string_view before, char next, char after) {
    char last = before.empty() ? ' ' : before.back();
    auto ends_word = [](char c) {
        return c != '\0' && std::string_view(" .,;:!?)'\"-/").find(c) != std::string_view::npos;
    };
    if (!is_cp437_capital(letter)) {
        if (!is_name_letter(last)) {
            return false;
        }
        return (is_lower(next) && (is_name_small(after) || ends_word(after))) ||
               (ends_word(next) && before.size() >= 2 && is_name_small(last) &&
                is_name_letter(before[before.size() - 2]));
    }
    if (is_upper(last)) {
        return is_upper(next) && (is_upper(after) || ends_word(after));
    }
    return last == ' ' && is_lower(next) && is_name_small(after);
}

constexpr std::string_view rom_basic_banner = "Personal Computer Basic";

// IBM's ROM BASIC whose banner is found at `at`: F6000h-FDFFFh where it stands there, else
// the 256 bytes from there.
OffsetRange rom_basic_range(std::uint32_t at) {
    constexpr OffsetRange basic{0x6000, top_block_offset};
    return basic.holds(at) ? basic : OffsetRange{at, at + 0x100u};
}

// The option ROMs: 55h AAh and a length in 512-byte blocks, at a 512-byte boundary, ending
// below the reset jump.
std::vector<OffsetRange> option_rom_ranges(const RomImage& rom) {
    std::vector<OffsetRange> ranges;
    for (std::uint32_t offset = 0; offset + 3 <= reset_offset; offset += 0x200) {
        std::uint32_t length = rom[offset + 2] * 0x200u;
        if (rom[offset] == 0x55 && rom[offset + 1] == 0xAA && length > 0 &&
            offset + length <= reset_offset) {
            ranges.push_back({offset, offset + length});
        }
    }
    return ranges;
}

// Where IBM-compatible BIOSes keep the same tables, because programs read them there, each
// with the first bytes by which it is told: the baud rate divisors (1047 for 110 baud), the
// diskette parameters (step rate and head unload, motor wait, 512-byte sectors), the video
// parameter table with its regen lengths, columns and mode bytes (the 40-column CRTC
// values), the 8x8 character font (a blank, then the face), and the reset jump, date and
// model byte. A text in such a table tells nothing about whose BIOS it is. A BIOS that keeps
// no table there (one whose body is packed, for instance) has texts of its own in the place.
// (The keyboard's scan code tables move from BIOS to BIOS; the text rule knows them.)
struct SharedTable {
    OffsetRange place;
    std::uint16_t mark_offset = 0;
    std::string_view mark;  // the bytes that tell it; empty: always there
};

constexpr SharedTable shared_tables[] = {
    {{0xE729, 0xE739}, 0xE729, std::string_view("\x17\x04", 2)},
    {{0xEFC7, 0xEFD2}, 0xEFC9, std::string_view("\x25\x02", 2)},
    {{0xF0A4, 0xF0FC}, 0xF0A4, std::string_view("\x38\x28\x2D\x0A", 4)},
    {{0xFA6E, 0xFE6E}, 0xFA6E, std::string_view("\0\0\0\0\0\0\0\0\x7E\x81\xA5\x81", 12)},
    {{0xFFF0, 0x10000}, 0, {}},
};

bool holds_at(const RomImage& rom, std::uint16_t offset, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (rom[static_cast<std::uint16_t>(offset + i)] != static_cast<std::uint8_t>(bytes[i])) {
            return false;
        }
    }
    return true;
}

constexpr std::uint16_t compatibility_mark_offset = 0xE00E;

// The facts' runs of the whole window.
std::vector<PrintableRun> printable_runs(const RomImage& rom) {
    std::vector<PrintableRun> runs;
    for (RomText& found : byte_runs(rom, RunBytes::printable_and_accented, 0, rom.size())) {
        PrintableRun run;
        run.offset = found.offset;
        run.text = std::move(found.text);
        if (is_doubled(trimmed(run.text))) {
            run.text = undoubled(run.text);
            run.doubled = true;
        }
        run.low = lower_case(run.text);
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace

std::vector<RomText> byte_runs(const RomImage& rom, RunBytes bytes, std::uint32_t begin,
                               std::uint32_t end) {
    std::vector<RomText> runs;
    RomText current;
    auto close_run = [&]() {
        if (current.text.size() >= text_min_chars) {
            runs.push_back(std::move(current));
        }
        current = {};
    };
    auto char_at = [&rom](std::uint32_t i) {
        return i < rom.size() ? static_cast<char>(rom[i]) : '\0';
    };
    for (std::uint32_t offset = begin; offset < end; ++offset) {
        std::uint8_t byte = rom[offset];
        bool in_run = bytes == RunBytes::value_chars
                          ? is_value_char(byte)
                          : ascii::is_printable(byte) ||
                                (is_cp437_letter(static_cast<char>(byte)) &&
                                 accented_in_word(static_cast<char>(byte), current.text,
                                                  char_at(offset + 1), char_at(offset + 2)));
        if (in_run) {
            if (current.text.empty()) {
                current.offset = static_cast<std::uint16_t>(offset);
            }
            current.text.push_back(static_cast<char>(byte));
        } else if (!current.text.empty()) {
            close_run();
        }
    }
    close_run();
    return runs;
}

std::vector<RomText> value_runs(const RomImage& rom, std::uint16_t start) {
    std::vector<RomText> runs;
    for (const RomText& run : byte_runs(rom, RunBytes::value_chars, start, bios_date_offset)) {
        RomText text = sub_text(run, 0, run.text.size());
        if (text.text.size() >= text_min_chars) {
            runs.push_back(std::move(text));
        }
    }
    return runs;
}

std::vector<PrintableRun> bios_runs(const RomImage& rom) {
    std::vector<PrintableRun> runs = printable_runs(rom);
    std::vector<OffsetRange> foreign = option_rom_ranges(rom);
    for (const PrintableRun& run : runs) {
        if (run.text.find(rom_basic_banner) != std::string::npos) {
            foreign.push_back(rom_basic_range(run.offset));
        }
    }
    std::erase_if(runs, [&](const PrintableRun& run) {
        return std::any_of(foreign.begin(), foreign.end(),
                           [&](const OffsetRange& range) { return range.holds(run.offset); });
    });
    return runs;
}

std::vector<OffsetRange> foreign_code_ranges(const RomImage& rom) {
    std::vector<OffsetRange> ranges = option_rom_ranges(rom);
    auto found =
        std::search(rom.begin(), rom.end(), rom_basic_banner.begin(), rom_basic_banner.end(),
                    [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    if (found != rom.end()) {
        ranges.push_back(rom_basic_range(static_cast<std::uint32_t>(found - rom.begin())));
    }
    return ranges;
}

std::vector<OffsetRange> foreign_places(const RomImage& rom) {
    std::vector<OffsetRange> places;
    for (const SharedTable& table : shared_tables) {
        bool there = table.mark.empty() || holds_at(rom, table.mark_offset, table.mark);
        if (there) {
            places.push_back(table.place);
        }
    }
    // An option ROM's and a ROM BASIC's texts are theirs, not the BIOS's.
    std::vector<OffsetRange> code = foreign_code_ranges(rom);
    places.insert(places.end(), code.begin(), code.end());
    return places;
}

bool in_places(const RomText& text, const std::vector<OffsetRange>& places) {
    std::uint32_t end = std::uint32_t{text.offset} + static_cast<std::uint32_t>(text.text.size());
    return std::any_of(places.begin(), places.end(), [&](const OffsetRange& place) {
        return text.offset < place.end && place.begin < end;
    });
}

bool is_compatibility_mark(const RomText& text) {
    if (text.offset != compatibility_mark_offset) {
        return false;
    }
    std::string low = lower_case(text.text);
    if (low.size() < 14 ||
        (low.substr(0, 14) != "ibm compatible" && low.substr(0, 14) != "ibm-compatible")) {
        return false;
    }
    std::string_view rest = std::string_view(low).substr(14);
    return rest.empty() || rest == "." || rest == " bios" || rest == " bios.";
}

}  // namespace quarvel
