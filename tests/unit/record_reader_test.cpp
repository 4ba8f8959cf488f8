/*
 * Checks that a signature database is read alike by its two ways in, and that a refusal names the
 * file, the line and what was expected there. read_entries turns text into named entries with
 * typed arguments, which build_signature_table makes into a table; parse_signature_file gives the
 * table from the text in one call, on several threads if asked. Small texts written by hand pin
 * the rules of both, and the last test feeds random files to both and demands equal tables or
 * equal errors. Most record lines come from values() and record_line(), which keep the nineteen
 * texts in field order.
 */
#include "records/record_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "records/signature_db.h"

namespace {

using records::Argument;
using records::Entry;
using records::Word;

// A function that returns a value cannot use ASSERT, so a failed read is recorded and an empty
// list handed back. Callers must check the size before they index the entries.
std::vector<Entry> read_ok(std::string_view text) {
    auto result = records::read_entries(text, "test.dba");
    if (!result) {
        ADD_FAILURE() << result.error().message;
        return {};
    }
    return *result;
}

TEST(RecordReader, TextEscapes) {
    struct Case {
        const char* line;
        std::string value;
    };
    // The raw strings hold what stands in the file, so "a\nb" has a backslash and an n there and
    // one line feed once read. An unknown escape such as \q keeps both characters. The row with
    // \xFA is no raw string because it needs the real bytes, and the blank after \xC4 keeps the b
    // of "bytes" out of the hex number.
    const Case cases[] = {
        {R"(x("plain"))", "plain"},
        {R"(x("a\nb"))", "a\nb"},
        {R"(x("back\\slash"))", "back\\slash"},
        {R"(x("say \"hi\""))", "say \"hi\""},
        {R"(x("\q stays"))", "\\q stays"},
        {R"(x(""))", ""},
        {"x(\"\xFA\xC4 bytes\")", "\xFA\xC4 bytes"},
        {R"(x("(C) 1985, 1986"))", "(C) 1985, 1986"},
    };
    for (const Case& c : cases) {
        auto entries = read_ok(c.line);
        ASSERT_EQ(entries.size(), 1u) << c.line;
        ASSERT_EQ(entries[0].args.size(), 1u) << c.line;
        EXPECT_EQ(std::get<std::string>(entries[0].args[0]), c.value) << c.line;
    }
}

TEST(RecordReader, ArgumentKindsLinesAndBlanks) {
    // CR LF and LF ends are mixed on purpose, with blanks and a tab around the items. The byte 1A
    // ends the file as in DOS: the words behind it are no valid entry and would be an error if
    // they were read.
    auto entries = read_ok(
        "field(cur_model,str,8,22,49)\r\n"
        "\r\n"
        "  txtfield( 0 , 1 ,\t14 , \"Database entry\" )  \r\n"
        "windowsize(22,78)\n"
        "bios_count(-3)\r\n"
        "empty()\r\n"
        "\x1a garbage after the end mark");
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].name, "field");
    // An unquoted name arrives as a Word and a quoted one as a std::string, so the two stay apart.
    // std::get throws if the kind is another one.
    EXPECT_EQ(std::get<Word>(entries[0].args[0]).text, "cur_model");
    EXPECT_EQ(std::get<long long>(entries[0].args[4]), 49);
    EXPECT_EQ(entries[1].line, 3);
    EXPECT_EQ(std::get<std::string>(entries[1].args[3]), "Database entry");
    EXPECT_EQ(entries[2].line, 4);
    EXPECT_EQ(std::get<long long>(entries[3].args[0]), -3);
    // Empty brackets are a valid entry without arguments, not an error.
    EXPECT_TRUE(entries[4].args.empty());
}

TEST(RecordReader, ErrorsNameTheLineAndWhatWasExpected) {
    struct Case {
        std::string text;
        int line;
        std::string expected;
    };
    // Each text has a single fault, and the message tells what could have stood at that point.
    // After "a(1," that is argument 2 or the bracket, since the reader was already past the comma.
    // A control byte is shown as two hex digits, 01h, and not printed raw.
    const Case cases[] = {
        {"a(\"x\")\r\nb(\"y\"\r\n", 2,
         "expected ',' or ')' after argument 1 of b, found the end of the line"},
        {"known_bios(\"a\",\"b)\r\n", 1,
         "expected a closing double quote, found the end of the line"},
        {"known_bios \"a\")\r\n", 1, "expected '(' after known_bios, found '\"'"},
        {"a(\"x\") trailing\r\n", 1, "expected the end of the line after a(...), found 't'"},
        {"\r\n\r\n(\"x\")\r\n", 3, "expected an entry name (a letter or _), found '('"},
        {"a(,)\r\n", 1,
         "expected argument 1 (a text in double quotes, an integer or a name), found ','"},
        {"a(1,\r\n", 1, "expected argument 2 or ')', found the end of the line"},
        {"a(-)\r\n", 1, "expected a digit, found ')'"},
        {"a(99999999999999999999)\r\n", 1, "expected an integer that fits in 64 bits, found '9'"},
        {"a(\x01)\r\n", 1,
         "expected argument 1 (a text in double quotes, an integer or a name), found byte 01h"},
    };
    for (const Case& c : cases) {
        auto result = records::read_entries(c.text, "quarvel.dba");
        ASSERT_FALSE(result) << c.text;
        // The whole message is compared, so a change of wording in the reader has to be made here
        // too.
        EXPECT_EQ(result.error().message,
                  "quarvel.dba, line " + std::to_string(c.line) + ": " + c.expected)
            << c.text;
    }
}

// The separator closes one text and opens the next, and the tail closes the last: a and b give
// known_bios("a","b") with CR LF. The list must not be empty, or a lone quote is left. Nothing is
// escaped, so a value with a quote or a backslash must come already escaped.
std::string record_line(const std::vector<std::string>& values) {
    std::string line = "known_bios(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        line += (i == 0 ? "\"" : "\",\"") + values[i];
    }
    return line + "\")\r\n";
}

// Nineteen texts in the order of the fields. The signature is in field 0 behind "PC " and alone in
// field 4, the model is in field 8, and fields 10, 12, 14 and 16 are empty. The tests below rely
// on these positions when they replace a value by its index.
std::vector<std::string> values(const std::string& sig, const std::string& model) {
    return {"PC " + sig, "BIOS",  "src",   "01/01/90", sig,     "FFFF5", "01/01/90",
            "FFFFE",     model,   "FE000", "",         "FE010", "",      "FE020",
            "",          "FE030", "",      "FE000",    "1234"};
}

TEST(SignatureTable, KeepsFileOrderAndTheCount) {
    // The count says 7 for three records on purpose: it is kept as written and not checked against
    // the records. The signatures are out of alphabetical order so that sorting would show.
    std::string text = record_line(values("B1", "FC")) + record_line(values("A1", "FE")) +
                       record_line(values("C1", "FC")) + "bios_count(7)\r\n";
    auto result = records::parse_signature_file(text, "quarvel.dba");
    ASSERT_TRUE(result);
    const auto& table = *result;
    ASSERT_EQ(table.records.size(), 3u);
    EXPECT_EQ(table.records[0].bios_sig_file, "B1");
    EXPECT_EQ(table.records[2].pc, "PC C1");
    EXPECT_EQ(table.records[1].crc, "1234");
    EXPECT_EQ(table.bios_count, 7);

    // The matches come in file order, B1 before C1. The model must be equal in full, so neither
    // "fc" nor the beginning "F" finds anything.
    auto fc = records::find_by_model(table, "FC");
    ASSERT_EQ(fc.size(), 2u);
    EXPECT_EQ(fc[0].bios_sig_file, "B1");
    EXPECT_EQ(fc[1].bios_sig_file, "C1");
    EXPECT_TRUE(records::find_by_model(table, "fc").empty());
    EXPECT_TRUE(records::find_by_model(table, "F").empty());
    EXPECT_EQ(records::index_of_sig_file(table, "A1"), 1u);
    EXPECT_EQ(records::find_by_sig_file(table, "A1")->pc, "PC A1");
    EXPECT_FALSE(records::find_by_sig_file(table, "a1").has_value());
}

TEST(SignatureTable, FirstOfTwoEqualKeysWinsAndBothAreFound) {
    // The two records differ only in their model, which is how the test can tell that the first
    // one was returned.
    std::string text =
        record_line(values("SAME", "FC")) + record_line(values("SAME", "FE")) + "bios_count(2)\r\n";
    auto table = records::parse_signature_file(text, "x").value();
    EXPECT_EQ(records::find_by_sig_file(table, "SAME")->model, "FC");
    EXPECT_EQ(records::find_all_by_sig_file(table, "SAME").size(), 2u);
}

TEST(SignatureTable, NoCountLineLeavesTheCountUnset) {
    auto table = records::parse_signature_file(record_line(values("A", "FC")), "x").value();
    // A missing count is kept apart from a count of 0, which is why the field is optional.
    EXPECT_FALSE(table.bios_count.has_value());
}

TEST(SignatureTable, EntriesOfTheWrongShapeAreErrors) {
    struct Case {
        std::string text;
        int line;
        std::string expected;
    };
    std::vector<std::string> eighteen = values("A", "FC");
    // This drops the last text, the crc, and leaves 18 arguments.
    eighteen.pop_back();
    const Case cases[] = {
        {"bios_count(1)\r\n" + record_line(eighteen), 2,
         "expected known_bios with 19 texts in double quotes, found 18 arguments"},
        {"known_bios(\"a\",\"b\",\"c\",\"d\",e,\"f\",\"g\",\"h\",\"i\",\"j\",\"k\",\"l\",\"m\","
         "\"n\","
         "\"o\",\"p\",\"q\",\"r\",\"s\")\r\n",
         1,
         "expected a text in double quotes as argument 5 (bios_sig_file) of known_bios, found a "
         "name"},
        {"bios_count(\"3\")\r\n", 1, "expected bios_count with one decimal integer"},
        {"bios_counts(3)\r\n", 1,
         "expected a known_bios(...) or bios_count(...) entry, found bios_counts(...)"},
    };
    for (const Case& c : cases) {
        auto result = records::parse_signature_file(c.text, "quarvel.dba");
        ASSERT_FALSE(result) << c.text;
        EXPECT_EQ(result.error().message,
                  "quarvel.dba, line " + std::to_string(c.line) + ": " + c.expected);
    }
}

// A value may be 255 characters long, as the file form says; a longer one is refused
// with the line and the field, whatever field it is (it would cost without bound to
// score). An escape counts as the one character it stands for.
TEST(SignatureTable, AValueOfMoreThan255CharactersIsRefused) {
    std::vector<std::string> longest = values("A", "FC");
    longest[0] = std::string(255, 'p');
    // The file holds 256 characters here, 254 letters and two backslashes, and the pair counts as
    // one. The whole line stays under 1024 characters, so only the limit on a value is tested.
    longest[12] = std::string(254, 'c') + "\\\\";  // 255 characters once read
    auto fits = records::parse_signature_file(record_line(longest) + "bios_count(1)\r\n", "x");
    ASSERT_TRUE(fits) << fits.error().message;
    EXPECT_EQ(fits->records[0].compatibility.size(), 255u);

    // The first field, two from the middle and the last are tried, to show that the limit does not
    // hang on the field.
    for (std::size_t field : {0u, 6u, 12u, 18u}) {
        std::vector<std::string> over = values("A", "FC");
        over[field] = std::string(256, 'x');
        std::string text = record_line(values("B", "FC")) + record_line(over) + "bios_count(2)\r\n";
        auto result = records::parse_signature_file(text, "quarvel.dba");
        ASSERT_FALSE(result) << field;
        EXPECT_EQ(result.error().message,
                  "quarvel.dba, line 2: expected a text of at most 255 characters as argument " +
                      std::to_string(field + 1) + " (" +
                      std::string(records::signature_fields[field].name) +
                      ") of known_bios, found one of 256");
    }
    // On a line of its own that the line's length refuses first.
    std::vector<std::string> huge = values("A", "FC");
    // A value of this size breaks both limits, and the expected message shows that the line's
    // length is the one reported.
    huge[10] = std::string(30000, 'x');
    auto refused = records::parse_signature_file(record_line(huge), "quarvel.dba");
    ASSERT_FALSE(refused);
    // The text searched for stops after "30", so the exact length of the line, 30000 plus the rest
    // of the record, is left open.
    EXPECT_NE(refused.error().message.find("quarvel.dba, line 1: expected a line of at most 1024 "
                                           "characters, found one of 30"),
              std::string::npos)
        << refused.error().message;
}

// A record line of `length` characters without its line end: its texts filled up, each
// to at most 255 characters.
std::string record_line_of(std::size_t length) {
    std::vector<std::string> texts = values("A", "FC");
    // The plain record has 137 characters without its CR LF, so 1024 leaves 887 to add. A length
    // below 137 would wrap around, as the type is unsigned.
    std::size_t missing = length - (record_line(texts).size() - 2);
    // The fields are filled in turn until nothing is missing: 887 goes as 251, 251 and 252 into
    // the first three and 133 into field 10. The signature and the model are left alone. All seven
    // together reach 1911 characters; for a greater length the line would come out too short.
    for (std::size_t field : {0u, 1u, 2u, 10u, 12u, 14u, 16u}) {
        std::size_t add = std::min(missing, records::signature_value_max - texts[field].size());
        texts[field] += std::string(add, 'x');
        missing -= add;
    }
    std::string line = record_line(texts);
    // The caller adds the line end it wants to test, or none.
    line.resize(line.size() - 2);  // its CR LF
    return line;
}

struct LineLengthCase {
    const char* name;
    std::string text;
    std::string error;  // the whole error; empty when the file is read
};
void PrintTo(const LineLengthCase& c, std::ostream* out) {
    *out << c.name;
}

class DatabaseLineLength : public testing::TestWithParam<LineLengthCase> {};

// A line may be 1024 characters long without its line end, as the database's line form
// says and TALVOR reads it; a longer one is refused with the file and the line, whatever
// it holds, by the general reader and by the table's reading on any threads alike.
TEST_P(DatabaseLineLength, IsAtMost1024Characters) {
    const LineLengthCase& c = GetParam();
    // The rows have 1024 written into their texts and messages. If the constant changes, this says
    // so before the rows fail one by one.
    ASSERT_EQ(records::line_max_chars, 1024u);
    // The general reader takes no thread count, so its one result serves for each round of the
    // loop.
    auto entries = records::read_entries(c.text, "quarvel.dba");
    for (unsigned threads : {1u, 3u}) {
        auto table = records::parse_signature_file(c.text, "quarvel.dba", threads);
        if (c.error.empty()) {
            EXPECT_TRUE(entries) << entries.error().message;
            EXPECT_TRUE(table) << table.error().message;
            continue;
        }
        ASSERT_FALSE(entries);
        // Both ways in must give the same words, so a caller cannot tell from the error which one
        // read the file.
        EXPECT_EQ(entries.error().message, c.error);
        ASSERT_FALSE(table);
        EXPECT_EQ(table.error().message, c.error);
    }
}

// The line end is not counted, be it CR LF, LF or the end of the file. A line of 1025 blanks would
// otherwise give no entry at all, yet it is refused too. In the last row the two brackets count
// with the 30000 letters and make 30002.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatabaseLineLength,
    testing::Values(
        LineLengthCase{"Exactly1024", record_line_of(1024) + "\r\nbios_count(1)\r\n", ""},
        LineLengthCase{"Exactly1024WithLf", record_line_of(1024) + "\nbios_count(1)\n", ""},
        LineLengthCase{"Exactly1024AtTheEnd", "bios_count(1)\r\n" + record_line_of(1024), ""},
        LineLengthCase{"OneMore", record_line_of(300) + "\r\n" + record_line_of(1025) + "\r\n",
                       "quarvel.dba, line 2: expected a line of at most 1024 characters, found "
                       "one of 1025"},
        // Each text is 255 characters or fewer; the line is still too long.
        LineLengthCase{"TextsWithinTheirLimit", record_line_of(1431) + "\r\nbios_count(1)\r\n",
                       "quarvel.dba, line 1: expected a line of at most 1024 characters, found "
                       "one of 1431"},
        LineLengthCase{"Blanks", "bios_count(0)\r\n" + std::string(1025, ' ') + "\r\n",
                       "quarvel.dba, line 2: expected a line of at most 1024 characters, found "
                       "one of 1025"},
        LineLengthCase{"ANameTooLong", "bios_count(0)\n" + std::string(30000, 'x') + "()\n",
                       "quarvel.dba, line 2: expected a line of at most 1024 characters, found "
                       "one of 30002"}),
    [](const testing::TestParamInfo<LineLengthCase>& case_info) {
        // gtest takes only letters, digits and underscores here and wants each name once, so the
        // names of the rows have no blanks or dashes.
        return std::string(case_info.param.name);
    });

TEST(SignatureTable, FormatsALineThatReadsBackTheSame) {
    records::SignatureRecord record;
    std::size_t i = 0;
    for (const auto& field : records::signature_fields) {
        // Each field gets its own name and number, from pc0 to crc18, so two fields swapped in
        // writing or reading would show.
        record.*field.member = std::string(field.name) + std::to_string(i++);
    }
    std::string line = records::format_signature_line(record);
    // rfind with position 0 looks only at the start, so a result of 0 means that the line begins
    // with this text.
    EXPECT_EQ(line.rfind("known_bios(\"pc0\",\"bios_id1\",", 0), 0u);
    // The formatted line has no line end of its own; a writer has to add it.
    EXPECT_TRUE(line.ends_with("\"crc18\")")) << line;
    auto table = records::parse_signature_file(line, "x").value();
    EXPECT_EQ(table.records.at(0).oem_revision, "oem_revision16");
    EXPECT_TRUE(records::check_signature_values(record));
    // A quote or a backslash is turned down here although the reader would take it escaped. So a
    // record should pass check_signature_values before it is formatted.
    record.copyright = "say \"x\"";
    EXPECT_FALSE(records::check_signature_values(record));
    record.copyright = "a\\b";
    EXPECT_FALSE(records::check_signature_values(record));
}

// A line of a database file as writers make it, or as the reader also takes it (escapes,
// blanks between the items), or one it refuses in one of many ways.
std::string random_line(std::mt19937& random) {
    auto text = [&](std::size_t most) {
        // There is no quote and no backslash among the letters, so these texts need no escapes.
        // The cases below put those in on purpose.
        static constexpr std::string_view letters = "ABCxyz019 /.()-";
        std::string value(random() % (most + 1), ' ');
        for (char& c : value) {
            c = letters[random() % letters.size()];
        }
        return value;
    };
    std::vector<std::string> quoted;
    for (std::size_t k = 0; k < records::signature_field_count; ++k) {
        // About one text in eight may have up to 256 characters, one more than is allowed. So a
        // value too long turns up now and then, and several long ones can take the line past 1024.
        quoted.push_back("\"" + text(random() % 8 == 0 ? 256 : 12) + "\"");
    }
    std::string separator = ",";
    // Cases 0 to 3 and 10 change the record and go on to build it, cases 4 to 9 return a line of
    // another kind, and the numbers from 11 to 15 leave the record as it is.
    switch (random() % 16) {
        case 0:
            quoted[random() % quoted.size()] = "\"with \\\"quotes\\\" and \\\\ and \\n\"";
            break;
        case 1:
            separator = " , ";
            break;
        case 2:
            // A number is a good argument to read_entries but not a text, so the refusal comes
            // from building the table.
            quoted[random() % quoted.size()] = "42";
            break;
        case 3:
            // One text short: the entry can be read, but it has 18 arguments.
            quoted.pop_back();
            break;
        case 4:
            return "bios_count(" + std::to_string(random() % 1000) + ")";
        case 5:
            return "";
        case 6:
            return " \t ";
        case 7:
            // This one already fails in read_entries, unlike the next two, which are well formed
            // and fail only as table entries.
            return "known_bios(\"unclosed";
        case 8:
            return "other_entry(\"x\")";
        case 9:
            return "bios_count(\"x\")";
        case 10:
            quoted[random() % quoted.size()] = "\"a\\qb\"";  // a backslash standing for itself
            break;
        default:
            break;
    }
    std::string line = "known_bios(";
    for (std::size_t k = 0; k < quoted.size(); ++k) {
        line += (k == 0 ? "" : separator) + quoted[k];
    }
    // Blanks after the closing bracket are allowed, so they must change nothing.
    line += random() % 10 == 0 ? ")  " : ")";
    return line;
}

// Random files of such lines, with every kind of line end and now and then a DOS
// end-of-file mark: the table read in pieces on several threads is the one read_entries
// and build_signature_table give, and so is the error.
TEST(SignatureTable, ReadInPiecesAsTheGeneralReaderReadsIt) {
    // The standard fixes the numbers mt19937 gives for a seed, so the same 500 files come on each
    // run and a failure can be repeated.
    std::mt19937 random(1210);
    for (int file = 0; file < 500; ++file) {
        std::string text;
        const int lines = 1 + static_cast<int>(random() % 60);
        // Three files in four have the plainly bad lines taken out below. With about three such
        // lines in sixteen, hardly a long file would otherwise get as far as comparing tables.
        const bool refused_lines = random() % 4 == 0;
        for (int n = 0; n < lines; ++n) {
            std::string line = random_line(random);
            // The last pattern catches both other_entry("x") and bios_count("x"). Records with a
            // number, a missing text or a value too long stay in, so these files can still be
            // refused.
            if (!refused_lines && (line.find("unclosed") != std::string::npos ||
                                   line.find("other_entry") != std::string::npos ||
                                   line.find("(\"x\")") != std::string::npos)) {
                line = "bios_count(1)";
            }
            // CR LF is listed twice so that it comes half the time.
            static constexpr const char* ends[] = {"\r\n", "\n", "\r\r\n", "\r\n"};
            text += line;
            // The last line goes without an end in about half the files, as the reader must take
            // both.
            if (n + 1 < lines || random() % 2 == 0) {
                text += ends[random() % std::size(ends)];
            }
            // The lines after the mark are still added. A reader that works in pieces must drop
            // them too, even when they fall into another piece than the mark.
            if (random() % 200 == 0) {
                text += '\x1a';
            }
        }
        auto entries = records::read_entries(text, "quarvel.dba");
        // An error of the first stage is put into the same result type as the table, so the checks
        // below need not know which stage refused the file.
        auto expected = entries ? records::build_signature_table(*entries, "quarvel.dba")
                                : base::Result<records::SignatureTable>(entries.error());
        // A file may have a single line, so with 8 threads there can be more threads than lines to
        // share out.
        for (unsigned threads : {1u, 2u, 3u, 8u}) {
            auto table = records::parse_signature_file(text, "quarvel.dba", threads);
            // ASSERT ends the test at the first difference and prints the file that caused it,
            // instead of going on through the rest.
            ASSERT_EQ(table.has_value(), expected.has_value()) << text;
            if (!expected) {
                // With several faults in a file, the threads must still report the one that the
                // reading in order reports, whichever thread finds its own first.
                ASSERT_EQ(table.error().message, expected.error().message) << text;
                continue;
            }
            ASSERT_EQ(table->bios_count, expected->bios_count) << text;
            // The sizes must be equal before the loop below, which uses one index for both tables.
            ASSERT_EQ(table->records.size(), expected->records.size()) << text;
            for (std::size_t i = 0; i < table->records.size(); ++i) {
                for (const records::SignatureField& field : records::signature_fields) {
                    ASSERT_EQ(table->records[i].*field.view, expected->records[i].*field.view)
                        << field.name << " of record " << i << " on " << threads << " threads\n"
                        << text;
                }
            }
        }
    }
}

}  // namespace
