// QUARVEL's command-line runs: which run a command line asks for, and the refusals of
// --make-record.
#include "quarvel/cli.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/parallel.h"
#include "support/case_name.h"
#include "support/command_line.h"
#include "support/headless_rig.h"
#include "support/rom_fixture.h"

namespace {

// One row is a command line and the run it should ask for. The expected mode counts only in rows
// whose error is empty: the test never compares it in a row that expects an error, so there it is
// only for the reader.
struct RequestCase {
    std::string name;
    std::vector<std::string> args;
    quarvel::CliMode mode = quarvel::CliMode::interactive;
    std::string error;  // part of the error; empty when the line is right
};
// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the type. A failing case then prints its name instead of a dump of the struct's bytes.
void PrintTo(const RequestCase& c, std::ostream* out) {
    *out << c.name;
}

class CliRequest : public testing::TestWithParam<RequestCase> {};

// Runs the two steps a real command line goes through: the words are split into options and plain
// words first, and cli_request then decides the run from the result. The rows here are about the
// second step.
TEST_P(CliRequest, TellsTheRunOrWhatIsWrong) {
    host::CommandLine line =
        test_support::parse_words(GetParam().args, quarvel::cli_long_options());
    // A row whose words already fail to parse would say nothing about cli_request, so the case
    // ends here.
    ASSERT_EQ(line.error, "");
    quarvel::CliRequest request = quarvel::cli_request(line);
    // The empty case needs a branch of its own: searching for an empty string succeeds in any
    // text, so the search below would accept a line refused by mistake.
    if (GetParam().error.empty()) {
        EXPECT_EQ(request.error, "");
        EXPECT_EQ(request.mode, GetParam().mode);
    } else {
        // Only a part has to match, which leaves the exact wording and the argument's place to the
        // suites below that compare the whole error.
        EXPECT_NE(request.error.find(GetParam().error), std::string::npos) << request.error;
    }
}

using quarvel::CliMode;
// The rows for --identify and --make-record name files that the test does not create, so those
// lines have to be judged by their words alone. With --interleave the names are counted in twos:
// e1 o1 e2 o2 makes two pairs, while e1 o1 e2 leaves e2 over and is refused. In TopNegative the
// word -1 must reach --top as its value and not be parsed as an option, or the parse check would
// fail first.
INSTANTIATE_TEST_SUITE_P(
    Lines, CliRequest,
    testing::Values(
        RequestCase{"NothingIsInteractive", {}, CliMode::interactive, ""},
        RequestCase{"OptionLettersAreInteractive", {"m", "s"}, CliMode::interactive, ""},
        RequestCase{"Identify", {"--identify", "a.bin", "b.bin"}, CliMode::identify, ""},
        RequestCase{
            "IdentifyJsonTop", {"--identify", "--json", "--top", "0"}, CliMode::identify, ""},
        RequestCase{
            "IdentifyThreads", {"--identify", "--threads=1", "a.bin"}, CliMode::identify, ""},
        RequestCase{"MakeRecord", {"--make-record", "a.bin"}, CliMode::make_record, ""},
        RequestCase{
            "MakeRecordKey", {"--make-record", "a.bin", "--key", "AB-1"}, CliMode::make_record, ""},
        RequestCase{"TopNegative", {"--identify", "--top", "-1"}, CliMode::identify, "--top"},
        RequestCase{"TopNotANumber", {"--identify", "--top", "5x"}, CliMode::identify, "--top"},
        RequestCase{"ThreadsNotANumber",
                    {"--identify", "--threads", "all"},
                    CliMode::identify,
                    "--threads"},
        RequestCase{"JsonAlone", {"--json"}, CliMode::interactive, "belong to --identify"},
        RequestCase{"KeyAlone", {"--key", "X"}, CliMode::interactive, "belongs to --make-record"},
        RequestCase{"KeyWithIdentify",
                    {"--identify", "--key", "X"},
                    CliMode::identify,
                    "belongs to --make-record"},
        RequestCase{"BothRuns",
                    {"--identify", "--make-record", "a.bin"},
                    CliMode::identify,
                    "cannot be used together"},
        RequestCase{"MakeRecordTwoImages",
                    {"--make-record", "a.bin", "b.bin"},
                    CliMode::make_record,
                    "one image"},
        RequestCase{"IdentifyPairs",
                    {"--identify", "--interleave", "e1", "o1", "e2", "o2"},
                    CliMode::identify,
                    ""},
        RequestCase{"MakeRecordPair",
                    {"--make-record", "--interleave", "e.bin", "o.bin", "--key", "K"},
                    CliMode::make_record,
                    ""},
        RequestCase{"IdentifyPairWithoutItsOddHalf",
                    {"--identify", "--interleave", "e1", "o1", "e2"},
                    CliMode::identify,
                    "\"e2\" has no odd half"},
        RequestCase{"InterleaveWithoutImages",
                    {"--identify", "--interleave"},
                    CliMode::identify,
                    "--interleave needs pairs of images"},
        RequestCase{"MakeRecordPairWithoutItsOddHalf",
                    {"--make-record", "--interleave", "e.bin"},
                    CliMode::make_record,
                    "--interleave needs the odd half after \"e.bin\""},
        RequestCase{"MakeRecordTwoPairs",
                    {"--make-record", "--interleave", "e.bin", "o.bin", "x.bin"},
                    CliMode::make_record,
                    "takes one pair, not also \"x.bin\""},
        RequestCase{"MakeRecordWithoutAnImage",
                    {"--make-record"},
                    CliMode::make_record,
                    "--make-record needs the ROM image"},
        RequestCase{"InterleaveAlone",
                    {"--interleave", "e", "o"},
                    CliMode::interactive,
                    "--interleave belongs to --identify and --make-record"},
        RequestCase{"MakeRecordUnlike",
                    {"--make-record", "a.bin", "--unlike", "b.bin", "--unlike", "c.bin"},
                    CliMode::make_record,
                    ""},
        RequestCase{"UnlikeWithIdentify",
                    {"--identify", "a.bin", "--unlike", "b.bin"},
                    CliMode::identify,
                    "--unlike belongs to --make-record"},
        RequestCase{"MakeRecordWithTop",
                    {"--make-record", "a.bin", "--top", "3"},
                    CliMode::make_record,
                    "belong to --identify"}),
    test_support::CaseName());

// An option given twice was taken silently, the last one winning; now it is refused with
// its name and where it stood the second time. --rom twice names a pair, --unlike is a
// list, and -h and -V answer however often they are asked.
struct RepeatCase {
    std::string name;
    std::vector<std::string> args;
    std::string error;  // the whole error; empty when the line is right
};
void PrintTo(const RepeatCase& c, std::ostream* out) {
    *out << c.name;
}

// Kept as a type of its own because googletest ties the parameter type to the fixture, and these
// rows carry no run mode.
class RepeatedOption : public testing::TestWithParam<RepeatCase> {};

// Repeats are caught while the words are parsed, so cli_request is not called at all. The
// comparison is with the whole error, and an empty one means the repeat is allowed.
TEST_P(RepeatedOption, IsRefusedUnlessItIsAList) {
    host::CommandLine line =
        test_support::parse_words(GetParam().args, quarvel::cli_long_options());
    EXPECT_EQ(line.error, GetParam().error);
}

// Places count the words from 1, and a value in a word of its own counts too. In --printer a
// --printer b the second --printer is word 3; in --printer=a m --printer=b it is word 3 again,
// since each option and its value are one word and the m is counted. HelpAndVersion mixes the
// short and long spellings.
INSTANTIATE_TEST_SUITE_P(
    Lines, RepeatedOption,
    testing::Values(RepeatCase{"Printer",
                               {"--printer", "a", "--printer", "b"},
                               "option --printer is given twice (argument 3)"},
                    RepeatCase{"PrinterWithEqualsSign",
                               {"--printer=a", "m", "--printer=b"},
                               "option --printer is given twice (argument 3)"},
                    RepeatCase{"Key",
                               {"--make-record", "a.bin", "--key", "A", "--key", "B"},
                               "option --key is given twice (argument 5)"},
                    RepeatCase{"Top",
                               {"--identify", "--top", "1", "--top", "2"},
                               "option --top is given twice (argument 4)"},
                    RepeatCase{"Threads",
                               {"--identify", "--threads=1", "--threads=2"},
                               "option --threads is given twice (argument 3)"},
                    RepeatCase{"Json",
                               {"--identify", "--json", "--json"},
                               "option --json is given twice (argument 3)"},
                    RepeatCase{"Identify",
                               {"--identify", "a.bin", "--identify"},
                               "option --identify is given twice (argument 3)"},
                    RepeatCase{"MakeRecord",
                               {"--make-record", "a.bin", "--make-record", "b.bin"},
                               "option --make-record is given twice (argument 3)"},
                    RepeatCase{"Interleave",
                               {"--identify", "--interleave", "--interleave", "e", "o"},
                               "option --interleave is given twice (argument 3)"},
                    RepeatCase{"RomTwiceIsAPair", {"--rom", "e.bin", "--rom", "o.bin"}, ""},
                    RepeatCase{"UnlikeIsAList",
                               {"--make-record", "a.bin", "--unlike", "b.bin", "--unlike", "c.bin"},
                               ""},
                    RepeatCase{
                        "HelpAndVersion", {"-h", "--help", "-h", "-V", "--version", "-V"}, ""}),
    test_support::CaseName());

// The values of --top, --threads and --key: a wrong one is named with its option, where it
// stood and what the option takes, before anything is read.
struct ValueCase {
    std::string name;
    std::vector<std::string> args;
    std::string error;  // the whole error
};
void PrintTo(const ValueCase& c, std::ostream* out) {
    *out << c.name;
}

class OptionValue : public testing::TestWithParam<ValueCase> {};

// The parse accepts these values as plain text; their ranges and characters are checked by
// cli_request, which must still know at which word the option stood.
TEST_P(OptionValue, IsNamedWithItsPlaceAndRange) {
    host::CommandLine line =
        test_support::parse_words(GetParam().args, quarvel::cli_long_options());
    // Guards that split: a value refused already by the parse would end the case here, before the
    // message under test is made.
    ASSERT_EQ(line.error, "");
    EXPECT_EQ(quarvel::cli_request(line).error, GetParam().error);
}

// The place given is the option's, not the value's: in --identify a.bin --top -1 the message says
// argument 3, where --top stands, though -1 is word 4. The limits are tried one step outside:
// 2147483648 is one more than the largest 32-bit signed number, and the key of nine K's is one
// character over the limit of 8.
INSTANTIATE_TEST_SUITE_P(
    Lines, OptionValue,
    testing::Values(
        ValueCase{"TopNegative",
                  {"--identify", "a.bin", "--top", "-1"},
                  "--top needs a whole number from 0 to 2147483647, not \"-1\" (argument 3)"},
        ValueCase{"TopTooLarge",
                  {"--identify", "--top=2147483648"},
                  "--top needs a whole number from 0 to 2147483647, not \"2147483648\" (argument "
                  "2)"},
        ValueCase{"ThreadsNotANumber",
                  {"--threads", "all", "--identify"},
                  "--threads needs a whole number from 0 (one per core) to 4294967295, not "
                  "\"all\" (argument 1)"},
        ValueCase{"KeyEmpty",
                  {"--make-record", "a.bin", "--key", ""},
                  "option --key: the key is empty (argument 3)"},
        ValueCase{"KeyTooLong",
                  {"--make-record", "--key=KKKKKKKKK", "a.bin"},
                  "option --key: the key \"KKKKKKKKK\" is longer than 8 characters (argument 2)"},
        ValueCase{"KeyWithASmallLetter",
                  {"--make-record", "a.bin", "--key", "Ab"},
                  "option --key: the key \"Ab\" holds a character other than a capital letter, a "
                  "digit, '-', '_' or '&' (argument 3)"}),
    test_support::CaseName());

// The expected tail and image are compared only when the error is empty, so the rows that expect
// an error leave them blank without claiming anything about them.
struct WordsCase {
    std::string name;
    std::vector<std::string> args;
    // The letter words as typed, joined with single spaces and with the image's word left out: m
    // bios.bin s gives "m s". Case and slashes are kept.
    std::string tail;                      // the option letters the start-up reads
    std::optional<std::string> rom_image;  // the word that names the image
    std::string error;                     // the whole error; empty when the line is right
};
void PrintTo(const WordsCase& c, std::ostream* out) {
    *out << c.name;
}

class InteractiveWords : public testing::TestWithParam<WordsCase> {};

// The interactive program's words: DOS-style option letters, or one word that names an
// existing file (the image, not read for its letters), or an error naming the word.
TEST_P(InteractiveWords, AreLettersOneImageOrAnError) {
    // The rows name their files relative to the current directory, so the test relies on TempDir
    // making its directory the current one. It has to stand before cli_request, which looks the
    // words up on disk.
    test_support::TempDir dir;
    // Nothing but FFh bytes, so no system BIOS; the rows that name it still expect no error,
    // because at this stage a word only has to name an existing file.
    dir.write("bios.bin", std::string(65536, '\xFF'));
    // Gives the row ALetterNamedLikeAFile its conflict. Without this file the row would pass
    // whether the letters or the files were tried first.
    dir.write("s", "a file named like a letter");
    host::CommandLine line =
        test_support::parse_words(GetParam().args, quarvel::cli_long_options());
    // Holds for the unknown option -q as well: short options have to get through the parse, since
    // -M is one of the DOS forms of a letter, and cli_request refuses the wrong ones.
    ASSERT_EQ(line.error, "");
    quarvel::CliRequest request = quarvel::cli_request(line);
    EXPECT_EQ(request.error, GetParam().error);
    if (GetParam().error.empty()) {
        EXPECT_EQ(request.mode, quarvel::CliMode::interactive);
        EXPECT_EQ(request.tail, GetParam().tail);
        // Two optionals are equal when both are empty or both hold the same word, so a row with
        // std::nullopt also fails if some word is wrongly taken for the image.
        EXPECT_EQ(request.rom_image, GetParam().rom_image);
    }
}

// A leading slash does not settle what a word is: /m/S holds only the letters and stays in the
// tail, while /tmp holds others and is looked up as a path, so that row needs a /tmp directory on
// the machine. TwoImages spells the same file in two ways and is still refused, because a second
// image word is one too many whatever it points to. Its place is 3, as the m between them counts.
INSTANTIATE_TEST_SUITE_P(
    Lines, InteractiveWords,
    testing::Values(
        WordsCase{"Nothing", {}, "", std::nullopt, ""},
        WordsCase{"TheLettersInTheirDosForms",
                  {"m", "/s", "-M", "ms", "/m/S"},
                  "m /s -M ms /m/S",
                  std::nullopt,
                  ""},
        // bios.bin holds an s: the image's word is not read for the letters.
        WordsCase{"AnImage", {"bios.bin"}, "", "bios.bin", ""},
        WordsCase{"AnImageAndLetters", {"m", "bios.bin", "s"}, "m s", "bios.bin", ""},
        // A word of letters stays the letters, even beside a file of that name.
        WordsCase{"ALetterNamedLikeAFile", {"s"}, "s", std::nullopt, ""},
        WordsCase{"AnImageAfterTheRomOption",
                  {"--rom", "bios.bin", "bios.bin"},
                  "",
                  std::nullopt,
                  "unexpected argument \"bios.bin\" after --rom bios.bin (argument 3): the ROM "
                  "image is named already"},
        WordsCase{"TwoImages",
                  {"bios.bin", "m", "./bios.bin"},
                  "",
                  std::nullopt,
                  "unexpected argument \"./bios.bin\" (argument 3): the ROM image is named "
                  "already"},
        WordsCase{"AMissingFile",
                  {"missing.bin"},
                  "",
                  std::nullopt,
                  "unexpected argument \"missing.bin\" (argument 1): no such file, nor the "
                  "option letters m and s"},
        // Other letters beside m and s were ignored once; now they are refused.
        WordsCase{"OtherLetters",
                  {"x", "s"},
                  "",
                  std::nullopt,
                  "unexpected argument \"x\" (argument 1): no such file, nor the option "
                  "letters m and s"},
        WordsCase{"ADirectory",
                  {"."},
                  "",
                  std::nullopt,
                  "unexpected argument \".\" (argument 1): is a directory, not a ROM image"},
        WordsCase{"ADirectoryAfterLetters",
                  {"m", "/tmp"},
                  "",
                  std::nullopt,
                  "unexpected argument \"/tmp\" (argument 2): is a directory, not a ROM image"},
        WordsCase{
            "AnUnknownShortOption", {"-q"}, "", std::nullopt, "unknown option -q (argument 1)"}),
    test_support::CaseName());

TEST(RunMakeRecord, AnUnreadableImageIsAnErrorNamingIt) {
    // Nothing is written into it: the fresh directory makes sure that no missing.bin happens to
    // lie where the test runs.
    test_support::TempDir dir;
    // The first argument holds the image and its odd half, with an empty second name for an image
    // in one piece. The second is the key, and std::nullopt asks for the one made from the file
    // name.
    quarvel::CliOutput output = quarvel::run_make_record({"missing.bin", ""}, std::nullopt);
    EXPECT_EQ(output.status, 2);
    // Standard output carries the record, so it must stay empty on failure; a caller that
    // redirects it into a file gets no half-made line.
    EXPECT_EQ(output.out, "");
    EXPECT_NE(output.err.find("missing.bin"), std::string::npos) << output.err;
}

TEST(RunMakeRecord, AnUnreadableImageToTellApartIsAnErrorNamingIt) {
    test_support::TempDir dir;
    // The first image has to be good enough to get past its own checks, so that the error can only
    // come from the sibling. FFh bytes fill the whole 64 KiB segment, and the reset jump and the
    // date are then put at its end.
    std::string image(65536, '\xFF');
    // Five bytes of far jump (EAh, offset E05Bh, segment F000h) and eight of date make 13, at
    // FFF0h to FFFCh. The length is passed because the jump holds a zero byte, at which a string
    // built from the bare literal would end. The literal is in two pieces because the date's
    // digits would otherwise be read as part of the escape \xF0.
    image.replace(0xFFF0, 13,
                  std::string("\xEA\x5B\xE0\x00\xF0"
                              "01/01/90",
                              13));
    dir.write("rom.bin", image);
    // The third argument lists the images the record must be told apart from, as --unlike does on
    // the command line.
    quarvel::CliOutput output =
        quarvel::run_make_record({"rom.bin", ""}, std::nullopt, {"missing-sibling.bin"});
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out, "");
    EXPECT_NE(output.err.find("missing-sibling.bin"), std::string::npos) << output.err;
    // Named once, in the image reader's words.
    EXPECT_EQ(output.err,
              "quarvel: cannot read the ROM image missing-sibling.bin: No such file or "
              "directory\n");
}

TEST(RunMakeRecord, AnEmptyImageIsAnErrorNamingIt) {
    test_support::TempDir dir;
    // The file exists and opens, so this reaches a different refusal from that of a missing file,
    // one made after the reading.
    dir.write("empty.bin", "");
    quarvel::CliOutput output = quarvel::run_make_record({"empty.bin", ""}, std::nullopt);
    EXPECT_EQ(output.status, 2);
    EXPECT_NE(output.err.find("empty.bin: the file is empty"), std::string::npos) << output.err;
}

// An endless device is refused once the image reader's limit is passed, instead of
// growing without end; an image of any size on a disk costs its last 64 KiB.
TEST(RunMakeRecord, AnEndlessImageIsRefusedAndAHugeOneReadFromItsEnd) {
    // Reading this device never reaches an end, so without the limit this call would not return.
    quarvel::CliOutput endless = quarvel::run_make_record({"/dev/zero", ""}, std::nullopt);
    EXPECT_EQ(endless.status, 2);
    EXPECT_EQ(endless.out, "");
    EXPECT_EQ(endless.err,
              "quarvel: cannot use the ROM image /dev/zero: it goes on past 64 MiB, more than any "
              "ROM holds\n");

    test_support::TempDir dir;
    dir.write("top.bin", test_support::system_image_bytes(8192));
    // The reference for the comparison below: 8 KiB alone in a file. The key is given so that both
    // runs use the same one.
    quarvel::CliOutput small = quarvel::run_make_record({"top.bin", ""}, std::string("K"));
    // The large file goes into a directory of its own so that it can also be called top.bin. The
    // record shows the file name, and another name would make the two outputs differ.
    std::filesystem::create_directory("big");
    {
        // The braces close the stream, and with that write out its buffer, before the image is
        // read back.
        std::ofstream out("big/top.bin", std::ios::binary);
        // Seeks to 64 KiB before the 8 GiB mark without writing what comes before. On a file
        // system that supports holes the skipped part takes almost no room; it reads as zeros.
        out.seekp(static_cast<std::streamoff>((8ull << 30) - 65536));
        // The last 64 KiB are 57344 bytes of FFh and then the same 8192 bytes as in the small
        // file, so the file ends exactly at 8 GiB and the image sits at the top of the segment.
        out << std::string(65536 - 8192, '\xFF') << test_support::system_image_bytes(8192);
    }
    quarvel::CliOutput huge = quarvel::run_make_record({"big/top.bin", ""}, std::string("K"));
    // Checked before the outputs are compared, since two failed runs would both print nothing and
    // look equal.
    ASSERT_EQ(huge.status, 0) << huge.err;
    // The image is larger than the segment: its range is found from the FFh bytes below.
    EXPECT_EQ(huge.out, small.out);
}

TEST(RunMakeRecord, AKeyTheDatabaseCannotCarryIsRefused) {
    test_support::TempDir dir;
    dir.write("rom.bin", test_support::system_image_bytes(8192));
    // The record is a line of quoted fields, so a quote inside the key would end its field early.
    // The key is handed over directly here, without cli_request, so run_make_record has to check
    // it itself.
    quarvel::CliOutput output = quarvel::run_make_record({"rom.bin", ""}, std::string("A\"B"));
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(output.out, "");
    EXPECT_NE(output.err.find("key"), std::string::npos) << output.err;
}

TEST(RunMakeRecord, TheKeyDefaultsToTheFileNameAndTheCrcToTheImagesRange) {
    test_support::TempDir dir;
    // 8 KiB at the top of the segment: the range, and the CRC, start at FE000h.
    dir.write("small-at.rom", test_support::system_image_bytes(8192));
    quarvel::CliOutput output = quarvel::run_make_record({"small-at.rom", ""}, std::nullopt);
    ASSERT_EQ(output.status, 0) << output.err;
    // The quotes and commas on both sides pin the whole field: the extension must be gone and the
    // letters capitals, and a longer key that merely contains SMALL-AT does not match.
    EXPECT_NE(output.out.find("\",\"SMALL-AT\",\""), std::string::npos) << output.out;
    EXPECT_NE(output.out.find("\",\"FE000\",\""), std::string::npos) << output.out;
}

// An image that is no system BIOS gets no record, and the message says what it is.
TEST(RunMakeRecord, AnImageThatIsNoSystemBiosIsRefused) {
    test_support::TempDir dir;
    std::string system = test_support::system_image_bytes(16384);
    std::string even;
    // Takes the bytes at even offsets, as the even chip of a 16-bit pair holds them: 8 KiB out of
    // the 16 KiB image.
    for (std::size_t i = 0; i < system.size(); i += 2) {
        even.push_back(system[i]);
    }
    // The header of an option ROM: 55h AAh, then the size in blocks of 512 bytes. 10h is 16
    // blocks, or 8192 bytes, which is the 3 header bytes and the 8189 bytes of filler.
    dir.write("option.rom", std::string("\x55\xAA\x10", 3) + std::string(8189, '\x90'));
    dir.write("even.bin", even);
    quarvel::CliOutput other = quarvel::run_make_record({"option.rom", ""}, std::nullopt);
    EXPECT_EQ(other.status, 2);
    EXPECT_EQ(other.out, "");
    EXPECT_EQ(other.err,
              "quarvel: option.rom: not a system BIOS image (no reset jump at FFFF0h and BIOS "
              "date at FFFF5h), so no record is made\n");
    // The date at FFFF5h but no reset jump (the lower parts of IBM's PS/1 flash images):
    // only the jump is said to be missing.
    std::string no_jump = system;
    // The image ends at the top of the address range, so the byte 16 from its end stands at FFFF0h
    // and is the first of the reset jump. The date starts five bytes later and is left as it was.
    no_jump[no_jump.size() - 16] = '\xCC';
    dir.write("no_jump.bin", no_jump);
    quarvel::CliOutput dated = quarvel::run_make_record({"no_jump.bin", ""}, std::nullopt);
    EXPECT_EQ(dated.status, 2);
    EXPECT_EQ(dated.err,
              "quarvel: no_jump.bin: not a system BIOS image (no reset jump at FFFF0h), so no "
              "record is made\n");
    // The even half alone lacks the jump and the date in their places too, but the message has to
    // recognise it as half of a pair and name the option that helps.
    quarvel::CliOutput half = quarvel::run_make_record({"even.bin", ""}, std::nullopt);
    EXPECT_EQ(half.status, 2);
    EXPECT_NE(half.err.find("even.bin: one half of an interleaved pair: give both halves with "
                            "--interleave"),
              std::string::npos)
        << half.err;
}

// A pair gives the record of the image its halves make; named the other way round, the
// same record, and standard error says which half is which.
TEST(RunMakeRecord, APairInEitherOrderGivesTheRecordOfItsImage) {
    test_support::TempDir dir;
    std::string system = test_support::system_image_bytes(16384);
    // The text is exactly 44 characters long, as many as it replaces, so the image keeps its size
    // and the jump and date at its end stay put. It can be read only when the two halves are
    // joined in the right order.
    system.replace(8192, 44, "Copyright (C) 1990 Example Systems Inc. V1.0");
    std::string halves[2];
    for (std::size_t i = 0; i < system.size(); ++i) {
        // Even offsets go to halves[0] and odd ones to halves[1]: of the "Co" at 8192 and 8193,
        // the C lands in the even half and the o in the odd half, both at offset 4096.
        halves[i % 2].push_back(system[i]);
    }
    dir.write("whole.bin", system);
    dir.write("even.bin", halves[0]);
    dir.write("odd.bin", halves[1]);
    // One fixed key for the three runs; keys made from the file names would differ and hide
    // whether the rest of the records agree.
    quarvel::CliOutput whole = quarvel::run_make_record({"whole.bin", ""}, std::string("PAIR"));
    ASSERT_EQ(whole.status, 0) << whole.err;
    quarvel::CliOutput pair =
        quarvel::run_make_record({"even.bin", "odd.bin"}, std::string("PAIR"));
    ASSERT_EQ(pair.status, 0) << pair.err;
    EXPECT_EQ(pair.err, "");
    quarvel::CliOutput swapped =
        quarvel::run_make_record({"odd.bin", "even.bin"}, std::string("PAIR"));
    ASSERT_EQ(swapped.status, 0) << swapped.err;
    // The wrong order is put right and reported, not refused: the status above is 0 although
    // standard error has text.
    EXPECT_EQ(swapped.err,
              "quarvel: the pair was given in the wrong order: even.bin is the even half, "
              "odd.bin the odd half\n");
    // The records differ only in the file name they show for the machine.
    auto without_name = [](std::string line, const std::string& name) {
        // The name has to be in the record: if find comes back empty-handed, replace throws
        // std::out_of_range and the test fails instead of comparing unchanged lines.
        line.replace(line.find(name), name.size(), "IMAGE");
        return line;
    };
    // A pair goes by the name of its even half.
    EXPECT_EQ(without_name(pair.out, "even.bin"), without_name(whole.out, "whole.bin"));
    // Compared without replacing any name, so the swapped run must also show even.bin, though
    // odd.bin was named first.
    EXPECT_EQ(swapped.out, pair.out);
}

TEST(RunOnAllCores, RunsEveryIndexOnce) {
    for (unsigned threads : {0u, 1u, 3u, 64u}) {
        // Built by count, which sets the counters to zero; atomics can be neither copied nor
        // moved, so the vector must have its full size from the start. They are atomic because the
        // calls may run on several threads at once.
        std::vector<std::atomic<int>> runs(100);
        base::run_on_all_cores(
            runs.size(), [&](std::size_t i) { ++runs[i]; }, threads);
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "index " << i << " with " << threads << " threads";
        }
    }
    // With no indexes the call has to return without running the work even once.
    base::run_on_all_cores(0, [](std::size_t) { FAIL() << "no work to do"; });
}

// Each index once, each on a thread number below threads_for, and no thread number in use
// twice at the same time: state kept per thread number is never shared.
TEST(RunOnThreads, GivesEachThreadANumberOfItsOwn) {
    for (unsigned threads : {0u, 1u, 3u, 64u}) {
        std::vector<std::atomic<int>> runs(500);
        // Asked with the same two arguments as the run below, so that it gives the number of
        // threads that run will use, and busy gets one slot for each.
        const unsigned used = base::threads_for(runs.size(), threads);
        std::vector<std::atomic<int>> busy(used);
        std::atomic<int> faults{0};
        base::run_on_threads(
            runs.size(),
            [&](std::size_t i, unsigned thread) {
                // The range is tested first, so a number that is too large never indexes busy. The
                // increment returns the old value: anything but 0 means that another call is using
                // the same thread number at this moment.
                if (thread >= used || busy[thread]++ != 0) {
                    // Counted here and checked after the run. The early return leaves the slot
                    // marked busy and the index uncounted, so one clash can add further faults and
                    // also fails the check of runs.
                    ++faults;
                    return;
                }
                ++runs[i];
                // Gives other threads a chance to run while this slot is marked busy, which makes
                // a shared number more likely to be noticed.
                std::this_thread::yield();
                --busy[thread];
            },
            threads);
        EXPECT_EQ(faults.load(), 0) << threads << " threads";
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "index " << i << " with " << threads << " threads";
        }
    }
    // The number asked for is cut down to the number of indexes but never below one: 0 indexes
    // give 1, 3 indexes with 8 threads give 3, and 100 give the full 8.
    EXPECT_EQ(base::threads_for(0, 8), 1u);
    EXPECT_EQ(base::threads_for(3, 8), 3u);
    EXPECT_EQ(base::threads_for(100, 8), 8u);
}

// Each index's work once, and its result taken on the calling thread in index order, each
// after its work; an error while taking results stops the work and comes out.
TEST(RunInOrderWith, TakesEveryResultInOrderOnTheCallingThread) {
    const std::thread::id caller = std::this_thread::get_id();
    for (unsigned threads : {0u, 1u, 3u, 64u}) {
        std::vector<std::atomic<int>> runs(300);
        // This vector and the two flags below have no lock, as only the taking step touches them
        // and it is expected to stay on the calling thread.
        std::vector<std::size_t> taken;
        bool on_caller = true;
        bool after_work = true;
        base::run_in_order_with(
            runs.size(),
            [&](std::size_t i) {
                // Every seventh index gives way to other threads before it counts, so that work
                // tends to finish out of order and the ordering is really put to use.
                if (i % 7 == 0) {
                    std::this_thread::yield();
                }
                // Counted as the last step of the work, so a 1 seen when the result is taken means
                // that the work for this index is finished.
                ++runs[i];
            },
            [&](std::size_t i) {
                // Joined with the earlier value, so a single wrong call leaves the flag false to
                // the end.
                on_caller = on_caller && std::this_thread::get_id() == caller;
                after_work = after_work && runs[i].load() == 1;
                taken.push_back(i);
            },
            threads);
        EXPECT_TRUE(on_caller) << threads << " threads";
        EXPECT_TRUE(after_work) << threads << " threads";
        // Has to stop the test on a mismatch, because the loop below reads taken at every index of
        // runs.
        ASSERT_EQ(taken.size(), runs.size()) << threads << " threads";
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].load(), 1) << "index " << i << " with " << threads << " threads";
            EXPECT_EQ(taken[i], i) << threads << " threads";
        }
    }
    std::atomic<int> worked{0};
    EXPECT_THROW(base::run_in_order_with(
                     1000, [&](std::size_t) { ++worked; },
                     [](std::size_t i) {
                         // Thrown from the taking step, not from the work, with most of the 1000
                         // results still to be taken.
                         if (i == 10) {
                             throw std::runtime_error("stop");
                         }
                     },
                     4),
                 std::runtime_error);
    // How far the workers get before the error stops them depends on timing, so only the upper
    // bound can be checked.
    EXPECT_LE(worked.load(), 1000);
    base::run_in_order_with(
        0, [](std::size_t) { FAIL() << "no work to do"; },
        [](std::size_t) { FAIL() << "nothing to take"; });
}

}  // namespace
