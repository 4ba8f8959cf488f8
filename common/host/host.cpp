#include "host/host.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "host/anonymous_file.h"
#include "host/cp437.h"
#include "host/file_lookup.h"
#include "host/files.h"

namespace host {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t capture_status_address = 0x0046B;
constexpr std::uint32_t rom_base_address = 0xF0000;

bool is_executable_file(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// The program a DOS command name stands for: the program's own directory first, then
// PATH, without regard to letter case.
std::optional<fs::path> find_command(const std::string& name) {
    std::vector<fs::path> dirs{program_directory()};
    if (const char* path = std::getenv("PATH"); path != nullptr) {
        std::string_view rest = path;
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            dirs.emplace_back(dir.empty() ? "." : std::string(dir));
            if (colon == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(colon + 1);
        }
    }
    for (const fs::path& dir : dirs) {
        if (auto found = find_in_directory(dir, name); found && is_executable_file(*found)) {
            return found;
        }
    }
    return std::nullopt;
}

// The last line that is not blank in the last bytes of the child's output.
std::string last_line_of(int fd) {
    constexpr off_t tail_bytes = 4096;
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size == 0) {
        return {};
    }
    off_t start = info.st_size > tail_bytes ? info.st_size - tail_bytes : 0;
    std::string tail(static_cast<std::size_t>(info.st_size - start), '\0');
    ssize_t n = ::pread(fd, tail.data(), tail.size(), start);
    tail.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    std::string_view text = tail;
    std::size_t end = text.find_last_not_of(" \t\r\n");
    if (end == std::string_view::npos) {
        return {};
    }
    text = text.substr(0, end + 1);
    std::size_t line_start = text.find_last_of("\r\n");
    return std::string(text.substr(line_start == std::string_view::npos ? 0 : line_start + 1));
}

}  // namespace

Host::Host(std::unique_ptr<Backend> backend, HostSettings settings)
    : backend_(std::move(backend)), settings_(std::move(settings)) {}

bool Host::key_waiting() {
    backend_->flush(video_, false);
    return backend_->key_waiting();
}

BiosKey Host::read_key() {
    // A key already typed is taken without a forced repaint, so held keys keep up; the
    // back end repaints before it blocks.
    backend_->flush(video_, false);
    return backend_->read_key();
}

base::Result<void> Host::open_rom() {
    auto rom = open_rom_window({settings_.rom_image, settings_.rom_odd_image});
    if (!rom) {
        return rom.error();
    }
    rom_ = std::move(rom).value();
    return {};
}

std::uint8_t Host::read_memory(std::uint16_t segment, std::uint16_t offset) const {
    std::uint32_t address = ((static_cast<std::uint32_t>(segment) << 4) + offset) & 0xFFFFF;
    if (address >= rom_base_address) {
        return rom_ ? rom_->at(static_cast<std::uint16_t>(address - rom_base_address)) : 0xFF;
    }
    if (address == capture_status_address) {
        return capture_status_;
    }
    return 0;
}

int Host::run_command(const std::string& command_line) {
    std::string command = command_line;
    std::size_t name_end = command.find_first_of(" \t");
    std::string name = command.substr(0, name_end);
    if (!name.empty() && name.find('/') == std::string::npos) {
        if (auto program = find_command(name)) {
            command = shell_quote(program->string()) +
                      (name_end == std::string::npos ? "" : command.substr(name_end));
        }
    }
    // The child reads the ROM this program reads: the image, or both halves of the pair,
    // by absolute names, and never a pair half left in the environment from elsewhere.
    std::string rom_for_child;
    std::string odd_rom_for_child;
    if (rom_ && rom_->from_image) {
        std::error_code ec;
        rom_for_child = fs::absolute(rom_->source, ec).string();
        if (!rom_->odd_source.empty()) {
            odd_rom_for_child = fs::absolute(rom_->odd_source, ec).string();
        }
    }

    backend_->release_terminal();
    // As system() does: the child gets the keyboard's signals, we wait for it.
    struct sigaction ignore {};
    struct sigaction old_int {};
    struct sigaction old_quit {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGINT, &ignore, &old_int);
    ::sigaction(SIGQUIT, &ignore, &old_quit);

    // The child's output goes to an anonymous file: nothing to remove afterwards, and the
    // child is never stopped by a full pipe.
    UniqueFd output = open_anonymous_file("command-output");
    int status = -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        int sink = output.valid() ? output.get() : ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (sink >= 0) {
            ::dup2(sink, STDOUT_FILENO);  // dup2 clears close-on-exec on the copies
            ::dup2(sink, STDERR_FILENO);
        }
        ::sigaction(SIGINT, &old_int, nullptr);
        ::sigaction(SIGQUIT, &old_quit, nullptr);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGQUIT, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        if (!rom_for_child.empty()) {
            ::setenv("QUARVEL_ROM", rom_for_child.c_str(), 1);
            if (odd_rom_for_child.empty()) {
                ::unsetenv("QUARVEL_ROM_ODD");
            } else {
                ::setenv("QUARVEL_ROM_ODD", odd_rom_for_child.c_str(), 1);
            }
        }
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (pid > 0) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGQUIT, &old_quit, nullptr);
    backend_->reclaim_terminal(video_);

    int exit_code = 255;
    if (pid > 0 && WIFEXITED(status)) {
        exit_code = WEXITSTATUS(status);
    }
    capture_status_ = static_cast<std::uint8_t>(exit_code);  // 0-255; 0 for success
    command_message_ = cp437_from_utf8(last_line_of(output.get()));
    return exit_code;
}

}  // namespace host
