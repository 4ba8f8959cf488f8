/*
 * Compares the machine's ROM with the database records of the same model and puts up a form with a
 * CRC verdict for each exact match. The scan hands a matching record's name to the record list,
 * which scores it, hides what agrees, writes the verdict and waits for a key. These steps share
 * app.values and app.layout, so scoring has to come before the hiding and the verdict that read
 * its results. Esc at a form ends the scan, while F10 moves on and finally reaches the capture
 * invitation.
 */
#include "quarvel/exact_scan.h"

#include <optional>
#include <string>

#include "base/ascii.h"
#include "console/fatal.h"
#include "console/popup_menu.h"
#include "quarvel/capture.h"
#include "quarvel/form_display.h"

namespace quarvel {

namespace {

constexpr const char* exact_match_prompt =
    "Esc to return to Main Menu, F10 to attempt another Exact match";

// Every line is padded to the same width, the blank first one included, so one verdict written
// over another leaves no stray characters.
constexpr std::array<std::string_view, 4> verdict_a{
    "                               ",
    "Your BIOS Signature is in our  ",
    "Database as shown below. Please",
    "inform us if you disagree.     ",
};
constexpr std::array<std::string_view, 4> verdict_b{
    "Your BIOS Signature is in our  ",
    "Database as shown below, but   ",
    "its CRC does not match.  Please",
    "submit this BIOS and its Info. ",
};
constexpr std::array<std::string_view, 4> verdict_c{
    "Your BIOS does not match the   ",
    "currently displayed database   ",
    "entry.  The second line of any ",
    "pair comes from the database.  ",
};

// The pieces carry their own line ends, because the loop that writes them adds nothing between
// them.
constexpr std::array<std::string_view, 18> invitation_text{
    " Your exact BIOS Signature is not in our Database.  To help us make the\n",
    " database more complete, you can press the 'Y' key to capture information\n",
    " from your BIOS to a file.\n\n",
    " As you exit this program, we will tell you how to send the file to us by\n",
    " mail or how to upload it to a Washington D.C. area Bulletin Board System.\n",
    " Once your BIOS file has been captured, the program will request a few more\n",
    " details about your BIOS for inclusion in the disk file (and ultimately our\n",
    " database).  We will ask you for:\n",
    "  - A Name for the file\n",
    "  - Your Name\n",
    "  - the Computer Manufacturers Name\n",
    "  - What your PC prints as a boot message on power up\n",
    "  - Any other comments you have that might help us identify the BIOS\n",
    "\n When you return to the Main Menu, select the 'Best Match' option.  QUARVEL\n",
    " will compare your BIOS ROM to those entries in our database that have the\n",
    " same Model Id byte as yours.  You may then peruse our database from the best\n",
    " to the worst match.  The display will show you what info we are collecting.\n",
    "\n Press Y to participate by capturing your rom, any other key to go back.\n",
};

// A missing value and an empty one look the same to the caller. The view points into the stored
// string, so use it before that value is set again.
std::string_view value_or_empty(const ScreenValues& values, std::string_view name) {
    const std::string* text = values.find(name);
    return text != nullptr ? std::string_view(*text) : std::string_view();
}

}  // namespace

const RomImage& machine_rom(Quarvel& app) {
    host::Host& host = app.console.host();
    // Only the first call opens the ROM; later calls find it present and go straight to the bytes.
    if (!host.has_rom()) {
        if (auto opened = host.open_rom(); !opened) {
            console::fatal("reading the ROM", opened.error().message);
        }
    }
    return host.rom().bytes;
}

const std::array<std::string_view, 4>& verdict_texts(Verdict verdict) {
    switch (verdict) {
        case Verdict::a:
            return verdict_a;
        case Verdict::b:
            return verdict_b;
        case Verdict::c:
            // Verdict c shares the return after the switch, which also gives the function a result
            // on every path.
            break;
    }
    return verdict_c;
}

void show_verdict(Quarvel& app, std::string_view record_crc, std::string_view machine_crc) {
    Verdict verdict = verdict_for(record_crc, machine_crc, value_or_empty(app.values, "match"));
    const std::array<std::string_view, 4>& lines = verdict_texts(verdict);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line is placed by its own cursor move: index 0 goes to row 2 and index 3 to row 5,
        // all from column 38.
        app.console.set_cursor(verdict_row + static_cast<int>(i), verdict_col);
        app.console.write(lines[i]);
    }
}

bool show_record_list(Quarvel& app, const std::vector<std::string>& names) {
    const RomImage& rom = machine_rom(app);
    for (const std::string& name : names) {
        // The lookup goes by name, so a record sharing its name with an earlier one is shown as
        // that earlier one.
        const std::optional<records::RecordView> record =
            records::find_by_sig_file(app.database, name);
        if (!record) {
            continue;  // names come from the table, so every one is found
        }
        // Loaded afresh for each record, since hiding erases fields from app.layout and they would
        // stay missing for the next record.
        load_layout(app.layouts, "screen1", app.layout);
        score_record(*record, rom, app.values);
        // The machine's CRC depends on the record's addr_crc, so it is worked out again for each
        // record.
        std::string machine_crc = crc_text(rom_crc(rom, record->addr_crc));
        app.values.set("cur_crc", machine_crc);
        // A record field equal to the machine's value is hidden.
        for (const SignaturePart& part : signature_parts) {
            hide_if_equal(app.layout, part.name, value_or_empty(app.values, part.name),
                          value_or_empty(app.values, part.cur_name));
        }
        hide_if_equal(app.layout, "crc", record->crc, machine_crc);
        // Written before the form, whose drawing a waiting key can cut short. Hiding the crc field
        // does not affect it, as both CRC texts are passed directly.
        show_verdict(app, record->crc, machine_crc);
        console::Key key = show_layout(app);
        // Clearing comes before the Esc test so that both ways out leave an empty window.
        app.console.clear_window();
        if (key.name == console::KeyName::escape) {
            return false;
        }
    }
    return true;
}

void capture_invitation(Quarvel& app) {
    console::show_status(app.console, " ");
    for (std::string_view text : invitation_text) {
        app.console.write(text);
    }
    std::uint8_t ch = ascii::upper(app.console.read_char());
    // The letter was raised to upper case, so y counts too. On this path the window is not cleared
    // here before the capture starts.
    if (ch == 'Y') {
        capture_rom(app);
        return;
    }
    app.console.clear_window();
}

void exact_scan(Quarvel& app) {
    const RomImage& rom = machine_rom(app);
    const std::string model = machine_model_id(rom);  // read once for the whole scan
    for (const records::RecordView record : app.database.records) {
        if (record.model != model) {
            continue;
        }
        bool exact =
            strings_match_exactly(record, rom, [&](std::string_view name, std::string&& text) {
                // Runs during the comparison, before its result is known, so texts from a record
                // that then fails can remain in app.values.
                app.values.set(name, std::move(text));
            });
        if (!exact) {
            continue;
        }
        console::show_status(app.console, exact_match_prompt);
        if (!show_record_list(app, {std::string(record.bios_sig_file)})) {
            return;
        }
    }
    capture_invitation(app);
}

}  // namespace quarvel
