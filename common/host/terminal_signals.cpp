#include "host/terminal_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "host/anonymous_file.h"

namespace host {

TerminalSignalState terminal_state;

namespace {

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

void wake_main_loop() {
    if (terminal_state.wake_fd >= 0) {
        char byte = 0;
        ssize_t ignored = ::write(terminal_state.wake_fd, &byte, 1);
        (void)ignored;
    }
}

// Standard error back to where it was, with what was held back shown on it.
// Async-signal-safe.
void give_back_stderr() {
    if (terminal_state.real_stderr < 0) {
        return;
    }
    ::dup2(terminal_state.real_stderr, STDERR_FILENO);
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        ssize_t n = ::pread(terminal_state.stderr_capture, buffer, sizeof buffer, offset);
        if (n <= 0) {
            break;
        }
        write_all(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
        offset += n;
    }
    ::ftruncate(terminal_state.stderr_capture, 0);
    ::lseek(terminal_state.stderr_capture, 0, SEEK_SET);
}

}  // namespace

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

void put_terminal_back(bool discard_input) {
    write_all(terminal_state.tty_fd, terminal_state.restore, terminal_state.restore_length);
    if (discard_input) {
        ::tcflush(terminal_state.tty_fd, TCIFLUSH);  // typed-ahead keys must not reach the shell
    }
    ::tcsetattr(terminal_state.tty_fd, TCSANOW, &terminal_state.saved);
}

void take_terminal() {
    ::tcsetattr(terminal_state.tty_fd, TCSANOW, &terminal_state.raw);
    write_all(terminal_state.tty_fd, terminal_state.enter, terminal_state.enter_length);
}

void restore_for_exit() {
    bool was_taken = terminal_state.taken != 0;
    terminal_state.taken = 0;
    if (was_taken && !terminal_state.released && !terminal_state.suspended) {
        put_terminal_back(true);
    }
    give_back_stderr();
}

namespace {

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
    if (terminal_state.released && (sig == SIGINT || sig == SIGQUIT)) {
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

// The terminal's foreground process group is ours. Async-signal-safe.
bool in_foreground() {
    return ::tcgetpgrp(terminal_state.tty_fd) == ::getpgrp();
}

// Stops the process with the default action of SIGTSTP and returns once it is continued.
// In a process group without job control (an orphaned one) the stop is discarded and
// this returns at once. Async-signal-safe.
void stop_until_continued() {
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

// Handlers only give the terminal back and report; the main loop takes it again (it may
// have to wait until the shell gives it the foreground) and redraws.
void on_job_signal(int sig) {
    int saved_errno = errno;
    bool ours = terminal_state.taken && !terminal_state.released;
    if (sig == SIGWINCH) {
        terminal_state.resized = 1;
        wake_main_loop();
    } else if (sig == SIGTSTP) {
        if (ours && !terminal_state.suspended) {
            if (in_foreground()) {
                put_terminal_back(false);
            }
            terminal_state.suspended = 1;
        }
        stop_until_continued();
    }
    if ((sig == SIGCONT || sig == SIGTSTP) && ours) {
        terminal_state.continued = 1;
        wake_main_loop();
    }
    errno = saved_errno;
}

}  // namespace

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

bool signal_handled(int sig) {
    if (struct sigaction* previous = previous_action(sig); previous != nullptr) {
        return previous->sa_handler != SIG_IGN;
    }
    return false;
}

void uninstall_signal_handlers() {
    for (SavedAction& saved : saved_actions) {
        if (saved.installed) {
            ::sigaction(saved.signal, &saved.action, nullptr);
            saved.installed = false;
        }
    }
}

bool set_terminal_sequences(std::string_view enter, std::string_view restore) {
    if (enter.size() > terminal_sequence_capacity || restore.size() > terminal_sequence_capacity) {
        return false;
    }
    std::memcpy(terminal_state.enter, enter.data(), enter.size());
    terminal_state.enter_length = enter.size();
    std::memcpy(terminal_state.restore, restore.data(), restore.size());
    terminal_state.restore_length = restore.size();
    return true;
}

[[noreturn]] void end_by_default_action(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    ::raise(sig);
    std::_Exit(128 + sig);
}

// ---- standard error held back -----------------------------------------------------------

namespace {

// Whether standard error writes onto our terminal (then it would scribble over the screen).
// tcgetsid succeeds only for the controlling terminal.
bool stderr_is_terminal() {
    return ::isatty(STDERR_FILENO) && ::tcgetsid(STDERR_FILENO) == ::getsid(0);
}

}  // namespace

void HeldBackStderr::start() {
    if (!stderr_is_terminal()) {
        return;
    }
    UniqueFd capture = open_anonymous_file("held-back-stderr");
    UniqueFd real(capture.valid() ? ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3) : -1);
    if (!capture.valid() || !real.valid()) {
        return;
    }
    std::fflush(stderr);
    ::dup2(capture.get(), STDERR_FILENO);
    capture_ = std::move(capture);
    real_ = std::move(real);
    terminal_state.stderr_capture = capture_.get();
    terminal_state.real_stderr = real_.get();
}

void HeldBackStderr::to_terminal() {
    if (real_.valid()) {
        std::fflush(stderr);
        ::dup2(real_.get(), STDERR_FILENO);
    }
}

void HeldBackStderr::to_capture() {
    if (capture_.valid()) {
        std::fflush(stderr);
        ::dup2(capture_.get(), STDERR_FILENO);
    }
}

void HeldBackStderr::stop() {
    terminal_state.real_stderr = -1;
    terminal_state.stderr_capture = -1;
    real_.reset();
    capture_.reset();
}

}  // namespace host
