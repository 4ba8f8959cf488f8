// ROM capture: the capture program writes the ROM image, the user names it and adds a
// few details, and the image becomes a submission file for the database's maintainers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "quarvel/app.h"

namespace quarvel {

// The capture program, run through the command interpreter.
constexpr const char* capture_command = "ROM_CAPT";
// The capture status byte it leaves at 0000:046Bh: 0 when the image was written.
constexpr std::uint16_t capture_status_segment = 0x0000;
constexpr std::uint16_t capture_status_offset = 0x046B;
// The submission file is the capture name followed by this.
constexpr const char* submission_extension = ".rom";
// The longest line the questions take.
constexpr std::size_t capture_answer_max = 127;

// The four answers stored after the image, exactly as typed.
struct CaptureDetails {
    std::string name;
    std::string manufacturer;
    std::string boot_message;
    std::string comments;
};

// A letter of a capture name: A-Z, a-z and the accented letters of code page 437.
bool is_capture_name_letter(std::uint8_t ch);
// The name rule: a letter or "_" first, then letters, digits or "_". A name that, with
// ".rom" added, names the image file itself (ALL_64K in any letter case) is refused too,
// so that the rename can never delete the image.
bool capture_name_acceptable(std::string_view name);
// The details block appended to the image: FEh "Name" FEh, the name, FEh "Manu" FEh,
// the manufacturer, FEh "Boot" FEh, the boot message, FEh "Comm" FEh, the comments.
std::string details_block(const CaptureDetails& details);

// Main-menu item 5 and the capture invitation's Y: runs the capture program and, when it
// succeeded, asks for the name and the details, appends them and renames the image. The
// name question also refuses a name whose submission file is the ROM image QUARVEL reads
// (--rom or QUARVEL_ROM), or a half of the pair it reads, so that the rename never
// deletes it.
void capture_rom(Quarvel& app);

}  // namespace quarvel
