// Fuzz target: the layout reader, and what the program does with a layout it has read:
// storing and loading it, drawing it as the record display in QUARVEL's main window on
// the headless screen, and composing the rows of the printed listing. A layout the reader
// takes never makes these crash; drawing a field outside the window is the console's
// fatal report, which is an ordinary way for the program to end, but never for a layout
// read as the record display is, for the main window's interior.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "console/console.h"
#include "console/fatal.h"
#include "fuzz/fuzz_check.h"
#include "host/headless_backend.h"
#include "host/host.h"
#include "quarvel/form_display.h"
#include "quarvel/layout.h"
#include "quarvel/listing.h"
#include "quarvel/screen_values.h"

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text = fuzz::as_text(data, size);
    quarvel::CurrentLayout layout;
    auto read = quarvel::read_layout(text, "quarvel1.scr", layout);
    if (!read) {
        check(read.error().message.starts_with("quarvel1.scr, line "));
        return 0;
    }
    for (const quarvel::LayoutField& field : layout.fields) {
        check(field.row >= 0 && field.row < 25 && field.col >= 0 && field.col < 80 &&
              field.length >= 0);
    }
    quarvel::CurrentLayout inside;
    const bool fits =
        quarvel::read_layout(text, "quarvel1.scr", inside, quarvel::WindowSize{22, 78}).has_value();
    quarvel::LayoutStore store;
    quarvel::store_layout(store, layout, "screen1");
    quarvel::load_layout(store, "screen1", layout);

    quarvel::ScreenValues values;
    for (const quarvel::LayoutField& field : layout.fields) {
        values.set(field.name, "a value of forty characters, more or less");
    }
    for (int row = 1; row <= 11; ++row) {
        quarvel::layout_row_text(layout, values, row);
    }

    host::Host host(std::make_unique<host::HeadlessBackend>(), host::HostSettings{});
    console::Console con(host);
    console::WindowSpec main_window;
    main_window.number = 77;
    main_window.height = 24;
    main_window.frame = console::double_line_frame;
    con.create_window(main_window);
    try {
        quarvel::draw_layout(con, layout, values);
    } catch (const console::FatalError&) {
        // A field that does not fit in the window: the program's fatal report.
        check(!fits);
    }
    return 0;
}
