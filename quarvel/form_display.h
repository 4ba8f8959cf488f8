// The form display: the current layout drawn into the main window with the screen
// values, the wait for Esc or F10, and the hiding of record fields equal to the machine's.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console.h"
#include "quarvel/layout.h"
#include "quarvel/screen_values.h"

namespace quarvel {

struct Quarvel;

constexpr std::uint8_t field_attr = 112;  // 70h, black on light grey

// When the two texts are equal byte for byte, removes the first field of that name from
// the current layout (until the next load_layout); otherwise does nothing.
void hide_if_equal(CurrentLayout& layout, std::string_view name, std::string_view record_string,
                   std::string_view machine_text);

// One drawing pass into the current window: every field highlighted and written with its
// value (cut or padded to its length), then every fixed text. A key waiting after a write
// ends the pass at once. Returns whether the pass drew everything.
bool draw_layout(console::Console& con, const CurrentLayout& layout, const ScreenValues& values);

// Draws the form and waits until Esc or F10 is pressed; returns that key. Other keys are
// read and ignored (the form is completed again after each, should a key have cut it
// short). Between keys it blocks on the keyboard.
console::Key show_layout(console::Console& con, const CurrentLayout& layout,
                         const ScreenValues& values);

// The same on QUARVEL's current layout and screen values.
console::Key show_layout(Quarvel& app);

}  // namespace quarvel
