// A plain console on standard output, for a program that shows a few status lines and
// no windows. On a terminal it clears the screen and writes at row and column positions
// (ANSI sequences, the normal screen, no raw mode); anywhere else it writes plain lines
// with no escape sequences at all. Output is collected and sent on flush().
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace host {

class PlainConsole {
  public:
    // Standard output: terminal form when it is a terminal whose TERM can position the
    // cursor, plain form otherwise. A broken pipe on standard output does not end the
    // program, so a reader that goes away early cannot stop it half way through its
    // work; delivered() tells afterwards that output was lost.
    static PlainConsole standard_output();
    // Standard error, always in the plain form and with no bell: for messages that a
    // script or a log keeps.
    static PlainConsole standard_error();
    // For tests: collects what would be sent in memory, in the form chosen.
    static PlainConsole in_memory(bool as_terminal);

    PlainConsole(PlainConsole&&) noexcept;
    PlainConsole& operator=(PlainConsole&&) noexcept;
    PlainConsole(const PlainConsole&) = delete;
    PlainConsole& operator=(const PlainConsole&) = delete;
    ~PlainConsole();

    bool is_terminal() const { return terminal_; }

    // Terminal: clears the screen and homes the cursor. Plain form: nothing.
    void clear();
    // Terminal: moves the cursor to `row`, `col` (both from 1) and writes `text` there.
    // Plain form: writes `text` at the end of the current line.
    void write_at(int row, int col, std::string_view text);
    // Writes `text` where the cursor stands.
    void write(std::string_view text);
    // Ends the current line (CR LF on a terminal, LF in plain form).
    void new_line();
    // `text` and a line end.
    void write_line(std::string_view text);
    // True when nothing has been written since the last line end (or ever).
    bool at_line_start() const { return at_line_start_; }

    // Sounds the terminal's bell: BEL on standard output when it is a terminal, else on
    // standard error when that is one, else nothing. Bells between two flushes sound once.
    void beep();
    int beeps() const { return beeps_; }

    // Sends what was written since the last flush.
    void flush();
    // Whether everything flushed so far has reached the console (the bell aside). The
    // error says which stream failed and why: "standard output: No space left on device".
    // What comes after a failure is still sent.
    [[nodiscard]] base::Result<void> delivered() const;

    // In-memory consoles: everything sent so far, escape sequences included.
    const std::string& sent() const { return sent_; }

  private:
    PlainConsole() = default;
    void put_text(std::string_view text);

    bool terminal_ = false;
    bool in_memory_ = false;
    int fd_ = -1;                   // where the output goes; -1 for in-memory consoles
    int bell_fd_ = -1;              // where the bell goes; -1 when nowhere
    const char* stream_name_ = "";  // "standard output", for messages
    int failure_ = 0;               // the errno of the first write that failed; 0 for none
    bool at_line_start_ = true;
    bool bell_pending_ = false;
    int beeps_ = 0;
    std::string pending_;   // written, not yet flushed
    std::string bell_out_;  // bell for a separate bell descriptor
    std::string sent_;      // in-memory consoles: all that was flushed
};

}  // namespace host
