/*
 * Brings the interactive program up, loops over its menu and takes it down again, with one Quarvel
 * object carrying the state of the whole run. start_up has to come first: it creates the main
 * window, fills the layout store and the database from the data files, and builds the menu lines
 * from what it loaded. run_main_menu then hands each choice to dispatch_choice until the menu
 * gives 0. A data file that cannot be read or parsed goes to console::fatal, and the loading code
 * relies on that call not returning.
 */
#include "quarvel/main_menu.h"

#include <optional>
#include <string>
#include <variant>

#include "console/fatal.h"
#include "console/popup_menu.h"
#include "host/files.h"
#include "quarvel/best_match.h"
#include "quarvel/capture.h"
#include "quarvel/customize.h"
#include "quarvel/exact_scan.h"
#include "quarvel/listing.h"
#include "version/version.h"

namespace quarvel {

namespace {

// The main window's title: the program and its version (" Quarvel 3.2  ").
std::string main_window_title() {
    return std::string(" Quarvel ") + version::system_version + "  ";
}
constexpr int main_window_title_position = 43;
// The %d takes the database count, so the line can be formatted only after load_database has run.
constexpr const char* first_item_format =
    "Quick Scan for an Exact Match between Your BIOS ROM and %d BIOS Database";
// A hex escape takes in every hex digit after it, so text added behind \xD9 belongs in a new
// literal.
constexpr const char* menu_prompt =
    "Esc to Exit, press First Letter of Item or Highlight with cursor down & press \x11\xD9";

// A read-only data file, looked up here and then in the installed data directory.
host::FileText read_data(std::string_view name, const char* place) {
    auto file = host::read_data_file(name);
    if (!file) {
        console::fatal(place, file.error().message);
    }
    return std::move(file).value();
}

// `drawn_in`: the interior of the window a screen layout is drawn into; none for the
// printed one.
void load_layout_file(Quarvel& app, std::string_view file_name, std::string_view layout_name,
                      std::optional<WindowSize> drawn_in) {
    host::FileText file = read_data(file_name, "loading the screen layouts");
    // The error names file.path, the place where the file was found, not the bare name asked for.
    // read_layout adds to app.layout, which must therefore be empty here; store_layout below
    // empties it again for the next file.
    auto read = read_layout(file.bytes, file.path, app.layout, drawn_in);
    if (!read) {
        console::fatal("loading the screen layouts", read.error().message);
    }
    store_layout(app.layouts, app.layout, layout_name);
}

void load_database(Quarvel& app) {
    host::FileText file = read_data("quarvel.dba", "loading the database");
    // Only the bytes are moved into the parser, so file.path can still be used for the error
    // messages and the count check.
    auto table = records::parse_signature_file(std::move(file.bytes), file.path);
    if (!table) {
        console::fatal("loading the database", table.error().message);
    }
    app.database = std::move(table).value();
    // The count line must be accepted before bios_count is dereferenced below, which needs a value
    // to be present.
    if (auto counted = records::check_count_line(app.database, file.path); !counted) {
        console::fatal("loading the database", counted.error().message);
    }
    app.database_count = *app.database.bios_count;
}

}  // namespace

StartOptions parse_options(std::string_view tail) {
    StartOptions options;
    // Letters count wherever they stand, not as whole words: "/M s" sets both options, and so
    // would "mouse".
    for (char c : tail) {
        if (c == 'm' || c == 'M') {
            options.monochrome = true;
        } else if (c == 's' || c == 'S') {
            options.snow = true;
        }
    }
    return options;
}

void start_up(Quarvel& app) {
    console::Console& con = app.console;
    // The defaults go in first so that the options below can override the colour.
    app.count_max = start_count_max;
    app.color = start_color;

    // The colour must be settled before the window is created, because the specification below
    // copies app.color into its screen and frame attributes.
    StartOptions options = parse_options(con.command_tail());
    // A display without colours (or NO_COLOR) gets the monochrome colours, as m asks.
    if (options.monochrome || con.host().monochrome()) {
        app.color = monochrome_color;
    }
    if (options.snow) {
        con.set_snow_suppression("on");
    }

    console::WindowSpec main_window;
    main_window.number = main_window_number;
    main_window.screen_attr = app.color;
    main_window.frame_attr = app.color;
    main_window.title = main_window_title();
    main_window.row = 0;
    main_window.col = 0;
    main_window.height = 24;
    main_window.width = 80;
    main_window.clear = true;
    main_window.title_position = main_window_title_position;
    main_window.frame = console::double_line_frame;
    con.create_window(main_window);

    console::open_status_line(con, status_line_attr, "Loading Screen and Database Files");
    // Sends the loading message to the display now, so that it shows while the files are being
    // read.
    con.host().flush(true);

    // The record display is drawn into the main window, the current one.
    load_layout_file(app, "quarvel1.scr", "screen1",
                     WindowSize{con.interior_rows(), con.interior_cols()});
    // The printed layout gets no bounds, since its lines may be wider than the window.
    load_layout_file(app, "quarvel2.scr", "screen2", std::nullopt);
    // Storing a layout leaves the current one empty, so screen1 is loaded back here to be the
    // layout in use when the menu starts.
    load_layout(app.layouts, "screen1", app.layout);
    load_database(app);

    // The order must match the case numbers in dispatch_choice, counted from 1. The first letters
    // Q, B, A, P, C and O all differ, as the prompt offers selection by first letter.
    app.main_menu_items = {
        console::format_text(first_item_format, {app.database_count}),
        "Best Match between Your BIOS ROM and Same Model Id ROMs in the Database",
        "Absolute Best Match between Your BIOS ROM and all entries in the Database",
        "Print the contents of the Database ( LPT1: 132 columns, 8 lines/inch )",
        "Capture the contents of Your BIOS ROM for inclusion in the database",
        "Optional Customization ( Colors, Lines/inch, Snowcheck )",
    };
}

void dispatch_choice(Quarvel& app, int choice) {
    switch (choice) {
        case 1:
            exact_scan(app);
            break;
        case 2:
            best_match_same_model(app);
            break;
        case 3:
            best_match_all(app);
            break;
        case 4:
            print_listing(app);
            break;
        case 5:
            capture_rom(app);
            break;
        case 6:
            customize(app);
            break;
        default:
            break;
    }
}

void run_main_menu(Quarvel& app) {
    console::Console& con = app.console;
    for (;;) {
        // Set again on every round because a menu function may clear the values, as print_listing
        // does. The prompt is likewise shown again over whatever status the last function left.
        app.values.set("data_source", "your BIOS ROM");
        console::show_status(con, menu_prompt);
        // The colour is read from the window on each round, not from app.color, so the frame and
        // menu follow what the window has at that moment.
        std::uint8_t attr = con.current_window().screen_attr;
        con.set_frame_attr(attr);
        int choice =
            console::pop_up_menu(con, 1, 3, attr, attr, app.main_menu_items, " Main Menu ", 1);
        // A choice of 0 falls to the default case and does nothing, so the exit test can come
        // after the dispatch.
        dispatch_choice(app, choice);
        if (choice == 0) {
            break;
        }
    }
}

void shut_down(Quarvel& app) {
    // Takes down the two things start_up put on the screen, the main window and then the status
    // line.
    app.console.remove_window();
    console::close_status_line(app.console);
}

void run_quarvel(console::Console& console) {
    Quarvel app(console);
    start_up(app);
    run_main_menu(app);
    shut_down(app);
}

}  // namespace quarvel
