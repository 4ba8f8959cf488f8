#include "quarvel/capture.h"

#include "base/ascii.h"
#include "console/fatal.h"
#include "console/popup_menu.h"
#include "host/capture_file.h"
#include "host/files.h"
#include "host/host.h"

namespace quarvel {

namespace {

constexpr const char* failure_texts[] = {
    "\n Unable to capture information from your BIOS, please check diskette.",
    "\n The most probable cause is insufficent room to write 65536 bytes.",
    "\n\n Press Space to continue.",
};

constexpr const char* thank_you_text =
    "\n Thank You, we appreciate your participation in our Quarvel Project\n";

constexpr const char* name_question_texts[] = {
    "\n Please enter a file name for this BIOS (ie. ITT_217 for an ITT PC with a\n",
    " Rev 2.17 BIOS) [This Question repeats until an acceptable name is entered]\n",
    " The Name must start with a letter and consist only of letters, digits or _.\n\n ",
};

constexpr const char* details_intro_texts[] = {
    "\n If you do not know the answer or do not wish to respond, you may answer\n",
    " any of the following questions by pressing return.  Responses may be up to\n",
    " 127 characters long terminated by a return.  If you want to stop and reboot\n",
    " to refresh your memory, please do so.  This process is under your control.\n",
};

constexpr const char* reporter_question =
    "\n Please enter Your Name so we may give you credit for reporting a new BIOS!\n\n ";
constexpr const char* manufacturer_question =
    "\n Please enter the Name of the Manufacturer of your PC\n\n ";
constexpr const char* boot_message_question =
    "\n Please enter the message (if any) displayed when you boot your PC\n\n ";
constexpr const char* comments_question =
    "\n Please enter any comments that may help us identify your BIOS/PC\n\n ";

constexpr char tag_mark = '\xFE';

bool names_the_image(std::string_view name) {
    return ascii::equal_ignoring_case(std::string(name) + submission_extension,
                                      host::capture_image_file);
}

// One answer line; a line given up with Ctrl+Z counts as an empty answer.
std::string read_answer(console::Console& con) {
    return con.read_line(capture_answer_max).value_or(std::string());
}

std::string ask(console::Console& con, const char* question) {
    con.write(question);
    return read_answer(con);
}

// The capture program's own last line, when it left one, stands on the status line
// while the failure texts wait for the key: it says why, where the texts only guess.
void report_capture_failure(console::Console& con) {
    con.clear_window();
    for (const char* text : failure_texts) {
        con.write(text);
    }
    const std::string& reason = con.command_message();
    if (!reason.empty()) {
        console::show_status(con, reason);
    }
    con.read_key();
    if (!reason.empty()) {
        console::show_status(con, " ");
    }
    con.clear_window();
}

// Whether the submission file of this name would be the ROM image QUARVEL reads, or
// either half of the interleaved pair it reads, which the rename would then delete.
bool replaces_rom_image(const host::Host& host, const std::string& name) {
    if (!host.has_rom() || !host.rom().from_image) {
        return false;
    }
    const host::RomWindow& rom = host.rom();
    std::string file = name + submission_extension;
    return host::names_same_file(file, rom.source) ||
           (!rom.odd_source.empty() && host::names_same_file(file, rom.odd_source));
}

std::string ask_capture_name(console::Console& con) {
    for (;;) {
        for (const char* text : name_question_texts) {
            con.write(text);
        }
        std::string name = read_answer(con);
        if (capture_name_acceptable(name) && !replaces_rom_image(con.host(), name)) {
            return name;
        }
    }
}

}  // namespace

bool is_capture_name_letter(std::uint8_t ch) {
    if (ascii::is_letter(ch)) {
        return true;
    }
    // The accented letters of code page 437: 81h-A7h except 9Ch (the pound sign), and
    // A9h, AAh. 80h, 9Ch, A8h and everything from ABh up are not letters.
    if (ch >= 0x81 && ch <= 0xA7) {
        return ch != 0x9C;
    }
    return ch == 0xA9 || ch == 0xAA;
}

bool capture_name_acceptable(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    auto first = static_cast<std::uint8_t>(name.front());
    if (!is_capture_name_letter(first) && first != '_') {
        return false;
    }
    for (char c : name.substr(1)) {
        auto ch = static_cast<std::uint8_t>(c);
        if (!is_capture_name_letter(ch) && !ascii::is_digit(ch) && ch != '_') {
            return false;
        }
    }
    return !names_the_image(name);
}

std::string details_block(const CaptureDetails& details) {
    std::string block;
    auto tagged = [&block](std::string_view tag, const std::string& value) {
        block += tag_mark;
        block += tag;
        block += tag_mark;
        block += value;
    };
    tagged("Name", details.name);
    tagged("Manu", details.manufacturer);
    tagged("Boot", details.boot_message);
    tagged("Comm", details.comments);
    return block;
}

void capture_rom(Quarvel& app) {
    console::Console& con = app.console;
    console::show_status(con, " ");
    con.run_command(capture_command);
    if (con.read_memory(capture_status_segment, capture_status_offset) != 0) {
        report_capture_failure(con);
        return;
    }

    con.clear_window();
    con.write(thank_you_text);
    std::string capture_name = ask_capture_name(con);

    con.clear_window();
    for (const char* text : details_intro_texts) {
        con.write(text);
    }
    CaptureDetails details;
    details.name = ask(con, reporter_question);
    details.manufacturer = ask(con, manufacturer_question);
    details.boot_message = ask(con, boot_message_question);
    details.comments = ask(con, comments_question);

    // Appending needs the image: a capture program that reported success without
    // writing it ends the program through the fatal report.
    con.open_file(host::capture_image_file, false);
    con.write(details_block(details));
    con.close_file();

    if (auto renamed =
            host::rename_replacing(host::capture_image_file, capture_name + submission_extension);
        !renamed) {
        console::fatal("giving the captured ROM its name", renamed.error().message);
    }
    con.clear_window();
}

}  // namespace quarvel
