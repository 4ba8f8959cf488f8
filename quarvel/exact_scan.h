// Menu item 1: the exact-match scan, the record display and the capture invitation.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "quarvel/app.h"
#include "quarvel/rom_reader.h"
#include "quarvel/scoring.h"

namespace quarvel {

// The ROM the program examines: the host's ROM window, opened on first use (a ROM that
// cannot be opened is a fatal error naming the file and the reason).
const RomImage& machine_rom(Quarvel& app);

// The verdict's four lines, each 31 characters, for rows 2 to 5 from column 38.
constexpr int verdict_row = 2;
constexpr int verdict_col = 38;
const std::array<std::string_view, 4>& verdict_texts(Verdict verdict);

// Writes the verdict for the record's crc against the machine's CRC text, from the
// screen value `match`, into the main window.
void show_verdict(Quarvel& app, std::string_view record_crc, std::string_view machine_crc);

// Shows the records of these names (each the first record of its name), one after
// another in layout screen1 with the machine's values, percentages, score, CRC and
// verdict. True when the user passed the last one with F10, false at Esc.
bool show_record_list(Quarvel& app, const std::vector<std::string>& names);

// The text and the Y question shown when no (further) record matches exactly; Y or y
// hands over to the ROM capture.
void capture_invitation(Quarvel& app);

// The whole of menu item 1.
void exact_scan(Quarvel& app);

}  // namespace quarvel
