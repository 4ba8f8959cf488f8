// TALVOR's parts: the address conversion, the line rules, the positional splitting, the
// statistics and the pace of the progress number.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/plain_console.h"
#include "host/stream_file.h"
#include "talvor/address.h"
#include "talvor/console_view.h"
#include "talvor/database_lines.h"
#include "talvor/fatal_stop.h"
#include "talvor/statistics.h"

#include "support/case_name.h"
#include "support/work_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// ---------------------------------------------------------------------------------------
// Address texts.

struct AddressCase {
    // Held as a std::string and not a C string, so that one row can carry a NUL inside the text.
    std::string text;
    // When false, the test stops after checking that no value came back, so the three fields below
    // are only fillers in such rows.
    bool valid;
    std::uint32_t value;
    const char* display;
    // In these rows the flag is true exactly where the displayed segment is below F000. The row
    // 12345678 shows that the segment decides and not the raw value: 0x12345678 is far above
    // 0xF0000, yet its segment is 4567 and it is flagged.
    bool bad;
};

class TalvorAddress : public testing::TestWithParam<AddressCase> {};

TEST_P(TalvorAddress, ValueDisplayFormAndFlag) {
    const AddressCase& c = GetParam();
    std::optional<std::uint32_t> value = talvor::address_value(c.text);
    // ASSERT ends the test on a mismatch, so the checks below never dereference an empty optional.
    ASSERT_EQ(value.has_value(), c.valid) << "'" << c.text << "'";
    if (!c.valid) {
        return;
    }
    EXPECT_EQ(*value, c.value);
    // The lowest hex digit becomes the offset and the digits above it the segment: 0xabcde gives
    // ABCD:000E. For 0x12345678 the shift by one digit leaves 0x1234567, whose low 16 bits are
    // 4567, and the offset is 8.
    EXPECT_EQ(talvor::display_form(*value), c.display);
    EXPECT_EQ(talvor::is_possible_bad_address(*value), c.bad);
}

// The valid rows have one to eight hex digits in either letter case; leading zeros and trailing
// spaces are accepted. The others pin what is refused: no digits, a leading space, nine digits, a
// sign, a 0x prefix, a space between digits, a tab or a NUL. The s suffix on the last text keeps
// its NUL, which a plain C string conversion would drop.
INSTANTIATE_TEST_SUITE_P(
    Texts, TalvorAddress,
    testing::Values(
        AddressCase{"FFFF5", true, 0xffff5, "FFFF:0005", false},
        AddressCase{"ffff5", true, 0xffff5, "FFFF:0005", false},
        AddressCase{"F000E", true, 0xf000e, "F000:000E", false},
        AddressCase{"0FFFF5", true, 0xffff5, "FFFF:0005", false},
        AddressCase{"E0000", true, 0xe0000, "E000:0000", true},
        AddressCase{"EFFFF", true, 0xeffff, "EFFF:000F", true},
        AddressCase{"F0000", true, 0xf0000, "F000:0000", false},
        AddressCase{"0", true, 0, "0000:0000", true},
        AddressCase{"aBcDe", true, 0xabcde, "ABCD:000E", true},
        // Beyond 20 bits the segment keeps its low 16 bits.
        AddressCase{"FFFFFE", true, 0xfffffe, "FFFF:000E", false},
        AddressCase{"12345678", true, 0x12345678, "4567:0008", true},
        AddressCase{"FFFFFFFF", true, 0xffffffff, "FFFF:000F", false},
        AddressCase{"FE000   ", true, 0xfe000, "FE00:0000", false},
        AddressCase{"", false, 0, "", false}, AddressCase{" ", false, 0, "", false},
        AddressCase{" FE000", false, 0, "", false}, AddressCase{"123456789", false, 0, "", false},
        AddressCase{"0x1234", false, 0, "", false}, AddressCase{"-1", false, 0, "", false},
        AddressCase{"+1", false, 0, "", false}, AddressCase{"FE 00", false, 0, "", false},
        AddressCase{"FE00G", false, 0, "", false}, AddressCase{"FE000\t", false, 0, "", false},
        AddressCase{"FE00\0"s, false, 0, "", false}),
    [](const testing::TestParamInfo<AddressCase>& case_info) {
        // GoogleTest wants every name in a suite to be unique and made of plain identifier
        // characters. The index gives the uniqueness, whatever the text is reduced to, and
        // "no_digits" stands in where nothing is left of it.
        std::string text = test_support::identifier_from(case_info.param.text);
        return std::to_string(case_info.index) + "_" + (text.empty() ? "no_digits" : text);
    });

TEST(TalvorAddress, BadTextStopsWithTheConversionMessage) {
    try {
        // The call has to leave by exception; if it returns, the FAIL below it is reached. The
        // message must repeat the text exactly as it was passed in.
        talvor::address_value_or_stop("F000Z");
        FAIL() << "no fatal stop";
    } catch (const talvor::FatalStop& stop) {
        EXPECT_EQ(stop.message, "Error converting address (F000Z) to normalized Pointer!");
    }
}

// ---------------------------------------------------------------------------------------
// Line rules, read through the host's stream reader from a real file.

// The lines of `bytes` as the run reads them; a failed read shows as "<failed>", a line
// too long as "<too long>" and the characters it keeps.
std::vector<std::string> lines_of(std::string_view bytes) {
    test_support::WorkDir dir("talvor-lines");
    dir.write("QUARVEL.DBA", std::string(bytes));
    // The file was written as QUARVEL.DBA and is opened in lower case, so on a case-sensitive file
    // system these tests also depend on the reader finding a name whatever its letter case.
    base::Result<host::StreamReader> in =
        host::StreamReader::open(dir.path().string(), "quarvel.dba");
    if (!in) {
        return {"<not opened>"};
    }
    std::vector<std::string> lines;
    std::string line;
    // The end of the input is recognised here, before each read. That is why a read that then
    // yields no line counts as a failure and not as the end.
    while (talvor::more_lines(*in)) {
        talvor::LineRead read = talvor::read_line(*in, line);
        if (read == talvor::LineRead::none) {
            lines.push_back("<failed>");
            // Without leaving the loop, a read that keeps failing could add the same marker
            // without end.
            break;
        }
        // The prefix keeps a cut line apart from a line of exactly 1024 characters, whose kept
        // text would be the same.
        lines.push_back(read == talvor::LineRead::too_long ? "<too long>" + line : line);
    }
    return lines;
}

struct LineCase {
    const char* name;
    // A std::string, since one case has a NUL in the middle of its bytes.
    std::string bytes;
    std::vector<std::string> lines;
};

class TalvorLines : public testing::TestWithParam<LineCase> {};

TEST_P(TalvorLines, SplitsAsTheLineRulesSay) {
    EXPECT_EQ(lines_of(GetParam().bytes), GetParam().lines);
}

const std::string x1024(1024, 'x');
// What lines_of gives for any overlong line of x: the cases with 1030 and with 2000 characters
// both keep the first 1024, and the rest is dropped up to the line end, so the next line starts
// clean.
const std::string too_long = "<too long>" + x1024;

// CR, LF and CR LF each end a line, and only an LF directly after a CR belongs to it. The byte 1A
// ends the input at a line start and is data elsewhere, except at the end of a last line without a
// line end. Literals are split after \x1a because a hex escape would swallow a following b. In
// exactly_1024_across_buffer_loads the first line and its LF leave 999 bytes of the first load, so
// the line of x has 999 characters there and 25 in the next.
INSTANTIATE_TEST_SUITE_P(
    Cases, TalvorLines,
    testing::Values(
        LineCase{"crlf", "a\r\nb\r\n", {"a", "b"}}, LineCase{"cr_alone", "a\rb\r", {"a", "b"}},
        LineCase{"lf_alone", "a\nb\n", {"a", "b"}},
        LineCase{"mixed_line_ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        LineCase{"second_lf_is_an_empty_line", "a\r\n\nb\r\n", {"a", "", "b"}},
        LineCase{"lf_then_cr_are_two_line_ends", "a\n\rb", {"a", "", "b"}},
        LineCase{"lf_ends_a_long_line", std::string(1030, 'x') + "\nb", {too_long, "b"}},
        LineCase{"empty_line", "a\r\r\nb", {"a", "", "b"}},
        LineCase{"only_a_line_end", "\r\n", {""}},
        LineCase{"end_mark_at_line_start",
                 "a\r\n\x1a"
                 "b\r\n",
                 {"a"}},
        LineCase{"end_mark_inside_a_line",
                 "a\x1a"
                 "b\r\n",
                 {"a\x1a"
                  "b"}},
        LineCase{"end_mark_before_cr_stays", "abc\x1a\r\n", {"abc\x1a"}},
        LineCase{"last_line_loses_trailing_end_marks", "abc\x1a\x1a", {"abc"}},
        LineCase{"last_line_without_cr", "a\r\nbc", {"a", "bc"}},
        LineCase{"nul_ends_the_used_part", "a\0b\r\nc"s, {"a", "c"}}, LineCase{"nothing", "", {}},
        LineCase{"only_an_end_mark", "\x1a", {}},
        LineCase{"long_line_keeps_1024", std::string(2000, 'x') + "\r\nb", {too_long, "b"}},
        LineCase{"long_last_line", std::string(1030, 'x') + "\x1a\x1a", {too_long}},
        LineCase{"exactly_1024", x1024 + "\r\n", {x1024}},
        LineCase{"one_more_is_too_long", x1024 + "x\r\nb\r\n", {too_long, "b"}},
        // The end marks that a last line loses do not count to its length.
        LineCase{"exactly_1024_before_end_marks", x1024 + "\x1a\x1a", {x1024}},
        // A line of 1024 that the end of a buffer load cuts in two.
        LineCase{"exactly_1024_across_buffer_loads",
                 std::string(host::StreamReader::buffer_bytes - 1000, 'y') + "\n" + x1024 + "\n",
                 {"<too long>" + std::string(1024, 'y'), x1024}},
        // A CR that ends one buffer load and the LF that begins the next.
        LineCase{"line_end_across_buffer_loads",
                 std::string(host::StreamReader::buffer_bytes - 1, 'x') + "\r\nnext\r\n",
                 {too_long, "next"}},
        LineCase{"lf_at_the_start_of_a_buffer_load",
                 std::string(host::StreamReader::buffer_bytes, 'x') + "\nnext\n",
                 {too_long, "next"}}),
    [](const testing::TestParamInfo<LineCase>& case_info) {
        return std::string(case_info.param.name);
    });

// The prefix "bios_count(" is eleven characters long, so "bios_count" with its ten is too short to
// match. What follows the parenthesis is not looked at, which is why "twelve" passes; letter case
// and a leading space do matter.
TEST(TalvorLines, TotalsLineIsRecognisedByItsFirstElevenCharacters) {
    EXPECT_TRUE(talvor::is_totals_line("bios_count(12)"));
    EXPECT_TRUE(talvor::is_totals_line("bios_count("));
    EXPECT_TRUE(talvor::is_totals_line("bios_count(twelve"));
    EXPECT_FALSE(talvor::is_totals_line("bios_count"));
    EXPECT_FALSE(talvor::is_totals_line("BIOS_COUNT(12)"));
    EXPECT_FALSE(talvor::is_totals_line(" bios_count(12)"));
    EXPECT_FALSE(talvor::is_totals_line(""));
}

// ---------------------------------------------------------------------------------------
// Positional splitting.

struct SplitCase {
    const char* name;
    std::string line;
    std::vector<std::string> first_fields;  // the rest are expected empty
};

class TalvorSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(TalvorSplit, TakesFieldsByPosition) {
    const SplitCase& c = GetParam();
    auto fields = talvor::split_record_line(c.line);
    // Runs over all the fields of the result and not just the listed ones, so a field that is
    // filled when it should have stayed empty fails too.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::string expected = i < c.first_fields.size() ? c.first_fields[i] : "";
        EXPECT_EQ(std::string(fields[i]), expected) << "field " << i + 1;
    }
}

// A value runs from its opening quote to the next quote, and then three characters are skipped,
// the length of a closing quote, a comma and an opening quote. In quote_inside_value, ab ends at
// the stray quote and the skip passes over that quote and cd. The next character is again a quote,
// so the second field is empty; skipping three more leads to e. A value over 255 characters is
// cut, but the next field is still looked for behind its real end.
INSTANTIATE_TEST_SUITE_P(
    Cases, TalvorSplit,
    testing::Values(SplitCase{"three", "known_bios(\"a\",\"b\",\"c\")", {"a", "b", "c"}},
                    SplitCase{"name_not_examined", "anything at all(\"a\",\"b\")", {"a", "b"}},
                    SplitCase{"no_quote_at_all", "bios_count_like(12)", {}},
                    SplitCase{"empty", "", {}},
                    // The separator is skipped by length, without looking at it.
                    SplitCase{"separator_not_checked", "x(\"a\"XYb\"--c\")", {"a", "b", "c"}},
                    SplitCase{"backslash_is_ordinary", "x(\"a\\\",\"b\\n\")", {"a\\", "b\\n"}},
                    // A quote inside a value ends it early and shifts the fields behind it.
                    SplitCase{"quote_inside_value", "x(\"ab\"cd\",\"e\")", {"ab", "", "e"}},
                    SplitCase{"runs_out_of_quotes", "x(\"a\",\"bc", {"a", "bc"}},
                    SplitCase{"empty_fields", "x(\"\",\"\",\"z\")", {"", "", "z"}},
                    SplitCase{"field_cut_to_255",
                              "x(\"" + std::string(300, 'v') + "\",\"w\")",
                              {std::string(255, 'v'), "w"}},
                    SplitCase{"only_17_fields",
                              []() {
                                  // Builds 19 quoted values. The first quote is opened here, each
                                  // turn adds a separator and a number, and the last quote is
                                  // closed on return. Values 18 and 19 must be dropped without
                                  // disturbing the first 17.
                                  std::string line = "x(\"1";
                                  for (int i = 2; i <= 19; ++i) {
                                      line += "\",\"" + std::to_string(i);
                                  }
                                  return line + "\")";
                              }(),
                              {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
                               "14", "15", "16", "17"}}),
    [](const testing::TestParamInfo<SplitCase>& case_info) {
        return std::string(case_info.param.name);
    });

// ---------------------------------------------------------------------------------------
// Statistics.

TEST(TalvorStatistics, BitsNeededPerCharacter) {
    // The rows sit on both sides of each step. The result is the width of the count itself in
    // binary, but at least 4: 15 is 1111 and takes 4 bits, 16 is 10000 and takes 5, and 0 still
    // gives 4.
    struct {
        int distinct;
        int bits;
    } cases[] = {{0, 4},  {15, 4},  {16, 5},  {31, 5},  {32, 6}, {63, 6},
                 {64, 7}, {127, 7}, {128, 8}, {200, 8}, {255, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(talvor::bits_needed(c.distinct), c.bits) << c.distinct;
    }
}

TEST(TalvorStatistics, ValuesCountLengthsAndDistinctCharacters) {
    talvor::Statistics stats;
    // Clearing is more than zeroing: the shortest length starts at 255, as the check on the
    // untouched type below shows, so that a shorter value can lower it. From zero it could never
    // rise to the real minimum.
    talvor::clear_statistics(stats);
    talvor::note_value(stats, talvor::FieldType::copyright, "abca");
    talvor::note_value(stats, talvor::FieldType::copyright, "");
    talvor::note_value(stats, talvor::FieldType::copyright, "\xff\x01");
    const talvor::ValueStatistics& v =
        stats.values[static_cast<std::size_t>(talvor::FieldType::copyright)];
    // The empty value counts as a value of length 0 and so sets the minimum.
    EXPECT_EQ(v.shortest, 0);
    EXPECT_EQ(v.longest, 4);
    // "abca" brings a, b and c, the repeated a counting once, and the last value brings two more
    // bytes, which makes 5.
    EXPECT_EQ(v.distinct, 5);
    // The table is indexed by the unsigned byte. Where char is signed, \xff taken as it is would
    // be index -1.
    EXPECT_TRUE(v.used[0xff]);
    EXPECT_TRUE(v.used[0x01]);
    EXPECT_FALSE(v.used['d']);
    // The other types are untouched.
    EXPECT_EQ(stats.values[0].shortest, 255);
    EXPECT_EQ(stats.values[0].distinct, 0);
}

TEST(TalvorStatistics, AddressKeysFoldLetterCaseOnly) {
    talvor::Statistics stats;
    talvor::clear_statistics(stats);
    talvor::create_location_sets(stats);
    auto note = [&](std::string_view text) {
        // The optional is dereferenced unchecked, so every text passed to this helper must be a
        // valid address.
        talvor::note_address(stats, talvor::FieldType::model_id, text,
                             *talvor::address_value(text));
    };
    note("FFFF5");
    note("ffff5");
    note("FfFf5");
    note("0FFFF5");
    note("FFFF5 ");
    // Location sets are numbered from the first type that has an address, BIOS Date, so Model ID
    // is set 1 although it is number 3 among all field types.
    const talvor::LocationSet& set = stats.locations[1];
    // The first three texts differ only in letter case and share one key. "0FFFF5" and "FFFF5 "
    // convert to the same value 0xffff5 but are different texts, so each gets a key of its own: 3
    // in all.
    EXPECT_EQ(set.distinct, 3u);
    EXPECT_EQ(set.values.size(), 3u);
    EXPECT_EQ(stats.locations[0].distinct, 0u);
}

TEST(TalvorStatistics, TypeNamesInOrder) {
    std::vector<std::string> names;
    for (std::size_t n = 0; n < talvor::field_type_count; ++n) {
        names.emplace_back(talvor::field_type_name(static_cast<talvor::FieldType>(n)));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"Machine", "BIOS", "BIOS Date", "Model ID", "Part Number",
                                        "Compatibility", "Copyright", "OEM Revision"}));
    // Machine and BIOS come first in the type order and have no address, so an address index is
    // two below the type's own number: 0 is BIOS Date and 5 is OEM Revision.
    EXPECT_EQ(talvor::address_type(0), talvor::FieldType::bios_date);
    EXPECT_EQ(talvor::address_type(5), talvor::FieldType::oem_revision);
}

// ---------------------------------------------------------------------------------------
// The progress number on a terminal: at most ten changes a second, the last one always.

TEST(TalvorProgress, TerminalShowsTheNumberAtItsPaceAndAlwaysTheLast) {
    host::PlainConsole console = host::PlainConsole::in_memory(true);
    talvor::ProgressLine progress;
    talvor::show_progress_label(console, progress);
    // The pace is measured from the last number shown, not from the last call. After 1000 the
    // calls at 1050 and 1099 are held back, and 1100 is shown because exactly 100 ms is enough.
    // The number at 1250 restarts the wait, so 7 and 8 are held, which leaves 8 as the latest
    // number still unshown.
    struct {
        std::int64_t at_ms;
        const char* number;
        bool shown;
    } steps[] = {{1000, "1", true},  {1050, "2", false}, {1099, "3", false}, {1100, "4", true},
                 {1150, "5", false}, {1250, "6", true},  {1251, "7", false}, {1300, "8", false}};
    for (const auto& step : steps) {
        // Flushing first puts everything earlier, the label included, into sent(), so the part cut
        // off behind this size comes from this step alone.
        console.flush();
        std::size_t before = console.sent().size();
        talvor::show_progress(console, progress, step.number, step.at_ms);
        console.flush();
        std::string added = console.sent().substr(before);
        // The escape sequence moves the cursor to row 4, column 36, so each number overwrites the
        // one before. The label in its plain form is 35 characters long, so column 36 is the first
        // one behind it.
        EXPECT_EQ(added, step.shown ? "\x1b[4;36H" + std::string(step.number) : "")
            << "at " << step.at_ms;
    }
    std::size_t before = console.sent().size();
    // Takes no time, because the held number 8 must appear even though the pace would still keep
    // it back.
    talvor::finish_progress(console, progress);
    console.flush();
    EXPECT_EQ(console.sent().substr(before), "\x1b[4;36H8");
    // Nothing more once the last number is shown.
    before = console.sent().size();
    talvor::finish_progress(console, progress);
    console.flush();
    EXPECT_EQ(console.sent().substr(before), "");
}

TEST(TalvorProgress, PlainFormShowsOnlyTheLastNumber) {
    host::PlainConsole console = host::PlainConsole::in_memory(false);
    talvor::ProgressLine progress;
    talvor::show_progress_label(console, progress);
    for (int n = 1; n <= 500; ++n) {
        // The calls are a whole second apart, so the terminal's pace would let every number
        // through. That none appears before the finish is due to the plain form alone, which
        // cannot overwrite a number.
        talvor::show_progress(console, progress, std::to_string(n), n * 1000);
    }
    talvor::finish_progress(console, progress);
    // The second call must add nothing, or 500 would stand twice in the output compared below.
    talvor::finish_progress(console, progress);
    console.flush();
    EXPECT_EQ(console.sent(), "Processing BIOS Signature Number:  500");
}

TEST(TalvorProgress, FatalMessageIsCutTo80Characters) {
    host::PlainConsole console = host::PlainConsole::in_memory(false);
    talvor::show_fatal_message(console, std::string(100, 'm'));
    console.flush();
    // The two line ends come on top of the 80 characters and are not counted in the limit.
    EXPECT_EQ(console.sent(), std::string(80, 'm') + "\n\n");
}

}  // namespace
