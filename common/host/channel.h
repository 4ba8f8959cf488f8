// Output channels in text mode: a file or the printer. Every line feed goes out as
// CR LF; all other bytes pass unchanged.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

#include "host/backend.h"
#include "host/unique_fd.h"

namespace host {

class TextChannel {
  public:
    enum class Kind { file, printer };

    // Opens a file: `truncate` creates or empties it, otherwise it must exist and writing
    // starts at its end. Fails with a message naming the file and the reason.
    static base::Result<TextChannel> open_file(std::string_view dos_name, bool truncate);
    // The printer device: `destination` is a file path (appended to) or "|command" (piped
    // into /bin/sh -c command). Nothing is sent until flush().
    static TextChannel open_printer(std::string destination);

    TextChannel(TextChannel&&) noexcept = default;
    TextChannel& operator=(TextChannel&&) noexcept = default;

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }

    // Buffers bytes (LF becomes CR LF). Writes are collected until flush().
    void write(std::string_view bytes);
    // Sends what is buffered. On failure the buffer is kept, so a retry sends it again,
    // and the message names the device and the reason. While a printer command takes it,
    // `keyboard` (the program's back end, when it has one) keeps Ctrl+C and Ctrl+Z working.
    base::Result<void> flush(Backend* keyboard = nullptr);
    // Drops what is buffered (the user chose to ignore a device error).
    void discard() { pending_.clear(); }
    // Flushes and closes; failures to close a file are reported like flush failures.
    base::Result<void> close();

    std::size_t pending_bytes() const { return pending_.size(); }

  private:
    TextChannel(Kind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

    Kind kind_ = Kind::file;
    std::string name_;     // file path or printer destination
    UniqueFd fd_;          // open file (file channels)
    std::string pending_;  // bytes not yet sent
};

}  // namespace host
