#include "host/terminal_backend.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string_view>

#include "host/ansi_writer.h"
#include "host/key_decoder.h"
#include "host/terminal_terminfo.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// At most about 60 screen updates a second.
constexpr auto min_flush_interval = std::chrono::microseconds(16667);
constexpr int default_esc_delay_ms = 25;

// ---- what the signal handlers need, prepared in advance ----------------------------------
// Signal handlers may only use async-signal-safe calls, so everything they send is built
// beforehand into fixed buffers, and the flags are sig_atomic_t.

constexpr std::size_t sequence_capacity = 1024;

struct SignalShared {
    int tty_fd = -1;
    termios saved{};  // the terminal as we found it
    termios raw{};    // the terminal as we use it
    char restore[sequence_capacity] = {};
    std::size_t restore_length = 0;
    char enter[sequence_capacity] = {};
    std::size_t enter_length = 0;
    int wake_fd = -1;                     // write end of the self-pipe
    int real_stderr = -1;                 // the original standard error while it is held back
    int stderr_capture = -1;              // the anonymous file that collects it
    volatile sig_atomic_t taken = 0;      // raw mode and alternate screen are (meant to be) up
    volatile sig_atomic_t released = 0;   // handed to a child process
    volatile sig_atomic_t suspended = 0;  // given back for a job stop
    volatile sig_atomic_t repaint = 0;    // the screen must be drawn again
    volatile sig_atomic_t resized = 0;
};

SignalShared shared;

// The signals whose default action ends the process, and those that report a crash.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int job_signals[] = {SIGTSTP, SIGCONT, SIGWINCH};

struct SavedAction {
    int signal = 0;
    struct sigaction action {};
    bool installed = false;
};

SavedAction
    saved_actions[std::size(ending_signals) + std::size(crash_signals) + std::size(job_signals)];

struct sigaction* previous_action(int sig) {
    for (SavedAction& saved : saved_actions) {
        if (saved.installed && saved.signal == sig) {
            return &saved.action;
        }
    }
    return nullptr;
}

// A stack for the crash handlers, so that a stack overflow can still restore the terminal.
alignas(16) char alternate_stack[64 * 1024];

void write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void wake_main_loop() {
    if (shared.wake_fd >= 0) {
        char byte = 0;
        ssize_t ignored = ::write(shared.wake_fd, &byte, 1);
        (void)ignored;
    }
}

// Sends the restore sequence and puts the saved terminal modes back. Async-signal-safe.
void put_terminal_back(bool discard_input) {
    write_all(shared.tty_fd, shared.restore, shared.restore_length);
    if (discard_input) {
        ::tcflush(shared.tty_fd, TCIFLUSH);  // typed-ahead keys must not reach the shell
    }
    ::tcsetattr(shared.tty_fd, TCSANOW, &shared.saved);
}

// Raw mode and the alternate screen again. Async-signal-safe.
void take_terminal() {
    ::tcsetattr(shared.tty_fd, TCSANOW, &shared.raw);
    write_all(shared.tty_fd, shared.enter, shared.enter_length);
}

// Standard error back to where it was, with what was held back shown on it.
// Async-signal-safe.
void give_back_stderr() {
    if (shared.real_stderr < 0) {
        return;
    }
    ::dup2(shared.real_stderr, STDERR_FILENO);
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        ssize_t n = ::pread(shared.stderr_capture, buffer, sizeof buffer, offset);
        if (n <= 0) {
            break;
        }
        write_all(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    ::ftruncate(shared.stderr_capture, 0);
    ::lseek(shared.stderr_capture, 0, SEEK_SET);
}

// The last way out: the terminal as it was, standard error shown. Async-signal-safe.
void restore_for_exit() {
    bool was_taken = shared.taken != 0;
    shared.taken = 0;
    if (was_taken && !shared.released && !shared.suspended) {
        put_terminal_back(true);
    }
    give_back_stderr();
}

// Puts back the action that was there before us (the default one where that was to
// ignore the signal). Async-signal-safe.
void restore_previous_action(int sig) {
    struct sigaction action {};
    if (struct sigaction* previous = previous_action(sig);
        previous != nullptr && previous->sa_handler != SIG_IGN) {
        action = *previous;
    } else {
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
    }
    ::sigaction(sig, &action, nullptr);
}

// Hands the signal on to the action that was there before us (normally the default one,
// which ends the process).
void raise_again(int sig) {
    restore_previous_action(sig);
    ::raise(sig);  // blocked while this handler runs; delivered when it returns
}

void on_ending_signal(int sig) {
    if (shared.released && (sig == SIGINT || sig == SIGQUIT)) {
        return;  // meant for the child in the foreground, as with system()
    }
    restore_for_exit();
    raise_again(sig);
}

void on_crash_signal(int sig, siginfo_t* info, void* /*context*/) {
    restore_for_exit();
    if (sig != SIGABRT && info != nullptr && info->si_code > 0) {
        // A fault: with the previous action back in place, the faulting instruction runs
        // again and reports itself (to the default action or a sanitizer).
        restore_previous_action(sig);
        return;
    }
    raise_again(sig);
}

void on_job_signal(int sig);

void install_handler(int sig, void (*handler)(int), int flags,
                     void (*info_handler)(int, siginfo_t*, void*) = nullptr) {
    struct sigaction action {};
    if (info_handler != nullptr) {
        action.sa_sigaction = info_handler;
        flags |= SA_SIGINFO;
    } else {
        action.sa_handler = handler;
    }
    sigemptyset(&action.sa_mask);
    // Job control signals must not interrupt one another halfway.
    for (int job_sig : job_signals) {
        sigaddset(&action.sa_mask, job_sig);
    }
    action.sa_flags = flags;
    ::sigaction(sig, &action, nullptr);
}

void on_job_signal(int sig) {
    int saved_errno = errno;
    if (sig == SIGWINCH) {
        shared.resized = 1;
        wake_main_loop();
    } else if (sig == SIGTSTP) {
        if (shared.taken && !shared.released && !shared.suspended) {
            shared.suspended = 1;
            put_terminal_back(false);
        }
        // Stop for real, with the default action, then come back here.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTSTP, &action, nullptr);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTSTP);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(SIGTSTP);
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
        install_handler(SIGTSTP, on_job_signal, SA_RESTART);
    }
    if (sig == SIGCONT || sig == SIGTSTP) {
        // Continued: take the terminal again if we are in the foreground (a shell may have
        // changed its modes while we were stopped), and draw everything again.
        if (shared.taken && !shared.released) {
            pid_t foreground = ::tcgetpgrp(shared.tty_fd);
            if (foreground == ::getpgrp()) {
                take_terminal();
                shared.suspended = 0;
            } else {
                shared.suspended = 1;  // continued in the background: leave the terminal be
            }
            shared.repaint = 1;
            wake_main_loop();
        }
    }
    errno = saved_errno;
}

void install_signal_handlers() {
    std::size_t n = 0;
    auto save = [&n](int sig) {
        SavedAction& saved = saved_actions[n++];
        saved.signal = sig;
        ::sigaction(sig, nullptr, &saved.action);
        saved.installed = true;
        return saved.action.sa_handler;
    };
    stack_t current{};
    bool have_alternate_stack = false;
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) != 0) {
        stack_t stack{};
        stack.ss_sp = alternate_stack;
        stack.ss_size = sizeof alternate_stack;
        have_alternate_stack = ::sigaltstack(&stack, nullptr) == 0;
    } else {
        have_alternate_stack = true;  // someone (a sanitizer) already set one up
    }
    for (int sig : ending_signals) {
        // A signal ignored when we started (nohup, a background job) stays ignored.
        if (save(sig) != SIG_IGN) {
            install_handler(sig, on_ending_signal, 0);
        }
    }
    for (int sig : crash_signals) {
        save(sig);
        install_handler(sig, nullptr, have_alternate_stack ? SA_ONSTACK : 0, on_crash_signal);
    }
    for (int sig : job_signals) {
        if (save(sig) != SIG_IGN) {
            install_handler(sig, on_job_signal, SA_RESTART);
        }
    }
}

void uninstall_signal_handlers() {
    for (SavedAction& saved : saved_actions) {
        if (saved.installed) {
            ::sigaction(saved.signal, &saved.action, nullptr);
            saved.installed = false;
        }
    }
}

// ---- set-up helpers -------------------------------------------------------------------

// Terminfo strings may carry padding ("$<5>") meant for tputs; we send them directly.
std::string without_padding(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            std::size_t end = text.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string capability_or(const char* name, const char* fallback) {
    std::string value = without_padding(terminfo::string_capability(name));
    return value.empty() ? std::string(fallback) : value;
}

bool copy_sequence(const std::string& text, char* buffer, std::size_t& length) {
    if (text.size() > sequence_capacity) {
        return false;
    }
    std::memcpy(buffer, text.data(), text.size());
    length = text.size();
    return true;
}

bool names_utf8(const char* text) {
    if (text == nullptr) {
        return false;
    }
    std::string lower;
    for (const char* p = text; *p != '\0'; ++p) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    }
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG) uses UTF-8. The program's own locale
// is left as it was.
bool locale_is_utf8() {
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    std::string previous = current != nullptr ? current : "C";
    bool utf8 = false;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        utf8 = names_utf8(nl_langinfo(CODESET));
    } else {
        // The locale is not installed here; its name still says what the terminal expects.
        for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
            const char* value = std::getenv(variable);
            if (value != nullptr && *value != '\0') {
                utf8 = names_utf8(value);
                break;
            }
        }
    }
    std::setlocale(LC_CTYPE, previous.c_str());
    return utf8;
}

int esc_delay_ms() {
    const char* value = std::getenv("ESCDELAY");
    if (value == nullptr || *value == '\0') {
        return default_esc_delay_ms;
    }
    char* end = nullptr;
    long ms = std::strtol(value, &end, 10);
    if (end == value || *end != '\0' || ms < 0 || ms > 10000) {
        return default_esc_delay_ms;
    }
    return static_cast<int>(ms);
}

ColourMode colour_mode(bool have_terminfo) {
    const char* colorterm = std::getenv("COLORTERM");
    if (colorterm != nullptr &&
        (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
        return ColourMode::truecolor;
    }
    if (!have_terminfo) {
        return ColourMode::ansi16;
    }
    return terminfo::number_capability("colors") >= 16 ? ColourMode::ansi16 : ColourMode::ansi8;
}

termios raw_mode(const termios& saved) {
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    // No ISIG: Ctrl+C, Ctrl+Z and Ctrl+\ arrive as keys.
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

// Whether standard error writes onto our terminal (then it would scribble over the screen).
// tcgetsid succeeds only for the controlling terminal.
bool stderr_is_terminal() {
    return ::isatty(STDERR_FILENO) && ::tcgetsid(STDERR_FILENO) == ::getsid(0);
}

int anonymous_file() {
    int fd = ::memfd_create("held-back-stderr", MFD_CLOEXEC);
    if (fd >= 0) {
        return fd;
    }
    const char* dir = std::getenv("TMPDIR");
    fd =
        ::open(dir != nullptr && *dir != '\0' ? dir : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    return fd;
}

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// ---- the back end ---------------------------------------------------------------------

class TerminalBackend;
TerminalBackend* live_backend = nullptr;
bool atexit_registered = false;

class TerminalBackend final : public Backend {
  public:
    TerminalBackend() = default;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;
    ~TerminalBackend() override { shut_down(); }

    std::optional<std::string> open();
    void shut_down();

    void flush(const VideoMemory& video, bool force) override;
    bool key_waiting() override;
    BiosKey read_key() override;
    void beep() override;
    void release_terminal() override;
    void reclaim_terminal(const VideoMemory& video) override;

  private:
    bool handle_events();
    void read_input();
    void decode_input();
    void drop_keys_while_too_small();
    bool take_input();
    void update_size();
    void repaint();
    void write_frame();
    void show_size_notice();
    // Gives the terminal back and ends the process as the default action of `sig` does.
    [[noreturn]] void end_by_signal(int sig);
    // The terminal has gone away: end as a hang-up would.
    [[noreturn]] void hang_up() { end_by_signal(SIGHUP); }
    void send(std::string_view bytes) { write_all(tty_fd_, bytes.data(), bytes.size()); }

    int tty_fd_ = -1;
    int wake_read_fd_ = -1;
    int wake_write_fd_ = -1;
    bool open_ = false;
    AnsiWriter writer_;
    KeyDecoderConfig key_config_;
    std::chrono::milliseconds esc_delay_{default_esc_delay_ms};
    std::string input_;         // bytes read but not yet decoded
    std::deque<BiosKey> keys_;  // keys decoded but not yet taken
    Clock::time_point last_input_{};
    Clock::time_point last_flush_{};
    VideoMemory latest_{};  // what the program last asked to show
    bool have_latest_ = false;
    bool frame_pending_ = false;  // latest_ is not on the screen yet
    int rows_ = screen_rows;
    int cols_ = screen_cols;
    bool too_small_ = false;
};

std::optional<std::string> TerminalBackend::open() {
    if (live_backend != nullptr) {
        return "the terminal is already in use by this program";
    }
    tty_fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty_fd_ < 0) {
        return std::string("not on a terminal: /dev/tty cannot be opened (") +
               std::strerror(errno) +
               "); start the program from a terminal window or a text console";
    }
    if (!::isatty(tty_fd_) || ::tcgetattr(tty_fd_, &shared.saved) != 0) {
        close_fd(tty_fd_);
        return "not on a terminal: /dev/tty is no terminal; start the program from a terminal "
               "window or a text console";
    }
    bool have_terminfo = terminfo::load();
    if (have_terminfo && terminfo::string_capability("cup").empty()) {
        const char* term = std::getenv("TERM");
        close_fd(tty_fd_);
        return std::string("the terminal type \"") + (term != nullptr ? term : "") +
               "\" cannot place the cursor; start the program in a full-screen terminal "
               "(and set TERM to its type)";
    }

    key_config_ = key_config_from_terminfo();
    TerminalCaps caps;
    caps.utf8 = locale_is_utf8();
    caps.colours = colour_mode(have_terminfo);
    key_config_.utf8_input = caps.utf8;
    writer_ = AnsiWriter(caps);
    esc_delay_ = std::chrono::milliseconds(esc_delay_ms());

    // What goes out on the way in and on every way out.
    std::string keypad_on =
        have_terminfo ? without_padding(terminfo::string_capability("smkx")) : std::string();
    std::string keypad_off =
        have_terminfo ? without_padding(terminfo::string_capability("rmkx")) : std::string();
    std::string enter = capability_or("smcup", "\x1b[?1049h") + keypad_on + "\x1b[?7l";
    std::string restore = capability_or("sgr0", "\x1b[0m") + "\x1b[?7h" +
                          capability_or("cnorm", "\x1b[?25h") + keypad_off +
                          capability_or("rmcup", "\x1b[?1049l");
    if (!copy_sequence(enter, shared.enter, shared.enter_length) ||
        !copy_sequence(restore, shared.restore, shared.restore_length)) {
        close_fd(tty_fd_);
        return "the terminal's set-up strings (terminfo smcup, rmcup) are too long";
    }

    int pipe_fds[2] = {-1, -1};
    if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        close_fd(tty_fd_);
        return std::string("cannot set up the terminal: ") + std::strerror(errno);
    }
    wake_read_fd_ = pipe_fds[0];
    wake_write_fd_ = pipe_fds[1];

    shared.raw = raw_mode(shared.saved);
    shared.tty_fd = tty_fd_;
    shared.wake_fd = wake_write_fd_;
    shared.released = 0;
    shared.suspended = 0;
    shared.repaint = 0;
    shared.resized = 0;

    // Standard error is held back while the screen is up, when it would write onto it.
    if (stderr_is_terminal()) {
        int capture = anonymous_file();
        int real = capture >= 0 ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1;
        if (capture >= 0 && real >= 0) {
            std::fflush(stderr);
            ::dup2(capture, STDERR_FILENO);
            shared.stderr_capture = capture;
            shared.real_stderr = real;
        } else {
            if (capture >= 0) {
                ::close(capture);
            }
        }
    }

    install_signal_handlers();
    live_backend = this;
    if (!atexit_registered) {
        atexit_registered = true;
        std::atexit([] {
            if (live_backend != nullptr) {
                live_backend->shut_down();
            }
        });
    }
    shared.taken = 1;
    take_terminal();
    open_ = true;
    update_size();
    if (too_small_) {
        show_size_notice();
    }
    return std::nullopt;
}

void TerminalBackend::shut_down() {
    if (!open_) {
        return;
    }
    open_ = false;
    std::fflush(stderr);
    restore_for_exit();
    uninstall_signal_handlers();
    close_fd(shared.real_stderr);
    close_fd(shared.stderr_capture);
    shared.tty_fd = -1;
    shared.wake_fd = -1;
    close_fd(tty_fd_);
    close_fd(wake_read_fd_);
    close_fd(wake_write_fd_);
    live_backend = nullptr;
}

void TerminalBackend::update_size() {
    winsize size{};
    if (::ioctl(tty_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        rows_ = size.ws_row;
        cols_ = size.ws_col;
    } else {
        rows_ = screen_rows;  // the size is unknown: assume it fits
        cols_ = screen_cols;
    }
    too_small_ = rows_ < screen_rows || cols_ < screen_cols;
}

// Acts on what the signal handlers reported. True when the screen was drawn again.
bool TerminalBackend::handle_events() {
    bool must_repaint = false;
    if (shared.resized) {
        shared.resized = 0;
        must_repaint = true;
    }
    if (shared.repaint) {
        shared.repaint = 0;
        must_repaint = true;
    }
    if (must_repaint) {
        repaint();
    }
    return must_repaint;
}

void TerminalBackend::repaint() {
    if (!shared.taken || shared.released || shared.suspended) {
        return;
    }
    update_size();
    writer_.invalidate();
    if (too_small_) {
        show_size_notice();
    } else {
        write_frame();
    }
}

void TerminalBackend::show_size_notice() {
    std::string text = "This program needs a terminal of at least " + std::to_string(screen_cols) +
                       " x " + std::to_string(screen_rows) + "; this one is " +
                       std::to_string(cols_) + " x " + std::to_string(rows_) +
                       ". Please enlarge it, or press Ctrl+C to quit.";
    // Word-wrapped to the terminal's width, from the top-left corner.
    std::string out = "\x1b[0m\x1b[?7l\x1b[?25l\x1b[H\x1b[2J";
    int row = 0;
    std::size_t pos = 0;
    const std::size_t width = static_cast<std::size_t>(std::max(cols_, 1));
    while (pos < text.size() && row < rows_) {
        std::size_t length = std::min(width, text.size() - pos);
        if (pos + length < text.size()) {
            std::size_t blank = text.rfind(' ', pos + length);
            if (blank != std::string::npos && blank > pos) {
                length = blank - pos;
            }
        }
        out += "\x1b[" + std::to_string(row + 1) + "H";
        out.append(text, pos, length);
        pos += length;
        while (pos < text.size() && text[pos] == ' ') {
            ++pos;
        }
        ++row;
    }
    send(out);
    writer_.invalidate();  // the screen no longer shows what the writer sent
}

void TerminalBackend::write_frame() {
    if (!have_latest_ || !shared.taken || shared.released || shared.suspended) {
        return;  // drawn in full when the terminal is ours again
    }
    frame_pending_ = false;
    last_flush_ = Clock::now();
    if (too_small_) {
        return;
    }
    std::string out = writer_.render(latest_);
    if (!out.empty()) {
        send(out);  // one write for the whole update
    }
}

void TerminalBackend::flush(const VideoMemory& video, bool force) {
    latest_ = video;
    have_latest_ = true;
    frame_pending_ = true;
    if (handle_events()) {
        return;  // the repaint drew latest_
    }
    if (!force && Clock::now() - last_flush_ < min_flush_interval) {
        return;  // caught up by the next flush, or before read_key blocks
    }
    write_frame();
}

[[noreturn]] void TerminalBackend::end_by_signal(int sig) {
    shut_down();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    ::raise(sig);
    std::_Exit(128 + sig);
}

void TerminalBackend::read_input() {
    char buffer[4096];
    for (;;) {
        pollfd p{tty_fd_, POLLIN, 0};
        int ready = ::poll(&p, 1, 0);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return;
        }
        if ((p.revents & POLLIN) == 0) {
            if ((p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
                hang_up();
            }
            return;
        }
        ssize_t n = ::read(tty_fd_, buffer, sizeof buffer);
        if (n > 0) {
            input_.append(buffer, static_cast<std::size_t>(n));
            last_input_ = Clock::now();
            if (static_cast<std::size_t>(n) < sizeof buffer) {
                return;
            }
            continue;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            return;
        }
        hang_up();  // end of file or an I/O error: the terminal is gone
    }
}

void TerminalBackend::decode_input() {
    while (!input_.empty()) {
        bool complete = Clock::now() - last_input_ >= esc_delay_;
        DecodeStep step = decode_key(input_, key_config_, complete);
        if (step.status == DecodeStatus::need_more || step.consumed == 0) {
            return;
        }
        if (step.status == DecodeStatus::key) {
            keys_.push_back(step.key);
        }
        input_.erase(0, step.consumed);
    }
}

// The notice is up: keys would act on a screen nobody sees. Ctrl+C ends the program.
void TerminalBackend::drop_keys_while_too_small() {
    for (const BiosKey& key : keys_) {
        if (key == key_ctrl_c) {
            keys_.clear();
            end_by_signal(SIGINT);
        }
    }
    keys_.clear();
}

// Acts on signals, reads and decodes what the terminal sent. True when a key is ready.
bool TerminalBackend::take_input() {
    handle_events();
    read_input();
    decode_input();
    if (too_small_) {
        drop_keys_while_too_small();
    }
    return !keys_.empty();
}

bool TerminalBackend::key_waiting() {
    return open_ && take_input();
}

BiosKey TerminalBackend::read_key() {
    if (!open_) {
        return key_escape;  // the terminal is gone: let the program wind down
    }
    for (;;) {
        if (take_input()) {
            BiosKey key = keys_.front();
            keys_.pop_front();
            return key;
        }
        if (frame_pending_) {
            write_frame();  // never wait for a key in front of a stale screen
        }
        int timeout_ms = -1;
        if (!input_.empty()) {
            // Part of a sequence, or a lone Esc: decide when the Esc delay has passed.
            auto waited = Clock::now() - last_input_;
            auto left = std::chrono::ceil<std::chrono::milliseconds>(esc_delay_ - waited);
            timeout_ms = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
        }
        pollfd fds[2] = {{tty_fd_, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}};
        int ready = ::poll(fds, 2, timeout_ms);
        if (ready < 0) {
            continue;  // interrupted by a signal; its flags are handled above
        }
        if ((fds[1].revents & POLLIN) != 0) {
            char drain[64];
            while (::read(wake_read_fd_, drain, sizeof drain) > 0) {
            }
        }
        if ((fds[0].revents & POLLIN) == 0 &&
            (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            hang_up();
        }
    }
}

void TerminalBackend::beep() {
    if (open_) {
        send("\a");
    }
}

void TerminalBackend::release_terminal() {
    if (!open_ || shared.released) {
        return;
    }
    if (shared.taken && !shared.suspended) {
        put_terminal_back(false);  // keys typed ahead are for the child
    }
    shared.released = 1;
    if (shared.real_stderr >= 0) {
        std::fflush(stderr);
        ::dup2(shared.real_stderr, STDERR_FILENO);  // the child writes onto the terminal
    }
}

void TerminalBackend::reclaim_terminal(const VideoMemory& video) {
    if (!open_) {
        return;
    }
    if (shared.released) {
        if (shared.stderr_capture >= 0) {
            std::fflush(stderr);
            ::dup2(shared.stderr_capture, STDERR_FILENO);
        }
        shared.released = 0;
        shared.suspended = 0;
        take_terminal();
    }
    latest_ = video;
    have_latest_ = true;
    frame_pending_ = true;
    repaint();
}

}  // namespace

std::variant<std::unique_ptr<Backend>, std::string> open_terminal_backend() {
    auto backend = std::make_unique<TerminalBackend>();
    if (std::optional<std::string> error = backend->open()) {
        return *error;
    }
    return std::unique_ptr<Backend>(std::move(backend));
}

}  // namespace host
