// The host layer's context: video memory, the display and keyboard back end, the
// emulated BIOS data area, the ROM window and the settings from the command line.
// Program code reaches the machine only through this object and the console above it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/backend.h"
#include "host/clock.h"
#include "host/options.h"
#include "host/rom_window.h"
#include "host/video.h"

namespace host {

class Host {
  public:
    Host(std::unique_ptr<Backend> backend, HostSettings settings);

    VideoMemory& video() { return video_; }
    const VideoMemory& video() const { return video_; }
    Backend& backend() { return *backend_; }
    const HostSettings& settings() const { return settings_; }

    // The keyboard. Both first bring the display up to date (within the flush rate).
    bool key_waiting();
    BiosKey read_key();
    void flush(bool force = false) { backend_->flush(video_, force); }
    void beep() { backend_->beep(); }
    // The display shows no colours: the programs use their monochrome attributes.
    bool monochrome() const { return backend_->monochrome(); }

    // The ROM window, opened once: from the image named in the settings, else from the
    // machine. Fails with a message naming the file and the reason.
    base::Result<void> open_rom();
    void set_rom(RomWindow rom) { rom_ = std::move(rom); }
    bool has_rom() const { return rom_.has_value(); }
    const RomWindow& rom() const { return *rom_; }

    // A byte of the emulated memory: the ROM at F0000h-FFFFFh, the capture status byte at
    // 0000:046Bh; every other byte reads 0.
    std::uint8_t read_memory(std::uint16_t segment, std::uint16_t offset) const;

    // Runs a command line through /bin/sh -c with the terminal given back in normal mode,
    // and takes it again after. The command name is found without regard to letter case,
    // in the program's own directory first, then on PATH. The child's exit status is
    // stored into the capture status byte (0 for success) and returned. What the child
    // writes to standard output and standard error does not reach the terminal, where it
    // would stand on the normal screen after the program ends; its last line is kept as
    // the command's message.
    int run_command(const std::string& command_line);
    // The last line the latest command wrote, in CP437 for the screen; empty when it
    // wrote nothing.
    const std::string& command_message() const { return command_message_; }

  private:
    std::unique_ptr<Backend> backend_;
    HostSettings settings_;
    VideoMemory video_{};
    std::optional<RomWindow> rom_;
    std::uint8_t capture_status_ = 0;  // the data-area byte 0000:046Bh
    std::string command_message_;
};

}  // namespace host
