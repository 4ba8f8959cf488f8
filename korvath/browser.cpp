/*
 * Runs the tree browser from the help screen to the exit. run_korvath shows the help, loads the
 * database after a key press, opens the tree window and hands a Browser to browse, which
 * alternates draw passes with keys. A pass refills browser.choice; handle_key then acts on that
 * choice or changes the cursor and the origin, from which the next pass draws. The cursor belongs
 * to the console's current window, so the tree window has to be current while keys are handled.
 */
#include "korvath/browser.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include "console/fatal.h"
#include "console/popup_menu.h"
#include "host/files.h"
#include "version/version.h"

namespace korvath {

std::string help_title() {
    return std::string("  KORVATH ") + version::korvath_version + "      15 January 1991  ";
}
const std::string_view tree_title = "  The PC's Family Tree with 421 Family Members  ";
const std::string_view status_text =
    "F10:Select  Retrn:Select  Arrows:move around  Ctrl arrows & PgUp/Dn: move fast";

namespace {

// show_help writes these back to back and adds nothing between them, so the line breaks and blank
// lines must be in the texts themselves. The last has no newline, which leaves the cursor on its
// line.
constexpr std::array<std::string_view, 9> help_texts{
    "\n This program attempts to draw a Family Tree for the PC.\n\n",
    " You  may  select a BIOS by pressing RETURN while the cursor is in one of the\n",
    " highlighted  boxes.  Detailed  information  pertaining  to the selected BIOS\n",
    " will  appear in a pop-up window.  Press any key to resume browsing the tree.\n",
    " Press  Esc or F10 while the cursor is outside of a pop-up  window  to  exit.\n\n",
    " Move around the tree  by using the cursor keys.  Control left / right arrows\n",
    " and PgUp / PgDn move 10 characters at a time.\n\n",
    " The BIOS Database contains 420 BIOSs,  Thanks  to  all  of our contributors.\n\n",
    " .. You may press any key to begin by reading in the BIOS Database...........",
};

struct DetailLine {
    std::string_view label;
    std::string_view records::RecordView::*field;
};

// Pop-up lines appear in this order. Every label is 11 characters wide so that the values start in
// one column; with a value cut to 67 characters a line is at most 78 long.
constexpr std::array<DetailLine, 9> detail_layout{{
    {"       PC: ", &records::RecordView::pc},
    {"     BIOS: ", &records::RecordView::bios_id},
    {"   Source: ", &records::RecordView::source},
    {" Model Id: ", &records::RecordView::model},
    {"     Date: ", &records::RecordView::date},
    {"   Part #: ", &records::RecordView::part_number},
    {"   Compat: ", &records::RecordView::compatibility},
    {"Copyright: ", &records::RecordView::copyright},
    {"      Rev: ", &records::RecordView::oem_revision},
}};

}  // namespace

std::uint8_t windows_attr(console::Console& console) {
    return console.host().monochrome() ? monochrome_window_attr : window_attr;
}

void show_help(console::Console& console) {
    const std::uint8_t attr = windows_attr(console);
    console.create_window(help_window_number, attr, attr, help_title(), 0, 0, 24, 80);
    for (std::string_view text : help_texts) {
        console.write(text);
    }
}

records::SignatureTable load_database() {
    constexpr const char* place = "loading the database";
    auto file = host::read_data_file("quarvel.dba");
    // Both error branches count on fatal not returning: the code after each one uses the result as
    // a success.
    if (!file) {
        console::fatal(place, file.error().message);
    }
    host::FileText& text = *file;
    // The bytes are moved because the table keeps them as its arena, which spares a copy of the
    // whole file. The path is a separate member and still names the file in errors.
    auto table = records::parse_signature_file(std::move(text.bytes), text.path);
    if (!table) {
        console::fatal(place, table.error().message);
    }
    return std::move(table).value();
}

void open_tree_window(console::Console& console) {
    const std::uint8_t attr = windows_attr(console);
    console.create_window(tree_window_number, attr, attr, std::string(tree_title), 0, 0, 24, 80);
    console::open_status_line(console, status_attr, status_text);
}

void scroll_view(console::Console& console, ViewOrigin& origin, int rows, int cols) {
    console.shift_contents(rows, cols);
    origin.row += rows;
    origin.col += cols;
}

// Only one edge is handled per call, so a step should change the row or the column, not both;
// every caller here passes zero for one of them. For example, 10 to the left from column 3 gives
// new_col -7: the cursor stops at column 0 and the origin's column drops by 7, from 830 to 823 at
// the start position.
void move_cursor(console::Console& console, ViewOrigin& origin, int rows, int cols) {
    const auto [row, col] = console.cursor();
    const int new_row = row + rows;
    const int new_col = col + cols;
    const int last_row = console.interior_rows() - 1;
    const int last_col = console.interior_cols() - 1;
    if (new_row < 0) {
        console.set_cursor(0, new_col);
        scroll_view(console, origin, new_row, 0);
    } else if (new_col < 0) {
        console.set_cursor(new_row, 0);
        scroll_view(console, origin, 0, new_col);
    } else if (new_row > last_row) {
        console.set_cursor(last_row, new_col);
        scroll_view(console, origin, new_row - last_row, 0);
    } else if (new_col > last_col) {
        console.set_cursor(new_row, last_col);
        scroll_view(console, origin, 0, new_col - last_col);
    } else {
        console.set_cursor(new_row, new_col);
    }
}

KeyEffect handle_key(console::Console& console, Browser& browser, const console::Key& key) {
    using console::KeyName;
    switch (key.name) {
        case KeyName::right:
            move_cursor(console, browser.origin, 0, 1);
            break;
        case KeyName::ctrl_right:
            move_cursor(console, browser.origin, 0, 10);
            break;
        case KeyName::left:
            move_cursor(console, browser.origin, 0, -1);
            break;
        case KeyName::ctrl_left:
            move_cursor(console, browser.origin, 0, -10);
            break;
        case KeyName::up:
            move_cursor(console, browser.origin, -1, 0);
            break;
        case KeyName::page_up:
            move_cursor(console, browser.origin, -10, 0);
            break;
        case KeyName::down:
            move_cursor(console, browser.origin, 1, 0);
            break;
        case KeyName::page_down:
            move_cursor(console, browser.origin, 10, 0);
            break;
        case KeyName::home:
            // Home and End stay within the visible part of the row and leave the origin alone.
            console.set_cursor(console.cursor().first, 0);
            break;
        case KeyName::end:
            console.set_cursor(console.cursor().first, console.interior_cols() - 1);
            break;
        case KeyName::ctrl_home:
            // Scrolling by the negated origin brings it to (0, 0), the canvas corner, and not back
            // to start_origin. The cursor keeps its place in the window.
            scroll_view(console, browser.origin, -browser.origin.row, -browser.origin.col);
            break;
        case KeyName::enter:
            // The choice is what the last draw pass left; when it is empty, Enter does nothing and
            // the loop goes on.
            if (!browser.choice.empty() && browser.database != nullptr) {
                show_details(console, *browser.database, browser.choice.front());
            }
            break;
        case KeyName::escape:
            return KeyEffect::end;
        case KeyName::function:
            if (key.is_f10()) {
                return KeyEffect::end_with_choice;
            }
            break;
        default:
            break;
    }
    return KeyEffect::go_on;
}

std::vector<std::string> detail_lines(const records::RecordView& record) {
    std::vector<std::string> lines;
    lines.reserve(detail_layout.size());
    for (const DetailLine& line : detail_layout) {
        std::string_view value = record.*line.field;
        // substr clamps the length, so a shorter or empty value is taken whole.
        lines.push_back(std::string(line.label) +
                        std::string(value.substr(0, detail_value_length)));
    }
    return lines;
}

void show_details(console::Console& console, const records::SignatureTable& database,
                  std::string_view key) {
    const auto [cursor_row, cursor_col] = console.cursor();
    const console::WindowParams tree_window = console.current_window();
    // The cursor is relative to the window, so the window's position is added to get screen
    // coordinates. They are worked out once, before the first pop-up, and all the pop-ups for this
    // key share them.
    const int row = tree_window.row + cursor_row;
    const int col = tree_window.col + cursor_col;
    const std::uint8_t attr = windows_attr(console);
    for (const records::RecordView& record : records::find_all_by_sig_file(database, key)) {
        console::pop_up_menu(console, row, col, attr, attr, detail_lines(record), key, 1);
    }
}

KeyEffect browse(console::Console& console, Browser& browser) {
    for (;;) {
        // Emptied before each pass, so that a choice from an earlier cursor position cannot be
        // shown or returned.
        browser.choice.clear();
        if (draw_tree(console, Orientation::up, *browser.tree, browser.origin, browser.choice) ==
            PassEnd::abandoned) {
            const console::Key key = console.read_key();
            if (key.name != console::KeyName::escape && !key.is_f10()) {
                // The result can be dropped: only Esc and F10 give anything but go_on, and both
                // were filtered out above. The next turn starts a fresh pass with the new cursor
                // and origin.
                handle_key(console, browser, key);
            }
            continue;
        }
        const KeyEffect effect = handle_key(console, browser, console.read_key());
        if (effect != KeyEffect::go_on) {
            return effect;
        }
    }
}

Outcome run_korvath(console::Console& console) {
    show_help(console);
    console.read_key();
    // Loaded while the help window is still up. The browser holds only a pointer to this table, so
    // it must outlive the browse call.
    const records::SignatureTable database = load_database();
    console.remove_window();
    open_tree_window(console);

    Browser browser;
    browser.tree = &family_tree();
    browser.database = &database;
    browser.origin = start_origin;
    const KeyEffect effect = browse(console, browser);

    console::close_status_line(console);
    console.remove_window();
    Outcome outcome;
    // F10 with nothing chosen ends like Esc, with no choice in the outcome. Otherwise the key is
    // copied into a string of the outcome's own, as the browser ends with this function.
    if (effect == KeyEffect::end_with_choice && !browser.choice.empty()) {
        outcome.choice = std::string(browser.choice.front());
    }
    return outcome;
}

}  // namespace korvath
