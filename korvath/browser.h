// KORVATH's run: the help screen, the database, the tree window with its status line,
// the key loop that moves the cursor over the tree and scrolls it, the detail pop-up of
// the BIOS under the cursor, and the end.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "korvath/tree.h"
#include "korvath/tree_draw.h"
#include "records/signature_db.h"

namespace korvath {

constexpr int help_window_number = 5;
constexpr int tree_window_number = 81;
constexpr std::uint8_t window_attr = 0x17;  // help, tree and pop-up windows, frames included
constexpr std::uint8_t monochrome_window_attr = 0x07;  // the same on a display without colours
constexpr std::uint8_t status_attr = 0x70;
constexpr ViewOrigin start_origin{0, 830};
constexpr std::size_t detail_value_length = 67;

// The help window's title: the program, its version and its date.
std::string help_title();
extern const std::string_view tree_title;
extern const std::string_view status_text;

// The browsing state besides the cursor, which is the tree window's own.
struct Browser {
    const FamilyTree* tree = nullptr;
    const records::SignatureTable* database = nullptr;
    ViewOrigin origin = start_origin;
    TreeChoice choice;  // filled by the last draw pass
};

enum class KeyEffect { go_on, end, end_with_choice };

// The windows' attribute: window_attr, or monochrome_window_attr when the display shows no
// colours.
std::uint8_t windows_attr(console::Console& console);

// Window 5 with the help texts.
void show_help(console::Console& console);
// Reads "quarvel.dba" (here, else in the data directory); fatal when it cannot be read.
records::SignatureTable load_database();
// Window 81 and the status line; the tree window stays current.
void open_tree_window(console::Console& console);

// Shifts the tree window's contents by `rows` up and `cols` left and moves the origin with
// them, so what is on the screen stays at its canvas place.
void scroll_view(console::Console& console, ViewOrigin& origin, int rows, int cols);
// Moves the cursor by (rows, cols); at an edge of the view it stops there and the view
// scrolls on by the rest of the step.
void move_cursor(console::Console& console, ViewOrigin& origin, int rows, int cols);
// One key of the key loop. Esc and F10 end it; everything else goes on.
KeyEffect handle_key(console::Console& console, Browser& browser, const console::Key& key);

// The nine lines of a record's detail pop-up, each value cut to 67 characters.
std::vector<std::string> detail_lines(const records::RecordView& record);
// One pop-up after the other for every record whose bios_sig_file is `key`, in file
// order, with its first text at the cursor's cell. Nothing when there is none.
void show_details(console::Console& console, const records::SignatureTable& database,
                  std::string_view key);

// Draw passes and keys until Esc or F10. A key that cuts a pass short is handled at once,
// except Esc and F10, which it consumes without effect.
KeyEffect browse(console::Console& console, Browser& browser);

struct Outcome {
    std::optional<std::string> choice;  // the key chosen with F10, if any
};

// The whole program on a console with no windows; ends with the screen as it was.
Outcome run_korvath(console::Console& console);

}  // namespace korvath
