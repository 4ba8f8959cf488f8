#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "host/channel.h"
#include "host/headless_backend.h"
#include "host/options.h"
#include "support/command_line.h"
#include "support/headless_rig.h"
#include "support/scoped_environment.h"

namespace {

using test_support::TempDir;

struct PipeCase {
    const char* what;
    const char* destination;  // "|command" or a file path in the test's directory
    std::size_t bytes;        // how much is written before the flush
    const char* failure;      // part of the message, or null when the flush succeeds
};

void PrintTo(const PipeCase& c, std::ostream* out) {
    *out << c.what;
}

class PrinterChannel : public testing::TestWithParam<PipeCase> {};

// A listing-like text of `bytes` bytes before the line-end conversion.
std::string lines_of(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) {
        text += "0123456789 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ .,;:!?\n";
    }
    text.resize(bytes);
    return text;
}

std::string with_crlf(const std::string& text) {
    std::string converted;
    for (char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

TEST_P(PrinterChannel, SucceedsOnlyWhenTheWholeOutputWasTaken) {
    const PipeCase& c = GetParam();
    TempDir dir;
    host::TextChannel printer = host::TextChannel::open_printer(c.destination);
    std::string text = lines_of(c.bytes);
    printer.write(text);
    base::Result<void> flushed = printer.flush();
    if (c.failure == nullptr) {
        EXPECT_TRUE(flushed) << flushed.error().message;
        EXPECT_EQ(dir.read("taken.out"), with_crlf(text));
        EXPECT_EQ(printer.pending_bytes(), 0u);
    } else {
        ASSERT_FALSE(flushed);
        const std::string& error = flushed.error().message;
        EXPECT_NE(error.find(c.failure), std::string::npos) << error;
        EXPECT_EQ(printer.pending_bytes(), with_crlf(text).size());  // kept for a retry
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterChannel,
    testing::Values(
        PipeCase{"CommandTakesASmallListing", "|cat > taken.out", 300, nullptr},
        PipeCase{"CommandTakesAListingLargerThanThePipe", "|cat > taken.out", 300000, nullptr},
        PipeCase{"SlowCommandTakesEverything", "|sleep 0.3; cat > taken.out", 300000, nullptr},
        PipeCase{"File", "taken.out", 300000, nullptr},
        PipeCase{"CommandExitsAtOnceSmall", "|true", 300,
                 "the command ended without reading all its input"},
        PipeCase{"CommandExitsAtOnceLarge", "|true", 300000,
                 "the command ended without reading all its input"},
        PipeCase{"CommandReadsOnlyPart", "|head -c 1000 > /dev/null", 300000,
                 "the command ended without reading all its input"},
        PipeCase{"CommandFails", "|cat > /dev/null; exit 4", 300,
                 "the command ended with status 4"},
        PipeCase{"CommandNotInstalled", "|no-such-spooler", 300,
                 "status 127 (sh: 1: no-such-spooler: not found)"},
        PipeCase{"FileInAMissingDirectory", "missing/taken.out", 300,
                 "printer missing/taken.out: No such file or directory"}),
    [](const testing::TestParamInfo<PipeCase>& case_info) {
        return std::string(case_info.param.what);
    });

TEST(PrinterChannelRetry, AFailedFlushSendsEverythingOnTheNextTry) {
    TempDir dir;
    host::TextChannel printer = host::TextChannel::open_printer("spool/taken.out");
    printer.write("one\ntwo\n");
    ASSERT_FALSE(printer.flush());
    std::filesystem::create_directory(dir.path() / "spool");
    EXPECT_TRUE(printer.flush());
    EXPECT_EQ(dir.read("spool/taken.out"), "one\r\ntwo\r\n");
}

// The printer command holds its input, a null output and the file that collects its
// errors, and no other descriptor of the program: it sees what a command that system()
// starts sees.
TEST(PrinterChannelCommand, InheritsNoDescriptorOfTheProgram) {
    TempDir dir;
    ASSERT_EQ(std::system("ls /proc/self/fd > expected.txt"), 0);
    host::TextChannel printer =
        host::TextChannel::open_printer("|cat > /dev/null; ls /proc/self/fd > seen.txt");
    printer.write("one line\n");
    base::Result<void> flushed = printer.flush();
    ASSERT_TRUE(flushed) << flushed.error().message;
    EXPECT_EQ(dir.read("seen.txt"), dir.read("expected.txt"));
}

// With a back end to watch the keyboard, the command is awaited through it: a slow command
// that reads the listing in its own time still takes all of it, and one that ends without
// reading it is still found out.
TEST(PrinterChannelCommand, IsAwaitedThroughTheBackEnd) {
    TempDir dir;
    std::string text = lines_of(300000);
    host::HeadlessBackend backend;
    host::TextChannel slow = host::TextChannel::open_printer("|sleep 0.2; cat > taken.out");
    slow.write(text);
    base::Result<void> flushed = slow.flush(&backend);
    ASSERT_TRUE(flushed) << flushed.error().message;
    EXPECT_EQ(dir.read("taken.out"), with_crlf(text));
    EXPECT_GT(backend.waits, 0);

    host::TextChannel deaf = host::TextChannel::open_printer("|sleep 0.1");
    deaf.write(text);
    flushed = deaf.flush(&backend);
    ASSERT_FALSE(flushed);
    EXPECT_NE(flushed.error().message.find("the command ended without reading all its input"),
              std::string::npos)
        << flushed.error().message;
}

// A device that takes part of the output and then fails, as a disk that fills up does:
// what it took is not sent again on the retry, so nothing appears twice.
struct PartialCase {
    const char* what;
    bool printer;  // the printer device set to a file, else a file channel
};

void PrintTo(const PartialCase& c, std::ostream* out) {
    *out << c.what;
}

class PartialWrite : public testing::TestWithParam<PartialCase> {};

// Files may grow to `bytes` while it lives; writing past that fails (EFBIG, no signal).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
        saved_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, saved_signal_);
    }

  private:
    rlimit saved_{};
    void (*saved_signal_)(int) = SIG_DFL;
};

TEST_P(PartialWrite, TheRetrySendsOnlyWhatIsMissing) {
    TempDir dir;
    std::string text = lines_of(3000);
    auto channel = [&] {
        if (GetParam().printer) {
            return host::TextChannel::open_printer("taken.out");
        }
        auto opened = host::TextChannel::open_file("taken.out", true);
        return std::move(opened).value();
    }();
    channel.write(text);
    {
        FileSizeLimit limit(1000);
        base::Result<void> flushed = channel.flush();
        ASSERT_FALSE(flushed);
        const std::string& error = flushed.error().message;
        EXPECT_NE(error.find("taken.out"), std::string::npos) << error;
    }
    EXPECT_EQ(dir.read("taken.out").size(), 1000u);
    EXPECT_TRUE(channel.flush());
    EXPECT_TRUE(channel.close());
    EXPECT_EQ(dir.read("taken.out"), with_crlf(text));
}

INSTANTIATE_TEST_SUITE_P(Devices, PartialWrite,
                         testing::Values(PartialCase{"File", false},
                                         PartialCase{"PrinterToAFile", true}),
                         [](const testing::TestParamInfo<PartialCase>& case_info) {
                             return std::string(case_info.param.what);
                         });

// --- Which printer a command line names ---------------------------------------------------

struct DestinationCase {
    const char* what;
    std::vector<std::string> args;      // after the program name
    const char* environment;            // QUARVEL_PRINTER, or null when it is not set
    const char* printer;                // the destination chosen, or null when refused
    std::vector<std::string> operands;  // what reaches the program's own option letters
};

void PrintTo(const DestinationCase& c, std::ostream* out) {
    *out << c.what;
}

class PrinterDestination : public testing::TestWithParam<DestinationCase> {
  private:
    test_support::ScopedEnvironment printer_{"QUARVEL_PRINTER", GetParam().environment};
};

TEST_P(PrinterDestination, OptionThenEnvironmentThenTheSpooler) {
    const DestinationCase& c = GetParam();
    host::CommandLine line = test_support::parse_words(c.args);
    if (c.printer == nullptr) {
        EXPECT_NE(line.error.find("--printer"), std::string::npos) << line.error;
        return;
    }
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.settings.printer, c.printer);
    EXPECT_EQ(line.operands, c.operands);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrinterDestination,
    testing::Values(
        DestinationCase{"NothingNamedIsTheSpooler", {}, nullptr, "|lp", {}},
        DestinationCase{"EnvironmentFile", {}, "listing.prn", "listing.prn", {}},
        DestinationCase{"EnvironmentCommand", {"m"}, "|lpr -P wide", "|lpr -P wide", {"m"}},
        DestinationCase{"EmptyEnvironmentIsTheSpooler", {}, "", "|lp", {}},
        DestinationCase{"OptionWinsOverTheEnvironment",
                        {"--printer", "option.prn", "s"},
                        "env.prn",
                        "option.prn",
                        {"s"}},
        DestinationCase{
            "OptionWithEqualsSign", {"m", "--printer=|lp -d wide"}, nullptr, "|lp -d wide", {"m"}},
        DestinationCase{"EmptyOptionIsRefused", {"--printer", ""}, "env.prn", nullptr, {}},
        DestinationCase{"EmptyOptionAfterEqualsIsRefused", {"--printer="}, nullptr, nullptr, {}},
        DestinationCase{"BarWithoutACommandIsRefused", {"--printer", "|  "}, nullptr, nullptr, {}}),
    [](const testing::TestParamInfo<DestinationCase>& case_info) {
        return std::string(case_info.param.what);
    });

}  // namespace
