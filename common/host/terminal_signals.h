// The terminal's way back on every exit and job stop: the state that the signal handlers
// share with the terminal back end, the handlers themselves, and standard error held back
// while the screen is up. Everything a handler sends is prepared here in advance.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>

#include "host/unique_fd.h"

namespace host {

constexpr std::size_t terminal_sequence_capacity = 1024;

// Signal handlers may only use async-signal-safe calls, so everything they send is built
// beforehand into fixed buffers, and the flags are sig_atomic_t. The descriptors belong to
// the back end and to HeldBackStderr; these are copies for the handlers.
struct TerminalSignalState {
    int tty_fd = -1;
    termios saved{};  // the terminal as we found it
    termios raw{};    // the terminal as we use it
    char restore[terminal_sequence_capacity] = {};
    std::size_t restore_length = 0;
    char enter[terminal_sequence_capacity] = {};
    std::size_t enter_length = 0;
    int wake_fd = -1;                     // write end of the self-pipe
    int real_stderr = -1;                 // the original standard error while it is held back
    int stderr_capture = -1;              // the anonymous file that collects it
    volatile sig_atomic_t taken = 0;      // raw mode and alternate screen are (meant to be) up
    volatile sig_atomic_t released = 0;   // handed to a child process
    volatile sig_atomic_t suspended = 0;  // not ours since a job stop: the shell has it
    volatile sig_atomic_t continued = 0;  // continued after a stop: take it again, redraw
    volatile sig_atomic_t resized = 0;
};

// The one terminal of the process.
extern TerminalSignalState terminal_state;

// Stores what goes out when the terminal is taken and when it is given back. False when
// either is longer than the buffers.
bool set_terminal_sequences(std::string_view enter, std::string_view restore);

// Writes all of `data`, retrying after interruptions. Async-signal-safe.
void write_all(int fd, const char* data, std::size_t length);
// Sends the restore sequence and puts the saved terminal modes back. Async-signal-safe.
void put_terminal_back(bool discard_input);
// Raw mode and the alternate screen again. Async-signal-safe.
void take_terminal();
// The last way out: the terminal as it was, standard error shown. Async-signal-safe.
void restore_for_exit();

// The handlers for the ending, crash and job-control signals, and the actions that were
// there before them.
void install_signal_handlers();
void uninstall_signal_handlers();
// Whether our handler for `sig` is installed: false for a signal that was ignored when the
// program started (nohup, a job without job control), which stays ignored.
bool signal_handled(int sig);

// Ends the process as the default action of `sig` does (for a signal whose default action
// is to end it).
[[noreturn]] void end_by_default_action(int sig);

// Standard error, when it writes onto the controlling terminal, collected in an anonymous
// file while the screen is up and shown after the terminal is given back.
class HeldBackStderr {
  public:
    // Starts holding back, when standard error is the terminal; otherwise does nothing.
    void start();
    // Standard error onto the terminal again, for a child process, and back into the file.
    void to_terminal();
    void to_capture();
    // Ends holding back; restore_for_exit has shown what was collected.
    void stop();

  private:
    UniqueFd real_;
    UniqueFd capture_;
};

}  // namespace host
