// TALVOR in a real terminal at 80x25: the progress number changes in place while the
// database is being read, and the run ends with its closing lines and the shell's prompt
// below them. The database is a named pipe that the test fills line by line, so the test
// sees the run while it is under way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/tmux_session.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::shell_quote;
using test_support::TmuxSession;

// An empty working directory for one run.
struct TalvorDir : test_support::WorkDir {
    TalvorDir() : WorkDir("talvor-e2e") {}
};

// The writing end of the pipe, opened once TALVOR has opened the reading end (there is no
// reader before that, and opening without one fails with ENXIO). -1 if it never does.
int open_writer(const fs::path& fifo) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            int flags = ::fcntl(fd, F_GETFL);
            ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// Closes a descriptor when the test ends early too.
struct Descriptor {
    int fd = -1;
    ~Descriptor() { close_now(); }
    void close_now() {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
};

bool write_all(int fd, const std::string& bytes) {
    return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::string record_line(int n) {
    return "known_bios(\"Machine " + std::to_string(n) +
           "\",\"BIOS\",\"IBM\",\"1981\",\"SIG\",\"FFFF5\",\"04/24/81\",\"FFFFE\",\"FF\","
           "\"FE000\",\"5700051\",\"E000E\",\"COMPAT\",\"FE008\",\"(C) IBM\",\"FE100\",\"rev 1\","
           "\"FE000\",\"1234\")\r\n";
}

const char* const banner_row_1 = "QUARVEL.DBA ==> QUARVELS.TXT Translation utility.";
const std::string label = "Processing BIOS Signature Number:  ";

bool row_is(const test_support::Screen& screen, int row, const std::string& text) {
    std::string shown = screen.row(row);
    while (!shown.empty() && shown.back() == ' ') {
        shown.pop_back();
    }
    return shown == text;
}

TEST(TalvorTerminal, ProgressNumberChangesInPlaceAndTheRunEndsWithItsLines) {
    std::signal(SIGPIPE, SIG_IGN);  // a run that ended early fails the writes, not the test
    TalvorDir dir;
    fs::path fifo = dir.path() / "QUARVEL.DBA";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TmuxSession session(shell_quote(TALVOR_BIN), dir.path().string());
    Descriptor writer{open_writer(fifo)};
    ASSERT_GE(writer.fd, 0) << "TALVOR did not open its database";

    // Each line is sent after a pause longer than the interval between two changes of the
    // number, so each one is shown: on row 4 (screen row 3), over the one before.
    for (int n = 1; n <= 4; ++n) {
        ASSERT_TRUE(write_all(writer.fd, record_line(n)));
        ASSERT_TRUE(session.wait_until([&](const test_support::Screen& s) {
            return row_is(s, 3, label + std::to_string(n));
        })) << "line "
            << n << ": row 4 shows '" << session.capture().row(3) << "'";
        test_support::Screen screen = session.capture();
        EXPECT_TRUE(row_is(screen, 0, banner_row_1));
        EXPECT_TRUE(row_is(screen, 2, ""));
        EXPECT_TRUE(row_is(screen, 4, "")) << screen.row(4);
        EXPECT_TRUE(session.running());
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(write_all(writer.fd, "bios_count(4)\r\n"));
    writer.close_now();  // the end of the database

    EXPECT_EQ(session.wait_for_exit(), 0);
    // The closing lines on the cleared screen, read from the whole transcript: tmux may
    // scroll a dead pane by a line, and keeps what a clear wiped in its history.
    test_support::Screen transcript = session.transcript();
    int top = static_cast<int>(transcript.rows.size()) - 1;
    while (top >= 0 && !row_is(transcript, top, banner_row_1)) {
        --top;  // the last banner: the one the end of the run shows again
    }
    ASSERT_GE(top, 0);
    EXPECT_TRUE(
        row_is(transcript, top + 1, "Converts the BIOS signature database into a text report."));
    EXPECT_TRUE(row_is(transcript, top + 2, ""));
    EXPECT_TRUE(row_is(transcript, top + 3, "Translation complete!")) << transcript.row(top + 3);
    EXPECT_TRUE(row_is(transcript, top + 4, "4 BIOS signatures processed."));
    EXPECT_TRUE(row_is(transcript, top + 5, "*!* 4 possible bad addresses!"));
    EXPECT_TRUE(row_is(transcript, top + 6, ""));
    EXPECT_NE(dir.read("QUARVELS.TXT").find("*** Total BIOS Signatures:  4\r\n"),
              std::string::npos);
}

}  // namespace
