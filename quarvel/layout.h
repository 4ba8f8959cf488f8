// Screen layouts: named value fields and fixed texts with their places inside the main
// window, read from the layout files and kept in a store under a layout name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"
#include "records/record_reader.h"

namespace quarvel {

struct LayoutField {
    std::string name;  // the screen value shown here
    std::string type;  // int, str or real: carried, not used for drawing
    int row = 0;       // inside the main window's frame, from 0
    int col = 0;
    int length = 0;
};

struct TextField {
    int row = 0;
    int col = 0;
    int length = 0;
    std::string text;
};

struct WindowSize {
    int rows = 0;
    int cols = 0;
};

// The layout being drawn: its three tables in the order their entries were added.
struct CurrentLayout {
    std::vector<LayoutField> fields;
    std::vector<TextField> texts;
    std::vector<WindowSize> sizes;

    bool empty() const { return fields.empty() && texts.empty() && sizes.empty(); }
};

using LayoutEntry = std::variant<LayoutField, TextField, WindowSize>;

struct StoredLayoutEntry {
    std::string layout;  // "screen1", "screen2"
    LayoutEntry entry;
};

struct LayoutStore {
    std::vector<StoredLayoutEntry> entries;  // in the order they were stored
};

// Adds the entries of a layout file to `layout`. Only field, txtfield and windowsize
// entries with the right arguments are accepted; the error names the file and line.
// `drawn_in`, for a layout drawn on the screen, is the interior of the window it is drawn
// into: each field and text must then fit inside it, its length too. (A printed layout's
// lines may run past the screen's edge.)
base::Result<void> read_layout(std::string_view text, std::string_view file_name,
                               CurrentLayout& layout,
                               std::optional<WindowSize> drawn_in = std::nullopt);

// Moves the current layout into the store under `name` (fields, then texts, then window
// sizes, each in order), leaving the current layout empty.
void store_layout(LayoutStore& store, CurrentLayout& layout, std::string_view name);
// Makes the stored layout `name` current again, whole.
void load_layout(const LayoutStore& store, std::string_view name, CurrentLayout& layout);

}  // namespace quarvel
