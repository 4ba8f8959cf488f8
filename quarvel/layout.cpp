/*
 * Reads the text of a layout file into a CurrentLayout, and moves layouts between that and a store
 * that keeps the entries of many layouts, each tagged with its layout's name. Every entry passes
 * checks of its arguments' count and kinds, and fields and texts also a check of their place,
 * before it is converted and appended. The first error stops the reading, and the entries before
 * it stay in the layout. read_layout adds to what the layout already holds, whereas store_layout
 * leaves it empty and load_layout replaces it.
 */
#include "quarvel/layout.h"

#include <cstdint>
#include <limits>

#include "host/video.h"

namespace quarvel {

namespace {

using records::Argument;
using records::Entry;

// Checks an entry's arguments against a pattern of kinds: 'w' name, 'i' integer, 't' text.
base::Result<void> check_arguments(const Entry& entry, std::string_view pattern,
                                   std::string_view usage) {
    // The count comes first so that the loop below can index the arguments by the pattern: "wwiii"
    // wants five, and a field with four is refused here.
    if (entry.args.size() != pattern.size()) {
        return base::Error{"expected " + std::string(usage) + ", found " +
                           std::to_string(entry.args.size()) + " arguments"};
    }
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const Argument& arg = entry.args[i];
        // A pattern letter other than these three matches no argument, so a mistyped pattern
        // refuses every entry it is used on.
        bool ok = (pattern[i] == 'w' && records::is_word(arg)) ||
                  (pattern[i] == 'i' && records::is_integer(arg)) ||
                  (pattern[i] == 't' && records::is_text(arg));
        if (!ok) {
            return base::Error{"expected " + std::string(usage) + ", found " +
                               records::argument_kind(arg) + " as argument " +
                               std::to_string(i + 1)};
        }
        // Rows, columns and lengths are 16-bit integers; a larger number must not wrap
        // round into a place on the screen.
        if (pattern[i] == 'i') {
            long long value = std::get<long long>(arg);
            // Both limits themselves pass: 32767 is accepted and 32768 refused. Negative rows,
            // columns and lengths get through here and are refused by check_place.
            if (value < std::numeric_limits<std::int16_t>::min() ||
                value > std::numeric_limits<std::int16_t>::max()) {
                return base::Error{"expected " + std::string(usage) + ", found " +
                                   std::to_string(value) + " as argument " + std::to_string(i + 1) +
                                   ", which is not a 16-bit integer"};
            }
        }
    }
    return {};
}

int as_int(const Argument& arg) {
    // Only for an argument that check_arguments has passed as 'i': std::get throws on another
    // kind, and the 16-bit range is what keeps the cast from losing digits.
    return static_cast<int>(std::get<long long>(arg));
}

// A field or text starts on the 80 by 25 screen, and its length is not negative. (The
// length may run past the screen's edge: the printed listing's lines are longer.)
base::Result<void> check_place(int row, int col, int length) {
    if (row < 0 || row >= host::screen_rows) {
        return base::Error{"expected a row of 0 to " + std::to_string(host::screen_rows - 1) +
                           " on the 80 by 25 screen, found " + std::to_string(row)};
    }
    if (col < 0 || col >= host::screen_cols) {
        return base::Error{"expected a column of 0 to " + std::to_string(host::screen_cols - 1) +
                           " on the 80 by 25 screen, found " + std::to_string(col)};
    }
    if (length < 0) {
        return base::Error{"expected a length of 0 or more, found " + std::to_string(length)};
    }
    return {};
}

// A field or text of a layout drawn into a window lies inside the window's interior, so
// that drawing it cannot fail.
base::Result<void> check_inside(int row, int col, int length,
                                const std::optional<WindowSize>& interior) {
    // Without a window only the limits of the screen apply, and a length may run past its edge.
    if (!interior) {
        return {};
    }
    const std::string inside = " inside the window's " + std::to_string(interior->rows) + " by " +
                               std::to_string(interior->cols) + " interior";
    if (row >= interior->rows) {
        return base::Error{"expected a row of 0 to " + std::to_string(interior->rows - 1) + inside +
                           ", found " + std::to_string(row)};
    }
    // The sum may equal the width: in an interior of 78 columns, column 70 with length 8 fills
    // columns 70 to 77 and passes, while length 9 gives 79 and fails. It cannot overflow, as both
    // numbers have passed the 16-bit test.
    if (col + length > interior->cols) {
        return base::Error{"expected column + length of at most " + std::to_string(interior->cols) +
                           inside + ", found " + std::to_string(col) + " + " +
                           std::to_string(length)};
    }
    return {};
}

// Where a field or text stands, checked against the screen and the window it is drawn in.
base::Result<void> check_field_place(const Argument& row, const Argument& col,
                                     const Argument& length,
                                     const std::optional<WindowSize>& interior) {
    // The screen check has to come first, because check_inside tests upper limits only and relies
    // on row, column and length not being negative.
    if (auto placed = check_place(as_int(row), as_int(col), as_int(length)); !placed) {
        return placed;
    }
    return check_inside(as_int(row), as_int(col), as_int(length), interior);
}

// Adds one entry of a layout file to `layout`; the error says what was expected.
base::Result<void> add_layout_entry(const Entry& entry, CurrentLayout& layout,
                                    const std::optional<WindowSize>& interior) {
    if (entry.name == "field") {
        auto checked = check_arguments(entry, "wwiii", "field(name, type, row, column, length)");
        if (!checked) {
            return checked;
        }
        const std::string& type = std::get<records::Word>(entry.args[1]).text;
        if (type != "int" && type != "str" && type != "real") {
            return base::Error{"expected the field type int, str or real, found " + type};
        }
        if (auto placed = check_field_place(entry.args[2], entry.args[3], entry.args[4], interior);
            !placed) {
            return placed;
        }
        // Appended only after all checks, so a refused entry leaves nothing of itself in the
        // layout.
        layout.fields.push_back(LayoutField{std::get<records::Word>(entry.args[0]).text, type,
                                            as_int(entry.args[2]), as_int(entry.args[3]),
                                            as_int(entry.args[4])});
        return {};
    }
    if (entry.name == "txtfield") {
        auto checked = check_arguments(entry, "iiit", "txtfield(row, column, length, \"text\")");
        if (!checked) {
            return checked;
        }
        if (auto placed = check_field_place(entry.args[0], entry.args[1], entry.args[2], interior);
            !placed) {
            return placed;
        }
        layout.texts.push_back(TextField{as_int(entry.args[0]), as_int(entry.args[1]),
                                         as_int(entry.args[2]),
                                         std::get<std::string>(entry.args[3])});
        return {};
    }
    if (entry.name == "windowsize") {
        auto checked = check_arguments(entry, "ii", "windowsize(rows, columns)");
        if (!checked) {
            return checked;
        }
        // The size is only recorded. It does not alter the interior that later entries are checked
        // against, which stays the one passed to read_layout.
        layout.sizes.push_back(WindowSize{as_int(entry.args[0]), as_int(entry.args[1])});
        return {};
    }
    return base::Error{"expected a field(...), txtfield(...) or windowsize(...) entry, found " +
                       entry.name + "(...)"};
}

}  // namespace

base::Result<void> read_layout(std::string_view text, std::string_view file_name,
                               CurrentLayout& layout, std::optional<WindowSize> drawn_in) {
    // The whole text is parsed before the first entry is added, so an error from the parser leaves
    // the layout as it was.
    auto read = records::read_entries(text, file_name);
    if (!read) {
        return read.error();
    }
    for (const Entry& entry : *read) {
        if (auto added = add_layout_entry(entry, layout, drawn_in); !added) {
            // The checks know nothing of the file, so their message gets the file name and the
            // entry's line here.
            return records::read_error(file_name, entry.line, added.error().message);
        }
    }
    return {};
}

// Entries already stored under this name stay, so storing twice under one name makes load_layout
// return both sets. Order is kept within fields, texts and sizes, but not between the three kinds
// as the file mixed them.
void store_layout(LayoutStore& store, CurrentLayout& layout, std::string_view name) {
    for (LayoutField& field : layout.fields) {
        store.entries.push_back(StoredLayoutEntry{std::string(name), std::move(field)});
    }
    for (TextField& text : layout.texts) {
        store.entries.push_back(StoredLayoutEntry{std::string(name), std::move(text)});
    }
    for (WindowSize& size : layout.sizes) {
        store.entries.push_back(StoredLayoutEntry{std::string(name), size});
    }
    // The strings of the fields and texts have been moved out and hold unspecified values, so the
    // layout is replaced by an empty one, ready for the next read_layout.
    layout = CurrentLayout{};
}

void load_layout(const LayoutStore& store, std::string_view name, CurrentLayout& layout) {
    // Emptied before the search, so a name that is not in the store gives an empty layout and no
    // error. `name` must therefore not point into `layout` itself.
    layout = CurrentLayout{};
    for (const StoredLayoutEntry& stored : store.entries) {
        if (stored.layout != name) {
            continue;
        }
        if (const auto* field = std::get_if<LayoutField>(&stored.entry)) {
            // Copied rather than moved, so the store keeps its entry and the same layout can be
            // loaded again, which also undoes changes made to the current one.
            layout.fields.push_back(*field);
        } else if (const auto* text = std::get_if<TextField>(&stored.entry)) {
            layout.texts.push_back(*text);
        } else {
            // Whatever is neither field nor text is taken for a size; a further kind of entry
            // would need its own branch, as std::get throws on it.
            layout.sizes.push_back(std::get<WindowSize>(stored.entry));
        }
    }
}

}  // namespace quarvel
