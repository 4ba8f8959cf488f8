/*
 * Turns record text into entries with a hand-written parser that goes once through each line.
 * read_entries cuts the text into lines and counts them, and read_entry_line runs a fresh
 * LineParser over each one that is not blank. The parser's methods share one position and return
 * false at the first mismatch, with the message in `error`. That message travels up as a
 * base::Error, and read_entries puts the file name and line number before it. The first bad line
 * ends the reading, and the entries gathered until then are dropped.
 */
#include "records/record_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/ascii.h"

namespace records {

namespace {

using ascii::is_digit;

bool is_name_start(char c) {
    return ascii::is_letter(c) || c == '_';
}
bool is_name_char(char c) {
    return is_name_start(c) || is_digit(c);
}
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// What stands at a position, for error messages.
std::string found_text(std::string_view line, std::size_t pos) {
    if (pos >= line.size()) {
        return "the end of the line";
    }
    unsigned char c = static_cast<unsigned char>(line[pos]);
    // Control bytes and bytes outside ASCII go into the message as hex, so it stays printable: a
    // tab is shown as "byte 09h".
    if (c < 0x20 || c >= 0x7F) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "byte %02Xh", c);
        return buffer;
    }
    return std::string("'") + static_cast<char>(c) + "'";
}

// Each parse method starts at `pos` and leaves it just after what it took. On failure `pos` stays
// at the offending character, because fail() quotes what stands there.
struct LineParser {
    std::string_view line;
    std::size_t pos = 0;
    std::string error;  // what was expected, when parsing failed

    void skip_blanks() {
        while (pos < line.size() && is_blank(line[pos])) {
            ++pos;
        }
    }

    bool fail(std::string expected) {
        error = "expected " + expected + ", found " + found_text(line, pos);
        return false;
    }

    bool parse_name(std::string& name) {
        if (pos >= line.size() || !is_name_start(line[pos])) {
            return fail("an entry name (a letter or _)");
        }
        std::size_t start = pos;
        while (pos < line.size() && is_name_char(line[pos])) {
            ++pos;
        }
        name.assign(line.substr(start, pos - start));
        return true;
    }

    // The caller has already seen the opening quote at `pos`. Characters are appended to `text`,
    // so it has to come in empty.
    bool parse_text(std::string& text) {
        ++pos;  // the opening quote
        for (;;) {
            if (pos >= line.size()) {
                return fail("a closing double quote");
            }
            char c = line[pos++];
            if (c == '"') {
                return true;
            }
            if (c == '\\' && pos < line.size()) {
                char next = line[pos];
                if (next == 'n') {
                    text += '\n';
                    ++pos;
                    continue;
                }
                if (next == '\\' || next == '"') {
                    text += next;
                    ++pos;
                    continue;
                }
            }
            text += c;  // a backslash before anything else stands for itself
        }
    }

    bool parse_integer(long long& value) {
        std::size_t start = pos;
        // Reads line[pos] unchecked: parse_argument calls this only with a digit or a sign at
        // `pos`.
        if (line[pos] == '-' || line[pos] == '+') {
            ++pos;
        }
        if (pos >= line.size() || !is_digit(line[pos])) {
            return fail("a digit");
        }
        while (pos < line.size() && is_digit(line[pos])) {
            ++pos;
        }
        // strtoll needs a terminating null, which a view into the line does not have, hence the
        // copy.
        std::string digits(line.substr(start, pos - start));
        // strtoll leaves errno alone on success, so an old ERANGE would otherwise reject a good
        // number.
        errno = 0;
        value = std::strtoll(digits.c_str(), nullptr, 10);
        if (errno == ERANGE) {
            // Back to the first character, so that 9223372036854775808 is reported as found '9'
            // and not as whatever follows the number.
            pos = start;
            return fail("an integer that fits in 64 bits");
        }
        return true;
    }

    bool parse_argument(Argument& arg, std::size_t index) {
        skip_blanks();
        if (pos >= line.size()) {
            return fail("argument " + std::to_string(index) + " or ')'");
        }
        char c = line[pos];
        if (c == '"') {
            std::string text;
            if (!parse_text(text)) {
                return false;
            }
            arg = std::move(text);
            return true;
        }
        if (is_digit(c) || c == '-' || c == '+') {
            long long value = 0;
            if (!parse_integer(value)) {
                return false;
            }
            arg = value;
            return true;
        }
        if (is_name_start(c)) {
            std::string word;
            // Cannot fail, since the first character has just been checked; the result is
            // therefore ignored.
            parse_name(word);
            arg = Word{std::move(word)};
            return true;
        }
        return fail("argument " + std::to_string(index) +
                    " (a text in double quotes, an integer or a name)");
    }

    bool parse_entry(Entry& entry) {
        skip_blanks();
        if (!parse_name(entry.name)) {
            return false;
        }
        skip_blanks();
        if (pos >= line.size() || line[pos] != '(') {
            return fail("'(' after " + entry.name);
        }
        ++pos;
        skip_blanks();
        // The only place where an empty list is accepted. After a comma an argument must follow,
        // so a(1,) fails at the ')'.
        if (pos < line.size() && line[pos] == ')') {
            ++pos;
        } else {
            for (;;) {
                Argument arg;
                if (!parse_argument(arg, entry.args.size() + 1)) {
                    return false;
                }
                entry.args.push_back(std::move(arg));
                skip_blanks();
                if (pos < line.size() && line[pos] == ',') {
                    ++pos;
                    continue;
                }
                if (pos < line.size() && line[pos] == ')') {
                    ++pos;
                    break;
                }
                // The argument is already stored, so size() is its 1-based number. Input such as
                // 12ab ends up here: 12 is taken as the integer and 'a' is refused.
                return fail("',' or ')' after argument " + std::to_string(entry.args.size()) +
                            " of " + entry.name);
            }
        }
        skip_blanks();
        if (pos < line.size()) {
            return fail("the end of the line after " + entry.name + "(...)");
        }
        return true;
    }
};

}  // namespace

std::string line_too_long(std::size_t chars) {
    return "expected a line of at most " + std::to_string(line_max_chars) +
           " characters, found one of " + std::to_string(chars);
}

base::Error read_error(std::string_view file_name, int line, std::string_view expected) {
    return base::Error{std::string(file_name) + ", line " + std::to_string(line) + ": " +
                       std::string(expected)};
}

// Arguments are appended to entry.args, so pass an entry without any. After a failure it may hold
// the name and the arguments read before the error.
base::Result<void> read_entry_line(std::string_view line, Entry& entry) {
    LineParser parser;
    parser.line = line;
    if (!parser.parse_entry(entry)) {
        return base::Error{std::move(parser.error)};
    }
    return {};
}

base::Result<std::vector<Entry>> read_entries(std::string_view text, std::string_view file_name) {
    if (std::size_t eof = text.find('\x1a'); eof != std::string_view::npos) {
        text = text.substr(0, eof);  // DOS end-of-file mark
    }
    std::vector<Entry> entries;
    int line_number = 0;
    while (!text.empty()) {
        ++line_number;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A final line end leaves nothing behind it, so "a()\n" counts as one line, not two.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Measured after the CR is taken off and before the test for blank lines, so an overlong
        // line of spaces is an error too.
        if (line.size() > line_max_chars) {
            return read_error(file_name, line_number, line_too_long(line.size()));
        }
        std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) {
            // Skipped lines have already been counted, which keeps later entries and errors at
            // their true line numbers.
            continue;  // an empty line
        }
        Entry entry;
        entry.line = line_number;
        if (auto read = read_entry_line(line, entry); !read) {
            return read_error(file_name, line_number, read.error().message);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool is_text(const Argument& a) {
    return std::holds_alternative<std::string>(a);
}
bool is_integer(const Argument& a) {
    return std::holds_alternative<long long>(a);
}
bool is_word(const Argument& a) {
    return std::holds_alternative<Word>(a);
}

const char* argument_kind(const Argument& a) {
    if (is_text(a)) {
        return "a text";
    }
    if (is_integer(a)) {
        return "an integer";
    }
    return "a name";
}

}  // namespace records
