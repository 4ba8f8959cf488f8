#include "host/channel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <span>

#include "host/anonymous_file.h"
#include "host/files.h"

namespace host {

namespace {

// File channels send their bytes once this much is waiting, so memory stays bounded.
constexpr std::size_t file_write_through_bytes = 64 * 1024;

std::string errno_text(int error) {
    return std::strerror(error);
}

// Writes `pending` and removes from it what was written, so that after a failure (a disk
// that filled up halfway) a retry sends only the rest. Returns errno on failure, 0 on
// success.
int write_pending(int fd, std::string& pending) {
    std::size_t written = 0;
    int error = 0;
    while (written < pending.size()) {
        ssize_t n = ::write(fd, pending.data() + written, pending.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            error = errno;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    pending.erase(0, written);
    return error;
}

std::string first_line(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return line;
}

// Writes what the non-blocking pipe `fd` takes of `bytes`, from `sent` on, and counts it
// in `sent`. Returns errno on a write failure, 0 otherwise (also when the pipe is full).
int feed_pipe(int fd, std::string_view bytes, std::size_t& sent) {
    while (sent < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (n >= 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN ? 0 : errno;
    }
    return 0;
}

// A descriptor that becomes readable when the process `pid` ends; not valid where the
// system has none, and then the wait looks for the end every look_interval_ms.
UniqueFd open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));  // close-on-exec
#else
    (void)pid;
    return UniqueFd();
#endif
}
constexpr int look_interval_ms = 100;

// Whether the command `pid` has ended, its status then in `status`.
bool command_ended(pid_t pid, int& status) {
    pid_t found = 0;
    while ((found = ::waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    return found == pid || found < 0;  // < 0: no such child any more
}

// Sends `bytes` to "/bin/sh -c command" on its standard input. The command's own output
// must not reach the text screen: standard output is discarded, standard error kept for
// the message when it fails. A command that ends without reading everything it was sent
// (it failed at once, or is not a printer command at all) has not printed it: that is a
// failure too, found from what is left in the pipe. The command runs in the program's
// process group, and while it runs `keyboard` (when there is one) keeps Ctrl+C and Ctrl+Z
// working, for the program and the command alike.
base::Result<void> pipe_to_command(const std::string& command, std::string_view bytes,
                                   Backend* keyboard) {
    int pipe_fds[2] = {-1, -1};
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return base::Error{"printer |" + command + ": " + errno_text(errno)};
    }
    UniqueFd read_end(pipe_fds[0]);
    UniqueFd write_end(pipe_fds[1]);
    UniqueFd errors = open_anonymous_file("printer-errors");
    pid_t pid = ::fork();
    if (pid < 0) {
        return base::Error{"printer |" + command + ": " + errno_text(errno)};
    }
    if (pid == 0) {
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(read_end.get(), STDIN_FILENO);
        int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null_fd >= 0) {
            ::dup2(null_fd, STDOUT_FILENO);
        }
        if (errors.valid()) {
            ::dup2(errors.get(), STDERR_FILENO);
        }
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    UniqueFd ended_fd = open_pidfd(pid);
    // The read end stays open here, so that what the command leaves unread can be counted
    // after it ends (and a write never raises SIGPIPE).
    ::fcntl(write_end.get(), F_SETFL, ::fcntl(write_end.get(), F_GETFL) | O_NONBLOCK);
    std::size_t sent = 0;
    int write_error = 0;
    int status = 0;
    for (;;) {
        if (write_end.valid()) {
            write_error = feed_pipe(write_end.get(), bytes, sent);
            if (write_error != 0 || sent == bytes.size()) {
                write_end.reset();  // the command reads the end of its input
            }
        }
        if (command_ended(pid, status)) {
            break;
        }
        // Until the command ends, or the pipe it does not read fast enough takes more.
        WatchedFd watched[2];
        std::size_t count = 0;
        if (ended_fd.valid()) {
            watched[count++] = WatchedFd{ended_fd.get(), false, false};
        }
        if (write_end.valid()) {
            watched[count++] = WatchedFd{write_end.get(), true, false};
        }
        const int timeout_ms = ended_fd.valid() ? -1 : look_interval_ms;
        if (keyboard != nullptr) {
            keyboard->wait_for(std::span(watched, count), timeout_ms);
        } else {
            wait_without_keyboard(std::span(watched, count), timeout_ms);
        }
    }
    write_end.reset();
    int left_in_pipe = 0;
    if (::ioctl(read_end.get(), FIONREAD, &left_in_pipe) != 0) {
        left_in_pipe = 0;
    }
    read_end.reset();
    std::size_t unread = bytes.size() - sent + static_cast<std::size_t>(left_in_pipe);

    std::string stderr_text;
    if (errors.valid()) {
        char buffer[512];
        ssize_t n = ::pread(errors.get(), buffer, sizeof buffer, 0);
        stderr_text.assign(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
        errors.reset();
    }
    std::string detail = first_line(stderr_text);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && write_error == 0 && unread == 0) {
        return {};
    }
    std::string message = "printer |" + command + ": ";
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        message += "the command ended with status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        message += "the command was ended by signal " + std::to_string(WTERMSIG(status));
    } else if (write_error != 0) {
        message += errno_text(write_error);
    } else {
        message += "the command ended without reading all its input";
    }
    if (!detail.empty()) {
        message += " (" + detail + ")";
    }
    return base::Error{message};
}

}  // namespace

base::Result<TextChannel> TextChannel::open_file(std::string_view dos_name, bool truncate) {
    std::filesystem::path path = dos_path(dos_name);
    int flags = O_WRONLY | O_CLOEXEC | (truncate ? (O_CREAT | O_TRUNC) : O_APPEND);
    UniqueFd fd(::open(path.c_str(), flags, 0666));
    if (!fd.valid()) {
        return base::Error{path.string() + ": " + errno_text(errno)};
    }
    TextChannel channel(Kind::file, path.string());
    channel.fd_ = std::move(fd);
    return channel;
}

TextChannel TextChannel::open_printer(std::string destination) {
    return TextChannel(Kind::printer, std::move(destination));
}

void TextChannel::write(std::string_view bytes) {
    for (char c : bytes) {
        if (c == '\n') {
            pending_ += '\r';
        }
        pending_ += c;
    }
    if (kind_ == Kind::file && pending_.size() >= file_write_through_bytes) {
        // What fails here stays pending and is reported by the next flush.
        write_pending(fd_.get(), pending_);
    }
}

base::Result<void> TextChannel::flush(Backend* keyboard) {
    if (pending_.empty()) {
        return {};
    }
    if (kind_ == Kind::file) {
        if (int error = write_pending(fd_.get(), pending_); error != 0) {
            return base::Error{name_ + ": " + errno_text(error)};
        }
        return {};
    }
    if (!name_.empty() && name_.front() == '|') {
        if (auto piped = pipe_to_command(name_.substr(1), pending_, keyboard); !piped) {
            return piped;
        }
        pending_.clear();
        return {};
    }
    UniqueFd fd(::open(name_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (!fd.valid()) {
        return base::Error{"printer " + name_ + ": " + errno_text(errno)};
    }
    int error = write_pending(fd.get(), pending_);
    int close_error = fd.close();
    if (error == 0) {
        error = close_error;
    }
    if (error != 0) {
        return base::Error{"printer " + name_ + ": " + errno_text(error)};
    }
    return {};
}

base::Result<void> TextChannel::close() {
    if (auto flushed = flush(); !flushed) {
        return flushed;
    }
    if (int close_error = fd_.close(); close_error != 0) {
        return base::Error{name_ + ": " + errno_text(close_error)};
    }
    return {};
}

}  // namespace host
