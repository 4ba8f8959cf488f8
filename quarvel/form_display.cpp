/*
 * Draws a form from a layout and its values and waits for the key that closes it. Drawing gives
 * way to a waiting key without consuming it, and the wait loop then reads that key and either
 * returns it or draws again.
 */
#include "quarvel/form_display.h"

#include <algorithm>

#include "quarvel/app.h"

namespace quarvel {

void hide_if_equal(CurrentLayout& layout, std::string_view name, std::string_view record_string,
                   std::string_view machine_text) {
    if (record_string != machine_text) {
        return;
    }
    // Only the first field of the name goes, and a name not in the layout changes nothing.
    auto field = std::find_if(layout.fields.begin(), layout.fields.end(),
                              [&](const LayoutField& f) { return f.name == name; });
    if (field != layout.fields.end()) {
        layout.fields.erase(field);
    }
}

bool draw_layout(console::Console& con, const CurrentLayout& layout, const ScreenValues& values) {
    for (const LayoutField& field : layout.fields) {
        // Highlighting comes before the value lookup, so a field without a value still shows as an
        // empty bar.
        con.set_field_attr(field.row, field.col, field.length, field_attr);
        if (const std::string* text = values.find(field.name)) {
            con.write_field(field.row, field.col, field.length, *text);
            if (con.key_waiting()) {
                return false;
            }
        }
    }
    for (const TextField& text : layout.texts) {
        con.write_field(text.row, text.col, text.length, text.text);
        if (con.key_waiting()) {
            return false;
        }
    }
    return true;
}

console::Key show_layout(console::Console& con, const CurrentLayout& layout,
                         const ScreenValues& values) {
    for (;;) {
        // The result can be ignored: a key that stopped the pass is still waiting, so read_key
        // takes it at once.
        draw_layout(con, layout, values);
        console::Key key = con.read_key();
        if (key.name == console::KeyName::escape || key.is_f10()) {
            return key;
        }
    }
}

console::Key show_layout(Quarvel& app) {
    return show_layout(app.console, app.layout, app.values);
}

}  // namespace quarvel
