// A real terminal for end-to-end tests: a program started in a private tmux server at a
// fixed size, driven with send-keys and read back with capture-pane.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

struct Screen {
    std::vector<std::string> rows;  // the text of each row, UTF-8, trailing blanks kept
    std::string row(int index) const {
        return index < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(index)] : "";
    }
    bool contains(const std::string& text) const;
};

// Whether QUARVEL's main menu is up: its title is on the screen.
inline bool menu_is_up(const Screen& s) {
    return s.contains(" Main Menu ");
}

// The colours of every cell, read back from capture-pane -e as CGA attributes
// (background * 16 + foreground); -1 where the terminal's default colour stands.
struct AttributeGrid {
    std::vector<std::vector<int>> attrs;
    std::vector<std::vector<std::string>> glyphs;  // the UTF-8 character of each cell
    int at(int row, int col) const;
    std::string glyph(int row, int col) const;
};
AttributeGrid parse_attributes(const std::string& captured);

// The process running the executable `program` below process `root` (the pane's shell),
// or -1.
int find_process_below(int root, const std::string& program);

// The fields of /proc/PID/stat after the command name: the state letter, the parent's
// process id, ... (proc(5) numbers them from 3). Empty when the process is gone.
std::vector<std::string> process_stat_fields(int pid);
// The state letter of a process (R, S, T for stopped, ...), or 0 when it is gone.
char process_state(int pid);
// Polls until process `pid` is in `state`; false after the timeout.
bool wait_for_process_state(int pid, char state,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10));

class TmuxSession {
  public:
    // Starts `shell_command` (run by /bin/sh) in `working_dir`, in a terminal of
    // cols x rows with TERM=tmux-256color. The pane stays after the program ends, so its
    // last screen and exit status can be read.
    TmuxSession(const std::string& shell_command, const std::string& working_dir, int cols = 80,
                int rows = 25);
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Keys in tmux's names ("Escape", "F10", "C-Left", "Enter", "q").
    void send_keys(const std::vector<std::string>& keys);
    // Resizes the terminal, as a user dragging the window would.
    void resize(int cols, int rows);
    // Text typed literally.
    void send_text(const std::string& text);
    // Esc, then a pause longer than the programs' Esc delay, so the next key is not read
    // as part of an escape sequence.
    void send_escape();

    Screen capture() const;
    // Everything the pane holds, its scrolled-off history first: for checking what a shell
    // printed before and after a program ran (tmux may scroll a dead pane by a line).
    Screen transcript() const;
    // The screen with colour escapes (capture-pane -e).
    std::string capture_with_attributes() const;
    AttributeGrid capture_attributes() const { return parse_attributes(capture_with_attributes()); }
    // Polls until `ready` holds; false after the timeout.
    bool wait_until(const std::function<bool(const Screen&)>& ready,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool wait_for_text(const std::string& text,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Waits for the program to end; its exit status, or -1 if it did not end in time.
    int wait_for_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Sends `key` (Escape as send_escape does) until `effect` holds, a few times, each
    // waited for a few seconds: for a key a busy program may take without effect, as
    // KORVATH takes Enter, Esc and F10 while a draw pass still runs. False when it never
    // held; a key that went unheeded changed nothing.
    bool press_until(const std::string& key, const std::function<bool()>& effect);
    // Esc until the program ends, as press_until sends it; its exit status, or -1.
    int escape_until_exit();
    // The program's exit status once it has ended, else -1.
    int exit_status() const;
    bool running() const;
    // The process id of the program in the pane.
    int pane_pid() const;
    // Where the terminal's cursor stands (from 0) and whether it is shown.
    struct Cursor {
        int row = -1;
        int col = -1;
        bool visible = false;
    };
    Cursor cursor() const;
    // Whether the program has the terminal on its alternate screen.
    bool alternate_screen() const;

  private:
    std::string tmux(const std::string& arguments) const;

    std::string socket_;
    std::string config_;
    std::string status_file_;
};

// Runs a shell command and returns its standard output.
std::string run_and_read(const std::string& shell_command);
// Quotes a text for /bin/sh.
std::string shell_quote(const std::string& text);

}  // namespace test_support
