#include "tmux_session.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace test_support {

namespace {

std::atomic<int> session_counter{0};

}  // namespace

bool Screen::contains(const std::string& text) const {
    for (const std::string& r : rows) {
        if (r.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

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
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

TmuxSession::TmuxSession(const std::string& shell_command, const std::string& working_dir,
                         int cols, int rows) {
    int id = session_counter++;
    socket_ = "qvtest-" + std::to_string(::getpid()) + "-" + std::to_string(id);
    config_ = "/tmp/" + socket_ + ".conf";
    {
        std::ofstream conf(config_);
        conf << "set -g remain-on-exit on\n"
                "set -g status off\n"
                "set -g default-terminal tmux-256color\n"
                "set -sg escape-time 0\n"
                "set -g history-limit 0\n";
    }
    std::string command = "env TERM=tmux-256color " + shell_command;
    tmux("new-session -d -s main -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
         " -c " + shell_quote(working_dir) + " " + shell_quote(command));
}

TmuxSession::~TmuxSession() {
    tmux("kill-server");
    std::remove(config_.c_str());
}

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

void TmuxSession::send_text(const std::string& text) {
    tmux("send-keys -t main -l " + shell_quote(text));
}

void TmuxSession::send_escape() {
    send_keys({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
}

Screen TmuxSession::capture() const {
    Screen screen;
    std::string text = tmux("capture-pane -p -N -t main");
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

std::string TmuxSession::capture_with_attributes() const {
    return tmux("capture-pane -p -e -N -t main");
}

bool TmuxSession::wait_until(const std::function<bool(const Screen&)>& ready,
                             std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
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

int TmuxSession::wait_for_exit(std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string dead = tmux("display-message -p -t main '#{pane_dead} #{pane_dead_status}'");
        if (dead.rfind("1 ", 0) == 0) {
            return std::stoi(dead.substr(2));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

int TmuxSession::pane_pid() const {
    std::string pid = tmux("display-message -p -t main '#{pane_pid}'");
    return pid.empty() ? -1 : std::stoi(pid);
}

}  // namespace test_support
