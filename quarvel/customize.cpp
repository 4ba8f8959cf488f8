#include "quarvel/customize.h"

#include <cstdint>
#include <string>
#include <vector>

#include "console/popup_menu.h"

namespace quarvel {

namespace {

constexpr int menu_row = 1;
constexpr int menu_col = 3;
constexpr const char* menu_title = " Select an Option ";
constexpr int lines_6_count_max = 5;  // records on a page at 6 lines per inch
constexpr int lines_8_count_max = 7;  // and at 8

const std::vector<std::string>& menu_items() {
    static const std::vector<std::string> items = {
        "Color Scheme Selection (Return to accept, Esc to abort)",
        "6 Lines/Inch Printer Output",
        "8 Lines/Inch Printer Output",
        "Snow Suppression Required",
        "No Snow Suppression Required",
    };
    return items;
}

// The picker paints the main window's contents; the frame is then made the same colour.
// Colour 0 takes the frame away, and every menu opened from here on has none either.
void select_colours(console::Console& con) {
    con.colour_picker(console::PickerTarget::contents);
    std::uint8_t screen_attr = con.current_window().screen_attr;
    con.set_frame_attr(screen_attr);
}

}  // namespace

void customize(Quarvel& app) {
    console::Console& con = app.console;
    for (;;) {
        // The menu takes the main window's colours as they are now, so a new colour shows
        // the moment the menu reopens.
        std::uint8_t attr = con.current_window().screen_attr;
        int choice =
            console::pop_up_menu(con, menu_row, menu_col, attr, attr, menu_items(), menu_title, 1);
        switch (choice) {
            case 0:
                return;
            case 1:
                select_colours(con);
                break;
            case 2:
                app.count_max = lines_6_count_max;
                break;
            case 3:
                app.count_max = lines_8_count_max;
                break;
            case 4:
                con.set_snow_suppression("on");
                break;
            case 5:
                con.set_snow_suppression("off");
                break;
            default:
                break;
        }
    }
}

}  // namespace quarvel
