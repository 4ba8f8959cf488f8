// QUARVEL's run state over the headless console: the main window and status line as the
// program opens them, the shipped layouts, and a database and ROM made by the test.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "console/popup_menu.h"
#include "quarvel/app.h"
#include "support/headless_rig.h"
#include "support/work_dir.h"

namespace test_support {

// Scripted keys that, unless typed ahead, arrive only when the program blocks for one:
// "key waiting" is false while it draws, so each form is complete when a key is read.
// With record_flushes, every flush's screen is kept in `flushed`.
class KeysWhenWaiting : public host::HeadlessBackend {
  public:
    bool key_waiting() override { return typed_ahead && HeadlessBackend::key_waiting(); }
    void flush(const host::VideoMemory& video, bool force) override {
        HeadlessBackend::flush(video, force);
        if (record_flushes) {
            flushed.push_back(video);
        }
    }
    bool typed_ahead = false;
    bool record_flushes = false;
    std::vector<host::VideoMemory> flushed;
};

struct QuarvelRig {
    QuarvelRig() {
        console::WindowSpec main_window;
        main_window.number = quarvel::main_window_number;
        main_window.screen_attr = quarvel::start_color;
        main_window.frame_attr = quarvel::start_color;
        main_window.frame = console::double_line_frame;
        main_window.height = 24;
        rig.console.create_window(main_window);
        console::open_status_line(rig.console, quarvel::status_line_attr, "menu prompt");
        for (auto [file, name] :
             {std::pair{"quarvel1.scr", "screen1"}, {"quarvel2.scr", "screen2"}}) {
            auto read = quarvel::read_layout(shipped_data_file(file), file, app.layout);
            if (!read) {
                throw std::runtime_error(std::string("cannot read the layout ") + file);
            }
            quarvel::store_layout(app.layouts, app.layout, name);
        }
        quarvel::load_layout(app.layouts, "screen1", app.layout);
        app.values.set("data_source", "your BIOS ROM");
    }

    void set_database(records::SignatureRecords records) {
        app.database.records = std::move(records);
        app.database.bios_count = static_cast<long long>(app.database.records.size());
        app.database_count = *app.database.bios_count;
    }
    void set_rom(const quarvel::RomImage& rom) {
        host::RomWindow window;
        window.bytes = rom;
        window.source = "test image";
        window.from_image = true;
        rig.host.set_rom(window);
    }

    // Text of screen row `row` from `col`, `length` characters, at the n-th key read.
    std::string text_at_read(std::size_t n, int row, int col, int length) const {
        const host::VideoMemory& video = rig.keys.screens_at_reads.at(n);
        std::string text;
        for (int c = col; c < col + length; ++c) {
            text += static_cast<char>(video.at(row, c).ch);
        }
        return text;
    }
    std::size_t reads() const { return rig.keys.screens_at_reads.size(); }

    // The same members as HeadlessRig, over the patient keyboard.
    struct Rig {
        Rig()
            : host(std::make_unique<KeysWhenWaiting>(), host::HostSettings{}),
              keys(static_cast<KeysWhenWaiting&>(host.backend())),
              console(host) {}
        std::string row_text(int row, int col, int length) const {
            std::string text;
            for (int c = col; c < col + length; ++c) {
                text += static_cast<char>(host.video().at(row, c).ch);
            }
            return text;
        }
        host::Host host;
        KeysWhenWaiting& keys;
        console::Console console;
    };

    Rig rig;
    quarvel::Quarvel app{rig.console};
};

// Screen places of the shipped record layout (interior row r, column c is screen r+1, c+1).
constexpr int sig_file_row = 1, sig_file_col = 17;
constexpr int match_row = 1, match_col = 71;
constexpr int verdict_screen_row = 3, verdict_screen_col = 39;
constexpr int cur_date_row = 11, date_row = 12, value_col = 23;
constexpr int cur_crc_row = 21, crc_row = 22;
constexpr int status_row = 24;

}  // namespace test_support
