/*
 * Drives a program in a terminal by running the tmux command line and reading back what it prints.
 * Each session has its own server socket, config file and status file under /tmp; the constructor
 * writes the config before its first tmux call, because a server reads it only on starting. Input
 * goes out as send-keys, while screens come back as text that is split into rows or parsed into a
 * grid of colours. Nothing signals a change, so the waiting methods poll until a condition holds
 * or time runs out. The process helpers read /proc instead, and tie a program to a session through
 * the process id of its pane.
 */
#include "support/tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace test_support {

namespace {

// Numbers the sessions of this process; joined with the process id it keeps socket and file names
// apart, also between test programs running side by side.
std::atomic<int> session_counter{0};

}  // namespace

// Looks at one row at a time, so a text that runs over a row's end is not found.
bool Screen::contains(const std::string& text) const {
    for (const std::string& r : rows) {
        if (r.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Gives -1 outside the grid as well as for a cell in default colours, so the two cannot be told
// apart here; glyph() returns an empty string outside.
int AttributeGrid::at(int row, int col) const {
    if (row < 0 || row >= static_cast<int>(attrs.size())) {
        return -1;
    }
    const auto& r = attrs[static_cast<std::size_t>(row)];
    return col >= 0 && col < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(col)] : -1;
}

std::string AttributeGrid::glyph(int row, int col) const {
    if (row < 0 || row >= static_cast<int>(glyphs.size())) {
        return "";
    }
    const auto& r = glyphs[static_cast<std::size_t>(row)];
    return col >= 0 && col < static_cast<int>(r.size()) ? r[static_cast<std::size_t>(col)] : "";
}

namespace {

// ANSI colour order to CGA order: red and blue change places.
int cga_from_ansi(int ansi) {
    // Bit 1 (green) stays while bits 0 and 2 swap: red 1 becomes 4, blue 4 becomes 1, yellow 3
    // becomes 6.
    return (ansi & 0x2) | ((ansi & 0x1) << 2) | ((ansi & 0x4) >> 2);
}

}  // namespace

// Walks the text once, keeping the current colours and stamping them on each character. Colours
// carry over line ends until an escape changes them. Each character takes one entry, so a column
// here matches the screen's column as long as the characters before it are one cell wide.
AttributeGrid parse_attributes(const std::string& captured) {
    AttributeGrid grid;
    int fg = -1;
    int bg = -1;
    bool bold = false;
    grid.attrs.emplace_back();
    grid.glyphs.emplace_back();
    // Gives -1 only when nothing at all is set. Otherwise a default foreground counts as 7 and a
    // default background as 0: bold alone gives 15, and a blue background alone gives 1 * 16 + 7 =
    // 23.
    auto attr = [&] {
        if (fg < 0 && bg < 0 && !bold) {
            return -1;
        }
        int f = fg < 0 ? 7 : fg;
        if (bold && f < 8) {
            f += 8;
        }
        return (bg < 0 ? 0 : bg) * 16 + f;
    };
    for (std::size_t i = 0; i < captured.size();) {
        unsigned char c = static_cast<unsigned char>(captured[i]);
        if (c == 0x1b && i + 1 < captured.size() && captured[i + 1] == '[') {
            std::size_t end = i + 2;
            // An escape sequence ends at its first byte from 40h to 7Eh. Those ending in anything
            // but m are skipped without effect, and one cut off by the end of the text ends the
            // outer loop.
            while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7e)) {
                ++end;
            }
            if (end < captured.size() && captured[end] == 'm') {
                std::vector<int> params;
                std::string body = captured.substr(i + 2, end - i - 2);
                std::size_t p = 0;
                // The body is split at least once, so an empty one (ESC [ m) yields a single 0,
                // which resets everything as the terminal does.
                do {
                    std::size_t q = body.find_first_of(";:", p);
                    std::string part =
                        body.substr(p, q == std::string::npos ? std::string::npos : q - p);
                    params.push_back(part.empty() ? 0 : std::stoi(part));
                    p = q == std::string::npos ? q : q + 1;
                } while (p != std::string::npos);
                for (std::size_t k = 0; k < params.size(); ++k) {
                    int n = params[k];
                    if (n == 0) {
                        fg = bg = -1;
                        bold = false;
                    } else if (n == 1) {
                        bold = true;
                    } else if (n == 22) {
                        bold = false;
                    } else if (n >= 30 && n <= 37) {
                        fg = cga_from_ansi(n - 30);
                    } else if (n == 39) {
                        fg = -1;
                    } else if (n >= 40 && n <= 47) {
                        bg = cga_from_ansi(n - 40);
                    } else if (n == 49) {
                        bg = -1;
                    } else if (n >= 90 && n <= 97) {
                        fg = cga_from_ansi(n - 90) + 8;
                    } else if (n >= 100 && n <= 107) {
                        // Bright backgrounds fold onto the plain ones: bg stays within 0 to 7, so
                        // an attribute never exceeds 7 * 16 + 15 = 127.
                        bg = cga_from_ansi(n - 100);
                    } else if ((n == 38 || n == 48) && k + 2 < params.size() &&
                               params[k + 1] == 5) {
                        int index = params[k + 2];
                        // Palette colours 0 to 15 are the plain and bright sets, and higher ones
                        // count as 7. Index 12 gives 1 + 8 = 9 as a foreground, and 9 & 7 = 1 as a
                        // background.
                        int value = index < 8 ? cga_from_ansi(index)
                                              : (index < 16 ? cga_from_ansi(index - 8) + 8 : 7);
                        (n == 38 ? fg : bg) = n == 48 ? (value & 7) : value;
                        // Steps over the 5 and the index, which would otherwise be read as codes
                        // of their own: an index of 1 would turn bold on.
                        k += 2;
                    }
                }
            }
            i = end + 1;
            continue;
        }
        if (c == '\n') {
            // Opens a new row even when nothing follows, so text ending in a newline leaves an
            // empty last row, unlike in screen_from_lines.
            grid.attrs.emplace_back();
            grid.glyphs.emplace_back();
            ++i;
            continue;
        }
        // The lead byte tells the length of a UTF-8 character: E2h shifted right by 4 is Eh, so
        // three bytes are taken as one glyph.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
        grid.attrs.back().push_back(attr());
        grid.glyphs.back().push_back(captured.substr(i, length));
        i += length;
    }
    return grid;
}

// Returns once the command has ended, since pclose waits for it. Its exit status is dropped, so a
// command that fails without printing looks like one with nothing to say.
std::string run_and_read(const std::string& shell_command) {
    std::string output;
    FILE* pipe = ::popen(shell_command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, n);
    }
    ::pclose(pipe);
    return output;
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        // A quote cannot stand inside single quotes, so the string is closed, an escaped quote
        // added and the string reopened: it's becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

TmuxSession::TmuxSession(const std::string& shell_command, const std::string& working_dir, int cols,
                         int rows) {
    int id = session_counter++;
    socket_ = "qvtest-" + std::to_string(::getpid()) + "-" + std::to_string(id);
    config_ = "/tmp/" + socket_ + ".conf";
    {
        // The enclosing block closes the stream, so the settings are on disk before tmux starts
        // and reads them.
        std::ofstream conf(config_);
        conf << "set -g remain-on-exit on\n"
                "set -g status off\n"
                "set -g default-terminal tmux-256color\n"
                "set -sg escape-time 0\n";
    }
    status_file_ = "/tmp/" + socket_ + ".status";
    // A file left under the same name by an earlier process with this id could otherwise pass for
    // this program's status.
    std::remove(status_file_.c_str());
    // The shell writes the status after the program ends and before it exits itself, so a dead
    // pane means the file is complete. The text is quoted here for sh -c and once more below for
    // the shell that popen runs.
    std::string command = "sh -c " + shell_quote("env TERM=tmux-256color " + shell_command +
                                                 "; echo $? > " + status_file_);
    tmux("new-session -d -s main -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
         " -c " + shell_quote(working_dir) + " " + shell_quote(command));
}

TmuxSession::~TmuxSession() {
    tmux("kill-server");
    std::remove(config_.c_str());
    std::remove(status_file_.c_str());
}

// Error output is discarded, so a failed call yields an empty string; the callers turn that into
// values such as false or -1.
std::string TmuxSession::tmux(const std::string& arguments) const {
    return run_and_read("tmux -L " + socket_ + " -f " + config_ + " " + arguments + " 2>/dev/null");
}

void TmuxSession::send_keys(const std::vector<std::string>& keys) {
    std::string args;
    for (const std::string& key : keys) {
        args += " " + shell_quote(key);
    }
    tmux("send-keys -t main" + args);
}

void TmuxSession::resize(int cols, int rows) {
    tmux("resize-window -t main -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

// With -l tmux types the characters as they are; without it, as in send_keys, a word such as Enter
// would be pressed as a key.
void TmuxSession::send_text(const std::string& text) {
    tmux("send-keys -t main -l " + shell_quote(text));
}

void TmuxSession::send_escape() {
    send_keys({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

namespace {

// A final newline adds no row, but blank lines between others are kept, so row numbers match the
// screen. Empty text gives no rows.
Screen screen_from_lines(const std::string& text) {
    Screen screen;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        screen.rows.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return screen;
}

}  // namespace

Screen TmuxSession::capture() const {
    return screen_from_lines(tmux("capture-pane -p -N -t main"));
}

Screen TmuxSession::transcript() const {
    return screen_from_lines(tmux("capture-pane -p -N -S - -t main"));
}

std::string TmuxSession::capture_with_attributes() const {
    return tmux("capture-pane -p -e -N -t main");
}

bool TmuxSession::wait_until(const std::function<bool(const Screen&)>& ready,
                             std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // The condition is tested before the clock, so it is tried at least once even with a
        // timeout of zero.
        if (ready(capture())) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::wait_for_text(const std::string& text, std::chrono::milliseconds timeout) const {
    return wait_until([&](const Screen& s) { return s.contains(text); }, timeout);
}

bool TmuxSession::running() const {
    return tmux("display-message -p -t main '#{pane_dead}'").rfind("0", 0) == 0;
}

// Also -1 while the pane is dead but no number can be read from the file. A shell's status is
// never negative, so -1 cannot be mistaken for a real one.
int TmuxSession::exit_status() const {
    // tmux does not always learn a dead pane's exit status, so the pane's own shell writes it.
    std::string dead = tmux("display-message -p -t main '#{pane_dead}'");
    if (dead.rfind("1", 0) != 0) {
        return -1;
    }
    std::ifstream in(status_file_);
    int status = -1;
    return in >> status ? status : -1;
}

int TmuxSession::wait_for_exit(std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (int status = exit_status(); status != -1) {
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// Tries at most 5 times for 3 seconds each, so a failure takes about 15 seconds. The effect should
// be one that lasts, since it is only sampled between pauses.
bool TmuxSession::press_until(const std::string& key, const std::function<bool()>& effect) {
    constexpr int attempts = 5;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (key == "Escape") {
            send_escape();
        } else {
            send_keys({key});
        }
        if (wait_until([&](const Screen&) { return effect(); }, std::chrono::seconds(3))) {
            return true;
        }
    }
    return false;
}

int TmuxSession::escape_until_exit() {
    int status = -1;
    // The effect stores the status as it tests it, so the value returned is the one that ended the
    // wait.
    press_until("Escape", [&] {
        status = exit_status();
        return status != -1;
    });
    return status;
}

int TmuxSession::pane_pid() const {
    std::string pid = tmux("display-message -p -t main '#{pane_pid}'");
    return pid.empty() ? -1 : std::stoi(pid);
}

TmuxSession::Cursor TmuxSession::cursor() const {
    std::istringstream fields(
        tmux("display-message -p -t main '#{cursor_y} #{cursor_x} #{cursor_flag}'"));
    Cursor cursor;
    int visible = 0;
    // When tmux prints nothing, row and col keep their -1 and the cursor counts as hidden.
    if (fields >> cursor.row >> cursor.col >> visible) {
        cursor.visible = visible != 0;
    }
    return cursor;
}

bool TmuxSession::alternate_screen() const {
    return tmux("display-message -p -t main '#{alternate_on}'").rfind("1", 0) == 0;
}

int find_process_below(int root, const std::string& program) {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code ec;
        fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
        // Compares the files themselves rather than their names, so a program given through a
        // symbolic link still matches. Processes whose link cannot be read are passed over.
        if (!ec && fs::equivalent(exe, program, ec)) {
            // Ours when the pane's shell is an ancestor.
            int pid = std::stoi(name);
            // Climbs from parent to parent: with root 100, a shell 101 below it and the program as
            // 102, the steps are 102, 101, 100, and 102 is returned. Reaching process 1 or a
            // vanished parent means it belongs to something else.
            for (int up = pid; up > 1;) {
                if (up == root) {
                    return pid;
                }
                std::vector<std::string> fields = process_stat_fields(up);
                if (fields.size() < 2) {
                    break;
                }
                up = std::stoi(fields[1]);
            }
        }
    }
    return -1;
}

std::vector<std::string> process_stat_fields(int pid) {
    // Read with plain calls: the process may go while its file is read.
    std::string text;
    if (FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r")) {
        char buffer[1024];
        std::size_t n = std::fread(buffer, 1, sizeof buffer, stat);
        text.assign(buffer, n);
        std::fclose(stat);
    }
    // The command name, in parentheses, may hold blanks and parentheses itself.
    std::vector<std::string> fields;
    // Searching from the end finds the parenthesis that closes the name: "42 (a) b) S 7" gives S
    // as field 0 and the parent 7 as field 1.
    std::size_t end = text.rfind(')');
    if (end != std::string::npos) {
        std::istringstream rest(text.substr(end + 1));
        for (std::string field; rest >> field;) {
            fields.push_back(field);
        }
    }
    return fields;
}

char process_state(int pid) {
    std::vector<std::string> fields = process_stat_fields(pid);
    return fields.empty() ? '\0' : fields[0][0];
}

// A state of 0 waits for the process to be gone, since process_state then returns that.
bool wait_for_process_state(int pid, char state, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (process_state(pid) != state) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace test_support
