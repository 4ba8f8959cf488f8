// The host's stream files: what their errors say when a file cannot be opened, created or
// written, and that a failure stays reported once it has happened.
#include "host/stream_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/case_name.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;

struct OpenCase {
    const char* what;
    const char* file;
    bool directory;      // the name is a directory; else there is nothing of that name
    const char* reason;  // the end of the error message
};

void PrintTo(const OpenCase& c, std::ostream* out) {
    *out << c.what;
}

class StreamReaderOpen : public testing::TestWithParam<OpenCase> {};

TEST_P(StreamReaderOpen, SaysWhichFileAndWhy) {
    const OpenCase& c = GetParam();
    test_support::WorkDir dir("stream-read");
    if (c.directory) {
        fs::create_directory(dir.path() / c.file);
    }
    auto reader = host::StreamReader::open(dir.path().string(), c.file);
    ASSERT_FALSE(reader);
    EXPECT_EQ(reader.error().message, (dir.path() / c.file).string() + ": " + c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamReaderOpen,
    testing::Values(OpenCase{"missing_file", "QUARVEL.DBA", false, "No such file or directory"},
                    OpenCase{"a_directory", "QUARVEL.DBA", true, "Is a directory"}),
    test_support::CaseName());

TEST(StreamWriter, ADirectoryIsNotReplaced) {
    test_support::WorkDir dir("stream-write");
    fs::create_directory(dir.path() / "REPORT.TXT");
    auto writer =
        host::StreamWriter::create_replacing(dir.path().string(), "REPORT.TXT", "PART.TMP");
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().message, (dir.path() / "REPORT.TXT").string() + ": Is a directory");
}

TEST(StreamWriter, TheTemporaryFileThatCannotBeCreatedIsNamed) {
    test_support::WorkDir dir("stream-write");
    auto writer =
        host::StreamWriter::create_replacing(dir.path().string(), "REPORT.TXT", "missing/PART.TMP");
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().message,
              (dir.path() / "missing/PART.TMP").string() + ": No such file or directory");
}

// /dev/full takes the file's creation and refuses every write: the first failure is
// reported by the call that meets it and by every call after it, and nothing more is
// written.
TEST(StreamWriter, AFailedWriteStaysReported) {
    test_support::WorkDir dir("stream-write");
    fs::create_symlink("/dev/full", dir.path() / "REPORT.TXT");
    auto writer = host::StreamWriter::create(dir.path().string(), "REPORT.TXT");
    ASSERT_TRUE(writer) << writer.error().message;
    const std::string error = (dir.path() / "REPORT.TXT").string() + ": No space left on device";
    EXPECT_TRUE(writer->write("line\r\n"));  // only buffered
    EXPECT_FALSE(writer->failed());
    auto flushed = writer->flush();
    ASSERT_FALSE(flushed);
    EXPECT_EQ(flushed.error().message, error);
    EXPECT_TRUE(writer->failed());
    auto written = writer->write("more");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, error);
    auto finished = writer->finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().message, error);
}

TEST(StreamWriter, AClosedFileIsNotWritten) {
    test_support::WorkDir dir("stream-write");
    auto writer = host::StreamWriter::create(dir.path().string(), "REPORT.TXT");
    ASSERT_TRUE(writer) << writer.error().message;
    EXPECT_TRUE(writer->write("whole"));
    EXPECT_TRUE(writer->close());
    auto written = writer->write("late");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message,
              (dir.path() / "REPORT.TXT").string() + ": not open for writing");
    EXPECT_FALSE(writer->failed());  // nothing that was written was lost
    EXPECT_EQ(dir.read("REPORT.TXT"), "whole");
}

// A replacement file takes its name only in finish(); until then an older file stays.
TEST(StreamWriter, AReplacementTakesItsNameWhenFinished) {
    test_support::WorkDir dir("stream-write");
    dir.write("REPORT.TXT", "older");
    auto writer =
        host::StreamWriter::create_replacing(dir.path().string(), "REPORT.TXT", "PART.TMP");
    ASSERT_TRUE(writer) << writer.error().message;
    EXPECT_TRUE(writer->write("newer"));
    EXPECT_TRUE(writer->flush());
    EXPECT_EQ(dir.read("REPORT.TXT"), "older");
    EXPECT_EQ(dir.read("PART.TMP"), "newer");
    EXPECT_TRUE(writer->finish());
    EXPECT_EQ(dir.read("REPORT.TXT"), "newer");
    EXPECT_FALSE(fs::exists(dir.path() / "PART.TMP"));
}

}  // namespace
