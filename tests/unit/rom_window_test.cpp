// The ROM window: which 64 KiB of an image stand in segment F000h, the image an
// interleaved pair of EPROM halves makes, the machine's own ROM through the memory device,
// the failures and their messages, the emulated memory reads, and the capture program that
// writes the window into ALL_64K.ROM.
#include "host/rom_window.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/headless_backend.h"
#include "host/host.h"
#include "support/headless_rig.h"

namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// An image in which every byte tells its position, so a misplaced window shows.
std::string numbered_image(std::size_t size) {
    // The higher bytes of the position are mixed into the lowest one. Without them each page of
    // 256 bytes would be the same; so byte 0 is 00h, while bytes 256 and 65536 are both 01h.
    std::string image(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        image[i] = static_cast<char>((i ^ (i >> 8) ^ (i >> 16)) & 0xFF);
    }
    return image;
}

// The segment an image of that size gives: its last 64 KiB, or the whole image at the
// top over FFh bytes.
std::string expected_segment(const std::string& image) {
    // Of 65537 bytes the first is dropped, and of exactly 65536 none is.
    if (image.size() >= 65536) {
        return image.substr(image.size() - 65536);
    }
    // The end of the image stays at FFFFh, where the reset code of a BIOS is expected. A 32 KiB
    // image stands at 8000h, and a single byte at FFFFh itself.
    return std::string(65536 - image.size(), '\xFF') + image;
}

std::string window_bytes(const host::RomWindow& rom) {
    return std::string(reinterpret_cast<const char*>(rom.bytes.data()), rom.bytes.size());
}

// A size and the name of its test. For the pairs it is the size of the finished image, not of one
// half.
struct SizeCase {
    const char* label;
    std::size_t bytes;
};

void PrintTo(const SizeCase& c, std::ostream* out) {
    *out << c.label;
}

class RomImageSize : public testing::TestWithParam<SizeCase> {};

TEST_P(RomImageSize, GivesTheTopOfTheImageAtTheTopOfTheSegment) {
    // The tests open their files by bare names that refer to this folder, so the TempDir has to be
    // made first and must live until the last file is read.
    TempDir dir;
    std::string image = numbered_image(GetParam().bytes);
    dir.write("image.bin", image);
    auto rom = host::load_rom_image("image.bin");
    // It has to stop the test on failure, because value() of a failed Result throws.
    ASSERT_TRUE(rom.has_value()) << rom.error().message;
    const host::RomWindow& window = rom.value();
    EXPECT_EQ(window_bytes(window), expected_segment(image));
    EXPECT_EQ(window.source, "image.bin");
    EXPECT_TRUE(window.from_image);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RomImageSize,
                         testing::Values(SizeCase{"exactly_64K", 65536},
                                         SizeCase{"one_byte_more", 65537},
                                         SizeCase{"128K_flash", 131072},
                                         SizeCase{"256K_flash", 262144},
                                         SizeCase{"odd_size_over_three_windows", 200003},
                                         SizeCase{"one_byte_less", 65535}, SizeCase{"32K", 32768},
                                         SizeCase{"single_byte", 1}),
                         [](const testing::TestParamInfo<SizeCase>& case_info) {
                             return std::string(case_info.param.label);
                         });

TEST(RomImage, IsReadFromAPipeToo) {
    TempDir dir;
    // This is more than a pipe usually buffers, so writer and reader have to work at the same
    // time.
    std::string image = numbered_image(150000);
    dir.write("image.bin", image);
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    // Opening a pipe waits for its other end, so a single process that both wrote and read it
    // would hang.
    pid_t writer = ::fork();
    if (writer == 0) {
        // The stream is a temporary, flushed and closed at the end of this statement. That matters
        // because _exit runs no destructors, which in turn keeps the child from cleaning up the
        // parent's TempDir.
        std::ofstream("pipe", std::ios::binary) << image;
        ::_exit(0);
    }
    auto rom = host::load_rom_image("pipe");
    ASSERT_TRUE(rom.has_value()) << rom.error().message;
    EXPECT_EQ(window_bytes(rom.value()), expected_segment(image));
    // The child is waited for, so that none is left over for later tests.
    int status = 0;
    ::waitpid(writer, &status, 0);
}

// A file on a disk is read from its last 64 KiB only: a sparse image of 16 GiB gives its
// tail at once, and the window knows the image's size (for --make-record).
TEST(RomImage, OfAFileOnADiskOnlyTheLastWindowIsRead) {
    TempDir dir;
    std::string tail = numbered_image(65536);
    // 16 GiB does not fit in 32 bits, so the comparison of image_bytes below also shows that the
    // size is not cut short.
    constexpr std::uint64_t size = 16ull << 30;
    {
        std::ofstream out("huge.bin", std::ios::binary);
        // Seeking past the end and writing leaves a hole in front of the tail, which takes no room
        // on file systems with sparse files. The block closes the stream before the size is
        // checked.
        out.seekp(static_cast<std::streamoff>(size - tail.size()));
        out << tail;
    }
    ASSERT_EQ(fs::file_size(dir.path() / "huge.bin"), size);
    auto rom = host::load_rom_image("huge.bin");
    ASSERT_TRUE(rom.has_value()) << rom.error().message;
    EXPECT_EQ(window_bytes(rom.value()), tail);
    EXPECT_EQ(rom.value().image_bytes, size);

    dir.write("small.bin", "ABC");
    auto small = host::load_rom_image("small.bin");
    ASSERT_TRUE(small.has_value());
    // The size is that of the file, not of the window filled up to 64 KiB.
    EXPECT_EQ(small.value().image_bytes, 3u);
}

// A pipe or a device is read to its end, but not past 64 MiB: /dev/zero is refused.
TEST(RomImage, AStreamWithoutEndIsRefusedAfter64MiB) {
    auto rom = host::load_rom_image("/dev/zero");
    ASSERT_TRUE(!rom.has_value());
    EXPECT_EQ(
        rom.error().message,
        "cannot use the ROM image /dev/zero: it goes on past 64 MiB, more than any ROM holds");

    TempDir dir;
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    std::string image = numbered_image(65536);
    pid_t writer = ::fork();
    if (writer == 0) {
        std::ofstream out("pipe", std::ios::binary);
        // Each round sends 64 KiB, so 1024 rounds make 64 MiB. The limit is a multiple of the
        // piece, so the sum meets it exactly and the reader sees the largest stream it accepts.
        for (std::size_t sent = 0; sent < host::image_stream_max_bytes; sent += image.size()) {
            out << image;
        }
        ::_exit(0);
    }
    // Exactly 64 MiB is still an image, its last 64 KiB the window.
    auto exactly = host::load_rom_image("pipe");
    ASSERT_TRUE(exactly.has_value()) << exactly.error().message;
    // The same piece was sent again and again, so the last 64 KiB are one whole copy of it.
    EXPECT_EQ(window_bytes(exactly.value()), image);
    EXPECT_EQ(exactly.value().image_bytes, host::image_stream_max_bytes);
    int status = 0;
    ::waitpid(writer, &status, 0);
}

// A whole data file is read up to 64 MiB: a database that is /dev/zero is an error.
TEST(DataFile, AFileWithoutEndIsRefused) {
    auto read = host::read_file("/dev/zero");
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message, "/dev/zero: longer than 64 MiB, too long for a data file");
}

// `name` is the file to open, and `reason` a part of the message that must come with it.
struct FailureCase {
    const char* label;
    const char* name;
    const char* reason;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.label;
}

class RomImageFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(RomImageFailure, NamesTheFileAndTheReason) {
    TempDir dir;
    // Both files are made for each case, and a case picks its own by name. Nothing creates
    // missing.bin.
    dir.write("empty.bin", "");
    fs::create_directory(dir.path() / "folder.bin");
    auto rom = host::load_rom_image(GetParam().name);
    ASSERT_TRUE(!rom.has_value());
    const std::string& error = rom.error().message;
    // Only the name and the reason are searched for, so the words around them may change without
    // breaking the test.
    EXPECT_NE(error.find(GetParam().name), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Cases, RomImageFailure,
                         testing::Values(FailureCase{"missing", "missing.bin",
                                                     "No such file or directory"},
                                         FailureCase{"a_directory", "folder.bin", "Is a directory"},
                                         FailureCase{"empty", "empty.bin", "the file is empty"}),
                         [](const testing::TestParamInfo<FailureCase>& case_info) {
                             return std::string(case_info.param.label);
                         });

TEST(RomImage, AnUnreadableFileIsReported) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file; the permission case needs another user";
    }
    TempDir dir;
    dir.write("locked.bin", numbered_image(65536));
    fs::permissions(dir.path() / "locked.bin", fs::perms::none);
    auto rom = host::load_rom_image("locked.bin");
    ASSERT_TRUE(!rom.has_value());
    EXPECT_NE(rom.error().message.find("locked.bin: Permission denied"), std::string::npos)
        << rom.error().message;
}

// --- Interleaved pairs -----------------------------------------------------------------

TEST(InterleavedPair, ByteTwoKIsTheEvenHalfsByteKAndTwoKPlusOneTheOdds) {
    EXPECT_EQ(host::interleave_halves("ACEG", "BDFH"), "ABCDEFGH");
    // Bytes of 80h and above and a zero byte must pass through unchanged. The lengths are given
    // because of the zeros.
    EXPECT_EQ(host::interleave_halves(std::string("\x00\xFF", 2), std::string("\x80\x7F", 2)),
              std::string("\x00\x80\xFF\x7F", 4));
    EXPECT_EQ(host::interleave_halves("", ""), "");
}

// The halves of an image of `size` bytes in which every byte tells its position.
struct Halves {
    std::string image;
    std::string even;
    std::string odd;
};
// Call it with an even size. An odd one would make the even half a byte longer, and load_rom_pair
// refuses such a pair.
Halves halves_of(std::size_t size) {
    Halves h;
    h.image = numbered_image(size);
    for (std::size_t i = 0; i < size; ++i) {
        (i % 2 == 0 ? h.even : h.odd).push_back(h.image[i]);
    }
    return h;
}

class RomPairSize : public testing::TestWithParam<SizeCase> {};

TEST_P(RomPairSize, GivesTheWindowOfTheImageTheHalvesMake) {
    TempDir dir;
    Halves h = halves_of(GetParam().bytes);
    dir.write("even.bin", h.even);
    dir.write("odd.bin", h.odd);
    auto rom = host::load_rom_pair("even.bin", "odd.bin");
    ASSERT_TRUE(rom.has_value()) << rom.error().message;
    const host::RomWindow& window = rom.value();
    // The window is cut from the joined image, not from either half: two halves of 8 KiB make 16
    // KiB at the top of the segment, with FFh below.
    EXPECT_EQ(window_bytes(window), expected_segment(h.image));
    EXPECT_EQ(window.source, "even.bin");
    EXPECT_EQ(window.odd_source, "odd.bin");
    EXPECT_TRUE(window.from_image);
    EXPECT_EQ(window.image_bytes, h.image.size());
    // The expected sum runs over the whole image and keeps its low eight bits. With two halves of
    // 64 KiB it includes the 64 KiB that are not in the window.
    unsigned sum = 0;
    for (char c : h.image) {
        sum += static_cast<std::uint8_t>(c);
    }
    // image_sum is optional, and an absent sum would not be equal to any number, so this checks
    // that it is there too.
    EXPECT_EQ(window.image_sum, std::optional<std::uint8_t>(static_cast<std::uint8_t>(sum)));
}

// The sizes are those of both halves together. The last one, 80002 bytes, joins halves of an odd
// length, and its window starts at byte 14466 of the image.
INSTANTIATE_TEST_SUITE_P(Sizes, RomPairSize,
                         testing::Values(SizeCase{"two_8K_halves", 16384},
                                         SizeCase{"two_32K_halves", 65536},
                                         SizeCase{"two_64K_halves", 131072},
                                         SizeCase{"two_odd_sized_halves", 2 * 40001}),
                         [](const testing::TestParamInfo<SizeCase>& case_info) {
                             return std::string(case_info.param.label);
                         });

TEST(RomPair, HalvesOfDifferentSizesAreRefusedNamingBoth) {
    TempDir dir;
    dir.write("even.bin", std::string(32768, 'e'));
    dir.write("odd.bin", std::string(16384, 'o'));
    auto rom = host::load_rom_pair("even.bin", "odd.bin");
    ASSERT_TRUE(!rom.has_value());
    EXPECT_EQ(rom.error().message,
              "cannot interleave even.bin (32768 bytes) with odd.bin (16384 bytes): the two "
              "halves of a pair are of the same size");
}

TEST(RomPair, AHalfThatCannotBeReadIsNamed) {
    TempDir dir;
    dir.write("even.bin", std::string(32768, 'e'));
    // The even half is good and the memory device does not exist. The message must name the odd
    // half, which shows that a failed image does not lead on to the machine's memory.
    auto rom = host::open_rom_window({"even.bin", "missing.bin"}, "/nonexistent/mem");
    ASSERT_TRUE(!rom.has_value());
    EXPECT_EQ(rom.error().message,
              "cannot read the ROM image missing.bin: No such file or directory");
}

TEST(MachineRom, IsTheSegmentAtF0000hOfTheMemoryDevice) {
    TempDir dir;
    // An ordinary file of 1 MiB takes the place of the memory device. What follows F0000h in it is
    // exactly 64 KiB.
    std::string memory = numbered_image(0x100000);
    dir.write("mem", memory);
    // Empty names mean that no image was given, and then the machine's ROM is read.
    auto rom = host::open_rom_window({}, (dir.path() / "mem").string());
    ASSERT_TRUE(rom.has_value()) << rom.error().message;
    const host::RomWindow& window = rom.value();
    EXPECT_EQ(window_bytes(window), memory.substr(0xF0000));
    EXPECT_FALSE(window.from_image);
}

TEST(MachineRom, ADeviceEndingBelowOneMegabyteIsReported) {
    TempDir dir;
    // The file ends at F8000h, so 8000h bytes, or 32768, are left at F0000h. A short image is
    // filled up with FFh, but a short device is an error.
    dir.write("mem", numbered_image(0xF8000));
    auto rom = host::read_machine_rom((dir.path() / "mem").string());
    ASSERT_TRUE(!rom.has_value());
    EXPECT_NE(rom.error().message.find("only 32768 bytes at F0000h"), std::string::npos)
        << rom.error().message;
}

TEST(MachineRom, WithoutItTheReportSaysHowToNameAnImage) {
    auto rom = host::open_rom_window({}, "/nonexistent/mem");
    ASSERT_TRUE(!rom.has_value());
    const std::string& error = rom.error().message;
    // The reason is followed by the two ways to name an image, the option and the environment
    // variable, so that the user knows what to do next.
    EXPECT_NE(error.find("/nonexistent/mem: No such file or directory"), std::string::npos)
        << error;
    EXPECT_NE(error.find("--rom FILE"), std::string::npos) << error;
    EXPECT_NE(error.find("QUARVEL_ROM"), std::string::npos) << error;
}

TEST(MachineRom, ANamedImageIsUsedInsteadOfTheMachine) {
    TempDir dir;
    dir.write("image.bin", numbered_image(40000));
    // An empty second name stands for a single image. As the device does not exist, success shows
    // that it was not needed.
    auto rom = host::open_rom_window({"image.bin", ""}, "/nonexistent/mem");
    ASSERT_TRUE(rom.has_value()) << rom.error().message;
    // 40000 bytes are preceded by 25536 of FFh.
    EXPECT_EQ(window_bytes(rom.value()), expected_segment(numbered_image(40000)));
}

TEST(HostMemory, ReadsTheRomAtF0000hAndTheCaptureStatusByte) {
    TempDir dir;
    std::string image = numbered_image(65536);
    dir.write("image.bin", image);
    host::HostSettings settings;
    settings.rom_image = "image.bin";
    test_support::HeadlessRig rig(settings);
    // The ROM has to be open before any read from its segment.
    ASSERT_TRUE(rig.host.open_rom());
    EXPECT_EQ(rig.host.read_memory(0xF000, 0xFFFE), static_cast<std::uint8_t>(image[0xFFFE]));
    // Segment times 16 plus offset makes FFFF0h + 5 = FFFF5h, which is offset FFF5h of the ROM.
    // The read must go by the linear address and not by the segment's number.
    EXPECT_EQ(rig.host.read_memory(0xFFFF, 0x0005), static_cast<std::uint8_t>(image[0xFFF5]));
    EXPECT_EQ(rig.host.read_memory(0xF000, 0x0000), static_cast<std::uint8_t>(image[0]));

    // The capture status byte holds the last command's exit status, 0 for success.
    EXPECT_EQ(rig.host.run_command("exit 9"), 9);
    // 0000:046B and 0040:006B are the same linear address, 46Bh, so both must give the status.
    EXPECT_EQ(rig.host.read_memory(0x0000, 0x046B), 9);
    EXPECT_EQ(rig.host.read_memory(0x0040, 0x006B), 9);
    EXPECT_EQ(rig.host.run_command("true"), 0);
    EXPECT_EQ(rig.host.read_memory(0x0000, 0x046B), 0);
    // The shell kills itself here, so there is no exit status to pass on, and run_command answers
    // 255. Of the status byte only a value other than 0 is required.
    EXPECT_EQ(rig.host.run_command("kill -9 $$"), 255);
    EXPECT_NE(rig.host.read_memory(0x0000, 0x046B), 0);
}

TEST(HostMemory, ANamedImageIsHandedToChildrenAsAnAbsolutePath) {
    TempDir dir;
    dir.write("image.bin", numbered_image(65536));
    host::HostSettings settings;
    settings.rom_image = "image.bin";
    test_support::HeadlessRig rig(settings);
    ASSERT_TRUE(rig.host.open_rom());
    // printf writes no line end, so the file holds the bare value and can be compared as a whole.
    rig.host.run_command("printf %s \"$QUARVEL_ROM\" > handed.txt");
    // The setting was a relative name. As an absolute path it still finds the file when a child
    // works in another folder.
    EXPECT_EQ(dir.read("handed.txt"), (dir.path() / "image.bin").string());
}

TEST(HostMemory, APairIsHandedToChildrenAsBothHalves) {
    TempDir dir;
    Halves h = halves_of(65536);
    dir.write("even.bin", h.even);
    dir.write("odd.bin", h.odd);
    host::HostSettings settings;
    settings.rom_image = "even.bin";
    settings.rom_odd_image = "odd.bin";
    test_support::HeadlessRig rig(settings);
    ASSERT_TRUE(rig.host.open_rom());
    // Offset 1 comes from the odd half, so this byte shows that the halves were joined and not
    // just the even one loaded.
    EXPECT_EQ(rig.host.read_memory(0xF000, 0x0001), static_cast<std::uint8_t>(h.image[1]));
    rig.host.run_command("printf '%s|%s' \"$QUARVEL_ROM\" \"$QUARVEL_ROM_ODD\" > handed.txt");
    EXPECT_EQ(dir.read("handed.txt"),
              (dir.path() / "even.bin").string() + "|" + (dir.path() / "odd.bin").string());
}

// An odd half named in QUARVEL's own environment does not reach a child that is handed a
// single image, which would read a pair instead.
TEST(HostMemory, ASingleImageIsHandedToChildrenWithoutAnOddHalf) {
    TempDir dir;
    dir.write("image.bin", numbered_image(65536));
    // It is set before the rig is made, so the host starts with the variable already in its
    // environment.
    setenv("QUARVEL_ROM_ODD", "stale.bin", 1);
    host::HostSettings settings;
    settings.rom_image = "image.bin";
    test_support::HeadlessRig rig(settings);
    ASSERT_TRUE(rig.host.open_rom());
    // This form prints "unset" only when the variable does not exist. An empty one would print
    // nothing, so the host has to remove it and not merely clear it.
    rig.host.run_command("printf '%s' \"${QUARVEL_ROM_ODD-unset}\" > handed.txt");
    // The variable belongs to the whole test process, so it is removed again before the check for
    // the sake of the tests that follow.
    unsetenv("QUARVEL_ROM_ODD");
    EXPECT_EQ(dir.read("handed.txt"), "unset");
}

TEST(HostMemory, OpeningAMissingImageFailsWithItsName) {
    TempDir dir;
    host::HostSettings settings;
    settings.rom_image = "gone.bin";
    test_support::HeadlessRig rig(settings);
    auto opened = rig.host.open_rom();
    ASSERT_FALSE(opened);
    const std::string& error = opened.error().message;
    EXPECT_NE(error.find("gone.bin: No such file or directory"), std::string::npos) << error;
    // After a failed open the host must not claim to have a ROM.
    EXPECT_FALSE(rig.host.has_rom());
}

// --- The capture program ------------------------------------------------------------

int run_rom_capt(const std::string& environment, const std::string& arguments = "") {
    std::string command =
        environment + " " + ROM_CAPT_BIN + " " + arguments + " > capt.out 2> capt.err";
    int status = std::system(command.c_str());
    // Gives the exit status, or -1 when the shell did not end by itself, which no expected status
    // equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class RomCapt : public testing::TestWithParam<SizeCase> {};

TEST_P(RomCapt, WritesTheWindowOfTheImageItIsHanded) {
    TempDir dir;
    std::string image = numbered_image(GetParam().bytes);
    dir.write("image.bin", image);
    EXPECT_EQ(run_rom_capt("QUARVEL_ROM=image.bin"), 0) << dir.read("capt.err");
    // The file is always the full segment, so an image of 32 KiB also gives 65536 bytes.
    EXPECT_EQ(dir.read("ALL_64K.ROM"), expected_segment(image));
    EXPECT_EQ(dir.read("capt.err"), "");
}

INSTANTIATE_TEST_SUITE_P(Sizes, RomCapt,
                         testing::Values(SizeCase{"exactly_64K", 65536},
                                         SizeCase{"128K_flash", 131072}, SizeCase{"32K", 32768}),
                         [](const testing::TestParamInfo<SizeCase>& case_info) {
                             return std::string(case_info.param.label);
                         });

TEST(RomCaptProgram, WritesTheWindowOfThePairItIsHanded) {
    TempDir dir;
    Halves h = halves_of(131072);
    dir.write("even.bin", h.even);
    dir.write("odd.bin", h.odd);
    EXPECT_EQ(run_rom_capt("QUARVEL_ROM=even.bin QUARVEL_ROM_ODD=odd.bin"), 0)
        << dir.read("capt.err");
    EXPECT_EQ(dir.read("ALL_64K.ROM"), expected_segment(h.image));
    // Without the environment the pair can be given as two --rom options, the even half first and
    // the odd one second.
    EXPECT_EQ(run_rom_capt("", "--rom even.bin --rom odd.bin"), 0) << dir.read("capt.err");
    EXPECT_EQ(dir.read("ALL_64K.ROM"), expected_segment(h.image));
}

TEST(RomCaptProgram, TheRomOptionWinsOverTheEnvironment) {
    TempDir dir;
    dir.write("image.bin", numbered_image(65536));
    // The variable names a file that does not exist, so the run can succeed only if the option is
    // used.
    EXPECT_EQ(run_rom_capt("QUARVEL_ROM=missing.bin", "--rom image.bin"), 0)
        << dir.read("capt.err");
    EXPECT_EQ(dir.read("ALL_64K.ROM"), numbered_image(65536));
}

TEST(RomCaptProgram, ReplacesAnOlderImageInAnyLetterCase) {
    TempDir dir;
    dir.write("image.bin", numbered_image(65536));
    // The older file has the lower-case name. Its content must be replaced under that name, with
    // no second file beside it, which on a file system that tells letter cases apart would be
    // possible.
    dir.write("all_64k.rom", "older");
    EXPECT_EQ(run_rom_capt("QUARVEL_ROM=image.bin"), 0) << dir.read("capt.err");
    EXPECT_EQ(dir.read("all_64k.rom"), numbered_image(65536));
    EXPECT_FALSE(fs::exists(dir.path() / "ALL_64K.ROM"));
}

TEST(RomCaptProgram, WithoutAReadableRomItWritesNothingAndFails) {
    TempDir dir;
    dir.write("ALL_64K.ROM", "older");
    EXPECT_EQ(run_rom_capt("QUARVEL_ROM=missing.bin"), 1);
    // The older capture stays as it was, so the ROM must be read before the output file is
    // touched.
    EXPECT_EQ(dir.read("ALL_64K.ROM"), "older");
    std::string error = dir.read("capt.err");
    EXPECT_NE(error.find("missing.bin: No such file or directory"), std::string::npos) << error;
    EXPECT_NE(error.find("ALL_64K.ROM not written"), std::string::npos) << error;
    // Counting line ends shows that the reason and the note that nothing was written share one
    // line.
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << "one line: " << error;
}

TEST(RomCaptProgram, AnImageThatCannotBeStoredLeavesNoPartialFile) {
    TempDir dir;
    dir.write("image.bin", numbered_image(65536));
    // A directory of the image's name that holds a file cannot be replaced.
    fs::create_directory(dir.path() / "ALL_64K.ROM");
    dir.write("ALL_64K.ROM/inside", "x");
    EXPECT_EQ(run_rom_capt("QUARVEL_ROM=image.bin"), 1);
    std::string error = dir.read("capt.err");
    // rfind with start 0 can match only at the beginning, so this is a test for a prefix.
    EXPECT_EQ(error.rfind("rom_capt: ALL_64K.ROM not written: ", 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << "one line";
    // The folder is listed in full, so a temporary file left behind would show as one name too
    // many. capt.err and capt.out come from run_rom_capt itself.
    EXPECT_EQ(dir.file_names(),
              (std::vector<std::string>{"ALL_64K.ROM", "capt.err", "capt.out", "image.bin"}));
}

// An image the user may not read. Root reads every file, so as root the program runs as
// the user nobody.
TEST(RomCaptProgram, AnUnreadableImageIsReported) {
    TempDir dir;
    // The other user must be able to enter the folder, or the refusal would come from the folder
    // and not from the image.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    dir.write("locked.bin", numbered_image(65536));
    fs::permissions(dir.path() / "locked.bin", fs::perms::none);
    // The shell opens capt.out and capt.err before setpriv changes the user, so the messages are
    // stored although that user may not write in this folder.
    std::string as_other_user =
        ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
    EXPECT_EQ(run_rom_capt(as_other_user, "--rom locked.bin"), 1);
    std::string error = dir.read("capt.err");
    EXPECT_NE(error.find("cannot read the ROM image locked.bin: Permission denied"),
              std::string::npos)
        << error;
    EXPECT_FALSE(fs::exists(dir.path() / "ALL_64K.ROM"));
}

TEST(RomCaptProgram, RefusesArguments) {
    TempDir dir;
    // A wrong argument ends with status 2, which sets it apart from the 1 of a ROM that cannot be
    // read or stored.
    EXPECT_EQ(run_rom_capt("", "extra"), 2);
    EXPECT_EQ(dir.read("capt.err"),
              "rom_capt: unexpected argument \"extra\" (argument 1); try 'rom_capt --help'\n");
    // The argument is refused before anything is captured, so no file may appear.
    EXPECT_FALSE(fs::exists(dir.path() / "ALL_64K.ROM"));
}

}  // namespace
