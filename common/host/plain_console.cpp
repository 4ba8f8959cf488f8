#include "host/plain_console.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/cp437.h"
#include "host/descriptor_write.h"

namespace host {

namespace {

// A terminal that cannot position the cursor gets the plain form.
bool can_position_cursor() {
    const char* term = std::getenv("TERM");
    return term != nullptr && *term != '\0' && std::strcmp(term, "dumb") != 0;
}

}  // namespace

PlainConsole PlainConsole::standard_output() {
    // A console reader that has gone away must not end the program with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    PlainConsole console;
    console.fd_ = STDOUT_FILENO;
    console.stream_name_ = "standard output";
    console.terminal_ = ::isatty(STDOUT_FILENO) == 1 && can_position_cursor();
    if (console.terminal_) {
        console.bell_fd_ = STDOUT_FILENO;
    } else if (::isatty(STDERR_FILENO) == 1) {
        console.bell_fd_ = STDERR_FILENO;
    }
    return console;
}

PlainConsole PlainConsole::standard_error() {
    PlainConsole console;
    console.fd_ = STDERR_FILENO;
    console.stream_name_ = "standard error";
    return console;
}

PlainConsole PlainConsole::in_memory(bool as_terminal) {
    PlainConsole console;
    console.in_memory_ = true;
    console.terminal_ = as_terminal;
    return console;
}

PlainConsole::PlainConsole(PlainConsole&& other) noexcept {
    *this = std::move(other);
}

PlainConsole& PlainConsole::operator=(PlainConsole&& other) noexcept {
    if (this != &other) {
        terminal_ = other.terminal_;
        in_memory_ = other.in_memory_;
        fd_ = other.fd_;
        bell_fd_ = other.bell_fd_;
        stream_name_ = other.stream_name_;
        failure_ = other.failure_;
        at_line_start_ = other.at_line_start_;
        bell_pending_ = other.bell_pending_;
        beeps_ = other.beeps_;
        pending_ = std::move(other.pending_);
        bell_out_ = std::move(other.bell_out_);
        sent_ = std::move(other.sent_);
        other.fd_ = -1;
        other.bell_fd_ = -1;
        other.in_memory_ = false;
        other.pending_.clear();
        other.bell_out_.clear();
    }
    return *this;
}

PlainConsole::~PlainConsole() {
    flush();
}

void PlainConsole::clear() {
    if (terminal_) {
        pending_ += "\x1b[H\x1b[2J";
        at_line_start_ = true;
    }
}

void PlainConsole::write_at(int row, int col, std::string_view text) {
    if (terminal_) {
        pending_ += "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
        at_line_start_ = col <= 1;
    }
    write(text);
}

void PlainConsole::write(std::string_view text) {
    if (text.empty()) {
        return;
    }
    put_text(text);
    at_line_start_ = false;
}

void PlainConsole::new_line() {
    pending_ += terminal_ ? "\r\n" : "\n";
    at_line_start_ = true;
}

void PlainConsole::write_line(std::string_view text) {
    write(text);
    new_line();
}

void PlainConsole::beep() {
    ++beeps_;
    if (bell_pending_) {
        return;
    }
    if (terminal_ && (in_memory_ || bell_fd_ == fd_)) {
        pending_ += '\a';  // in the terminal's own stream, in order with the text
        bell_pending_ = true;
    } else if (!in_memory_ && bell_fd_ >= 0) {
        bell_out_ += '\a';
        bell_pending_ = true;
    }
}

void PlainConsole::flush() {
    if (in_memory_) {
        sent_ += pending_;
    } else {
        if (fd_ >= 0 && !pending_.empty()) {
            int failure = write_to_descriptor(fd_, pending_);
            if (failure_ == 0) {
                failure_ = failure;
            }
        }
        if (bell_fd_ >= 0 && !bell_out_.empty()) {
            // A bell that cannot sound is no lost output.
            static_cast<void>(write_to_descriptor(bell_fd_, bell_out_));
        }
    }
    pending_.clear();
    bell_out_.clear();
    bell_pending_ = false;
}

base::Result<void> PlainConsole::delivered() const {
    if (failure_ != 0) {
        return base::Error{std::string(stream_name_) + ": " + std::strerror(failure_)};
    }
    return {};
}

// Texts are code page 437. Printable ASCII goes out as it is; every other byte as the
// UTF-8 form of its glyph, so that a control byte taken from a data file can never act
// as a control character or start an escape sequence.
void PlainConsole::put_text(std::string_view text) {
    append_cp437_as_utf8(pending_, text, KeptAscii::printable);
}

}  // namespace host
