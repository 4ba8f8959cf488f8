// QUARVEL's run state: everything the program holds from start-up to exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "quarvel/layout.h"
#include "quarvel/scoring.h"
#include "quarvel/screen_values.h"
#include "records/signature_db.h"

namespace quarvel {

constexpr int main_window_number = 77;
constexpr std::uint8_t status_line_attr = 112;  // 70h, black on light grey
constexpr std::uint8_t start_color = 23;        // 17h, light grey on blue
constexpr std::uint8_t monochrome_color = 7;
constexpr int start_count_max = 7;

// The database listing's page state.
struct ListingState {
    int count = 0;  // records printed on the current page
    int page = 0;   // the number the next page header shows
};

struct Quarvel {
    explicit Quarvel(console::Console& program_console) : console(program_console) {}

    console::Console& console;
    std::uint8_t color = start_color;  // the main window's colours at start-up
    int count_max = start_count_max;   // records per printed page
    LayoutStore layouts;
    CurrentLayout layout;
    ScreenValues values;
    records::SignatureTable database;
    long long database_count = 0;  // N, from the count line
    std::vector<std::string> main_menu_items;
    std::vector<RankingEntry> ranking;  // the newest entry first
    ListingState listing;
};

}  // namespace quarvel
