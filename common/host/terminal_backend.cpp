#include "host/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <span>
#include <string_view>

#include "host/ansi_writer.h"
#include "host/key_decoder.h"
#include "host/terminal_profile.h"
#include "host/terminal_signals.h"
#include "host/unique_fd.h"

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// At most about 60 screen updates a second.
constexpr auto min_flush_interval = std::chrono::microseconds(16667);
constexpr int default_esc_delay_ms = 25;

// ---- set-up helpers -------------------------------------------------------------------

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

// The shell gives a continued job the foreground before it continues it (fg) or not at all
// (bg, or a SIGCONT from elsewhere), and fg sends no second SIGCONT to a job that already
// runs. So a program continued in the background asks for the terminal at once: the kernel
// answers a background process that changes the terminal's modes by stopping it with
// SIGTTOU, the shell reports it stopped, and its fg continues it in the foreground, where
// the same call then succeeds. Nothing polls in the meantime: the process is stopped.
// `modes` are what the call sets once it succeeds. False when the program can never be
// in the foreground (an orphaned process group, or a terminal that is not ours any more).
bool wait_for_foreground(int tty_fd, const termios& modes) {
    struct sigaction stop_action {};
    stop_action.sa_handler = SIG_DFL;
    sigemptyset(&stop_action.sa_mask);
    struct sigaction old_action {};
    ::sigaction(SIGTTOU, &stop_action, &old_action);  // even where SIGTTOU was ignored
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigset_t old_mask;
    ::sigprocmask(SIG_UNBLOCK, &ttou, &old_mask);
    bool foreground = false;
    for (;;) {
        pid_t owner = ::tcgetpgrp(tty_fd);
        if (owner == ::getpgrp()) {
            foreground = true;
            break;
        }
        if (owner < 0) {
            break;  // no longer our controlling terminal
        }
        if (::tcsetattr(tty_fd, TCSANOW, &modes) != 0 && errno == EINTR) {
            continue;
        }
        if (::tcgetpgrp(tty_fd) != ::getpgrp()) {
            // Neither stopped nor given the foreground: an orphaned process group, which no
            // shell can bring back.
            break;
        }
    }
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    ::sigaction(SIGTTOU, &old_action, nullptr);
    return foreground;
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

    base::Result<void> open();
    void shut_down();

    void flush(const VideoMemory& video, bool force) override;
    bool key_waiting() override;
    BiosKey read_key() override;
    void beep() override;
    void release_terminal() override;
    void reclaim_terminal(const VideoMemory& video) override;
    void wait_for(std::span<WatchedFd> watched, int timeout_ms) override;
    bool monochrome() const override { return monochrome_; }

  private:
    bool handle_events();
    // After a stop: waits until the program is in the foreground, takes the terminal and
    // draws everything again. False when it can never be in the foreground again.
    bool regain_terminal();
    // Ctrl+C and Ctrl+Z as the terminal itself treats them outside raw mode.
    void act_on_job_key(const BiosKey& key);
    void read_input();
    void decode_input();
    bool take_input();
    // Blocks until the terminal sends something, a signal handler reports, `timeout_ms`
    // passes (-1: no limit) or one of `watched` is ready; true for the last.
    bool wait_for_input(std::span<WatchedFd> watched, int timeout_ms);
    // How long the next wait may block: until the Esc delay decides a sequence begun, else
    // -1, no limit.
    int input_timeout_ms() const;
    void update_size();
    void repaint();
    void write_frame();
    void show_size_notice();
    // Gives the terminal back and ends the process as the default action of `sig` does.
    [[noreturn]] void end_by_signal(int sig);
    // The terminal has gone away: end as a hang-up would.
    [[noreturn]] void hang_up() { end_by_signal(SIGHUP); }
    void send(std::string_view bytes);

    UniqueFd tty_;
    UniqueFd wake_read_;
    UniqueFd wake_write_;
    HeldBackStderr held_stderr_;
    bool open_ = false;
    bool monochrome_ = false;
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

base::Result<void> TerminalBackend::open() {
    if (live_backend != nullptr) {
        return base::Error{"the terminal is already in use by this program"};
    }
    UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.valid()) {
        return base::Error{std::string("not on a terminal: /dev/tty cannot be opened (") +
                           std::strerror(errno) +
                           "); start the program from a terminal window or a text console"};
    }
    termios current{};
    if (!::isatty(tty.get()) || ::tcgetattr(tty.get(), &current) != 0) {
        return base::Error{
            "not on a terminal: /dev/tty is no terminal; start the program from a terminal "
            "window or a text console"};
    }
    // Started in the background: stopped here until fg. The modes to keep are those the
    // shell leaves for its foreground job.
    if (!wait_for_foreground(tty.get(), current) ||
        ::tcgetattr(tty.get(), &terminal_state.saved) != 0) {
        return base::Error{
            "not in the foreground of its terminal, and no shell can bring it there; start "
            "the program from an interactive shell"};
    }
    auto profile = profile_terminal();
    if (!profile) {
        return profile.error();
    }
    key_config_ = profile->keys;
    monochrome_ = profile->caps.colours == ColourMode::monochrome;
    writer_ = AnsiWriter(profile->caps);
    esc_delay_ = std::chrono::milliseconds(esc_delay_ms());
    // What goes out on the way in and on every way out.
    if (!set_terminal_sequences(profile->enter, profile->restore)) {
        return base::Error{"the terminal's set-up strings (terminfo smcup, rmcup) are too long"};
    }

    int pipe_fds[2] = {-1, -1};
    if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return base::Error{std::string("cannot set up the terminal: ") + std::strerror(errno)};
    }
    wake_read_.reset(pipe_fds[0]);
    wake_write_.reset(pipe_fds[1]);
    tty_ = std::move(tty);

    terminal_state.raw = raw_mode(terminal_state.saved);
    terminal_state.tty_fd = tty_.get();
    terminal_state.wake_fd = wake_write_.get();
    terminal_state.released = 0;
    terminal_state.suspended = 0;
    terminal_state.continued = 0;
    terminal_state.resized = 0;

    // Standard error is held back while the screen is up, when it would write onto it.
    held_stderr_.start();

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
    terminal_state.taken = 1;
    take_terminal();
    open_ = true;
    update_size();
    if (too_small_) {
        show_size_notice();
    }
    return {};
}

void TerminalBackend::shut_down() {
    if (!open_) {
        return;
    }
    open_ = false;
    std::fflush(stderr);
    restore_for_exit();
    uninstall_signal_handlers();
    held_stderr_.stop();
    terminal_state.tty_fd = -1;
    terminal_state.wake_fd = -1;
    tty_.reset();
    wake_read_.reset();
    wake_write_.reset();
    live_backend = nullptr;
}

void TerminalBackend::update_size() {
    winsize size{};
    if (::ioctl(tty_.get(), TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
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
    if (terminal_state.continued) {
        if (!regain_terminal()) {
            hang_up();
        }
        must_repaint = true;
    }
    if (terminal_state.resized) {
        terminal_state.resized = 0;
        must_repaint = true;
    }
    if (must_repaint) {
        repaint();
    }
    return must_repaint;
}

bool TerminalBackend::regain_terminal() {
    if (!terminal_state.taken || terminal_state.released) {
        terminal_state.continued = 0;
        return true;
    }
    // Not ours until we have it again: nothing is drawn, and a signal that ends the program
    // meanwhile leaves the terminal to the shell.
    terminal_state.suspended = 1;
    if (!wait_for_foreground(tty_.get(), terminal_state.raw)) {
        return false;
    }
    // A stop between taking the terminal and saying so would leave it in raw mode.
    sigset_t job_stops;
    sigemptyset(&job_stops);
    sigaddset(&job_stops, SIGTSTP);
    sigaddset(&job_stops, SIGCONT);
    sigset_t old_mask;
    ::sigprocmask(SIG_BLOCK, &job_stops, &old_mask);
    take_terminal();  // a shell may have changed the modes while we were stopped
    terminal_state.suspended = 0;
    terminal_state.continued = 0;
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    return true;
}

void TerminalBackend::repaint() {
    if (!terminal_state.taken || terminal_state.released || terminal_state.suspended) {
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
    if (!have_latest_ || !terminal_state.taken || terminal_state.released ||
        terminal_state.suspended) {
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
    end_by_default_action(sig);
}

void TerminalBackend::read_input() {
    char buffer[4096];
    for (;;) {
        pollfd p{tty_.get(), POLLIN, 0};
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
        ssize_t n = ::read(tty_.get(), buffer, sizeof buffer);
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
        input_.erase(0, step.consumed);
        if (step.status != DecodeStatus::key) {
            continue;
        }
        if (step.key == key_ctrl_c || step.key == key_ctrl_z) {
            act_on_job_key(step.key);
            continue;
        }
        keys_.push_back(step.key);
    }
}

// In raw mode the terminal sends Ctrl+C and Ctrl+Z as bytes; they get their Unix meaning
// here, so the programs never see them. As the terminal does, the key sends SIGINT or
// SIGTSTP to the foreground process group, ours: our handlers restore the terminal and end
// the program (exit status 130), or give it back and stop. What was typed before the key
// is thrown away, as the terminal throws it away. Where the signal was ignored when the
// program started, the key does nothing.
void TerminalBackend::act_on_job_key(const BiosKey& key) {
    const int sig = key == key_ctrl_c ? SIGINT : SIGTSTP;
    if (!signal_handled(sig)) {
        return;
    }
    keys_.clear();
    input_.clear();
    ::kill(0, sig);  // delivered before kill returns; a stop returns once continued
    handle_events();
}

// Acts on signals, reads and decodes what the terminal sent. True when a key is ready.
bool TerminalBackend::take_input() {
    handle_events();
    read_input();
    decode_input();
    if (too_small_) {
        keys_.clear();  // they would act on a screen nobody sees; Ctrl+C still ends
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
        wait_for_input({}, input_timeout_ms());
    }
}

// The same watch of the keyboard as read_key's, while the program waits for something
// else: Ctrl+C and Ctrl+Z act at once (decode_input), the other keys are kept.
void TerminalBackend::wait_for(std::span<WatchedFd> watched, int timeout_ms) {
    if (!open_) {
        wait_without_keyboard(watched, timeout_ms);
        return;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        take_input();
        if (frame_pending_) {
            write_frame();
        }
        int wait_ms = input_timeout_ms();
        if (timeout_ms >= 0) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            int left_ms = static_cast<int>(std::max<std::int64_t>(left.count(), 0));
            wait_ms = wait_ms < 0 ? left_ms : std::min(wait_ms, left_ms);
        }
        if (wait_for_input(watched, wait_ms) || (timeout_ms >= 0 && Clock::now() >= deadline)) {
            return;
        }
    }
}

int TerminalBackend::input_timeout_ms() const {
    if (input_.empty()) {
        return -1;
    }
    // Part of a sequence, or a lone Esc: decide when the Esc delay has passed.
    auto waited = Clock::now() - last_input_;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(esc_delay_ - waited);
    return static_cast<int>(std::max<std::int64_t>(left.count(), 0));
}

bool TerminalBackend::wait_for_input(std::span<WatchedFd> watched, int timeout_ms) {
    constexpr std::size_t own = 2;  // the terminal and the signal handlers' self-pipe
    pollfd fds[own + watched_fds_max] = {{tty_.get(), POLLIN, 0}, {wake_read_.get(), POLLIN, 0}};
    const std::size_t count = std::min(watched.size(), watched_fds_max);
    for (std::size_t i = 0; i < count; ++i) {
        fds[own + i] =
            pollfd{watched[i].fd, static_cast<short>(watched[i].for_writing ? POLLOUT : POLLIN), 0};
    }
    int ready = ::poll(fds, own + count, timeout_ms);
    if (ready < 0) {
        return false;  // interrupted by a signal; its flags are handled by the caller
    }
    if ((fds[1].revents & POLLIN) != 0) {
        char drain[64];
        while (::read(wake_read_.get(), drain, sizeof drain) > 0) {
        }
    }
    if ((fds[0].revents & POLLIN) == 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        hang_up();
    }
    bool any = false;
    for (std::size_t i = 0; i < count; ++i) {
        watched[i].ready = fds[own + i].revents != 0;
        any = any || watched[i].ready;
    }
    return any;
}

// Writes to the terminal while it is ours. A stop (SIGTSTP) waits until the bytes are out:
// its handler gives the terminal back, and doing that halfway would put the restore after
// half an escape sequence, and the rest of the update on the shell's screen once the
// program is continued.
void TerminalBackend::send(std::string_view bytes) {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigset_t old_mask;
    ::sigprocmask(SIG_BLOCK, &stop, &old_mask);
    while (!bytes.empty() && !terminal_state.suspended && !terminal_state.released) {
        ssize_t n = ::write(tty_.get(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EAGAIN) {
                pollfd p{tty_.get(), POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
}

void TerminalBackend::beep() {
    if (open_) {
        send("\a");
    }
}

void TerminalBackend::release_terminal() {
    if (!open_ || terminal_state.released) {
        return;
    }
    if (terminal_state.taken && !terminal_state.suspended) {
        put_terminal_back(false);  // keys typed ahead are for the child
    }
    terminal_state.released = 1;
    held_stderr_.to_terminal();  // the child writes onto the terminal
}

void TerminalBackend::reclaim_terminal(const VideoMemory& video) {
    if (!open_) {
        return;
    }
    if (terminal_state.released) {
        held_stderr_.to_capture();
        terminal_state.released = 0;
        if (!regain_terminal()) {  // the child may have left us stopped in the background
            hang_up();
        }
    }
    latest_ = video;
    have_latest_ = true;
    frame_pending_ = true;
    repaint();
}

}  // namespace

base::Result<std::unique_ptr<Backend>> open_terminal_backend() {
    auto backend = std::make_unique<TerminalBackend>();
    if (auto opened = backend->open(); !opened) {
        return opened.error();
    }
    return std::unique_ptr<Backend>(std::move(backend));
}

}  // namespace host
