#include <gtest/gtest.h>

#include <string>

#include "host/channel.h"
#include "support/headless_rig.h"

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
    std::optional<std::string> error = printer.flush();
    if (c.failure == nullptr) {
        EXPECT_FALSE(error) << *error;
        EXPECT_EQ(dir.read("taken.out"), with_crlf(text));
        EXPECT_EQ(printer.pending_bytes(), 0u);
    } else {
        ASSERT_TRUE(error);
        EXPECT_NE(error->find(c.failure), std::string::npos) << *error;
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
    [](const testing::TestParamInfo<PipeCase>& info) { return std::string(info.param.what); });

TEST(PrinterChannelRetry, AFailedFlushSendsEverythingOnTheNextTry) {
    TempDir dir;
    host::TextChannel printer = host::TextChannel::open_printer("spool/taken.out");
    printer.write("one\ntwo\n");
    ASSERT_TRUE(printer.flush());
    std::filesystem::create_directory(dir.path() / "spool");
    EXPECT_FALSE(printer.flush());
    EXPECT_EQ(dir.read("spool/taken.out"), "one\r\ntwo\r\n");
}

}  // namespace
