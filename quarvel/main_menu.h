// QUARVEL's start-up, main menu and end.
#pragma once

#include <string_view>

#include "quarvel/app.h"

namespace quarvel {

struct StartOptions {
    bool monochrome = false;  // m
    bool snow = false;        // s
};

// The option letters of a command-line tail: m and s anywhere, in either case; every
// other character is ignored.
StartOptions parse_options(std::string_view tail);

// Creates the windows and loads the layouts and the database.
void start_up(Quarvel& app);
// Runs the main menu until Esc.
void run_main_menu(Quarvel& app);
// Runs the function of one menu item; choices outside 1-6 do nothing.
void dispatch_choice(Quarvel& app, int choice);
// Removes the windows.
void shut_down(Quarvel& app);

// The whole interactive run.
void run_quarvel(console::Console& console);

}  // namespace quarvel
