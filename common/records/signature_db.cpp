#include "records/signature_db.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "base/parallel.h"

namespace records {

namespace {

// The arena's offsets are 32 bits, and the offset that no text has marks a line of no record.
constexpr std::size_t arena_max_bytes = 0xFFFFFFFF;

}  // namespace

const std::array<SignatureField, signature_field_count> signature_fields = {{
    {"pc", &SignatureRecord::pc, &RecordView::pc},
    {"bios_id", &SignatureRecord::bios_id, &RecordView::bios_id},
    {"source", &SignatureRecord::source, &RecordView::source},
    {"bios_id_date", &SignatureRecord::bios_id_date, &RecordView::bios_id_date},
    {"bios_sig_file", &SignatureRecord::bios_sig_file, &RecordView::bios_sig_file},
    {"addr_date", &SignatureRecord::addr_date, &RecordView::addr_date},
    {"date", &SignatureRecord::date, &RecordView::date},
    {"addr_model", &SignatureRecord::addr_model, &RecordView::addr_model},
    {"model", &SignatureRecord::model, &RecordView::model},
    {"addr_part_number", &SignatureRecord::addr_part_number, &RecordView::addr_part_number},
    {"part_number", &SignatureRecord::part_number, &RecordView::part_number},
    {"addr_compatibility", &SignatureRecord::addr_compatibility, &RecordView::addr_compatibility},
    {"compatibility", &SignatureRecord::compatibility, &RecordView::compatibility},
    {"addr_copyright", &SignatureRecord::addr_copyright, &RecordView::addr_copyright},
    {"copyright", &SignatureRecord::copyright, &RecordView::copyright},
    {"addr_oem_revision", &SignatureRecord::addr_oem_revision, &RecordView::addr_oem_revision},
    {"oem_revision", &SignatureRecord::oem_revision, &RecordView::oem_revision},
    {"addr_crc", &SignatureRecord::addr_crc, &RecordView::addr_crc},
    {"crc", &SignatureRecord::crc, &RecordView::crc},
}};

RecordView::RecordView(const SignatureRecord& record) {
    for (const SignatureField& field : signature_fields) {
        this->*field.view = record.*field.member;
    }
}

SignatureRecord RecordView::values() const {
    SignatureRecord record;
    for (const SignatureField& field : signature_fields) {
        record.*field.member = std::string(this->*field.view);
    }
    return record;
}

// --- The compact records -----------------------------------------------------------

SignatureRecords::SignatureRecords(std::initializer_list<SignatureRecord> records) {
    for (const SignatureRecord& record : records) {
        push_back(record);
    }
}

SignatureRecords::SignatureRecords(const std::vector<SignatureRecord>& records) {
    for (const SignatureRecord& record : records) {
        push_back(record);
    }
}

RecordView SignatureRecords::operator[](std::size_t index) const {
    const Stored& stored = stored_[index];
    RecordView view;
    for (std::size_t k = 0; k < signature_field_count; ++k) {
        view.*signature_fields[k].view =
            std::string_view(arena_.data() + stored.offset[k], stored.length[k]);
    }
    return view;
}

RecordView SignatureRecords::at(std::size_t index) const {
    if (index >= size()) {
        throw std::out_of_range("no record " + std::to_string(index) + " in a table of " +
                                std::to_string(size()));
    }
    return (*this)[index];
}

void SignatureRecords::push_back(const RecordView& record) {
    Stored stored;
    for (std::size_t k = 0; k < signature_field_count; ++k) {
        std::string_view text = record.*signature_fields[k].view;
        if (text.size() > signature_value_max || arena_.size() + text.size() > arena_max_bytes) {
            throw std::length_error(
                "a record text longer than 255 characters, or a table "
                "larger than 4 GiB");
        }
        stored.offset[k] = static_cast<std::uint32_t>(arena_.size());
        stored.length[k] = static_cast<std::uint8_t>(text.size());
        arena_ += text;
    }
    stored_.push_back(stored);
}

std::size_t SignatureRecords::memory_bytes() const {
    return arena_.capacity() + stored_.capacity() * sizeof(Stored);
}

// --- Building a table ----------------------------------------------------------------

namespace {

// Whether an entry of a database file is a known_bios of nineteen texts of at most 255
// characters or a bios_count of one integer; the error's message says what is wrong, as
// the file's error says it after "line N: ".
base::Result<void> check_database_entry(const Entry& entry) {
    if (entry.name == "known_bios") {
        if (entry.args.size() != signature_field_count) {
            return base::Error{"expected known_bios with 19 texts in double quotes, found " +
                               std::to_string(entry.args.size()) + " arguments"};
        }
        for (std::size_t i = 0; i < signature_field_count; ++i) {
            const Argument& arg = entry.args[i];
            if (!is_text(arg)) {
                return base::Error{"expected a text in double quotes as argument " +
                                   std::to_string(i + 1) + " (" +
                                   std::string(signature_fields[i].name) +
                                   ") of known_bios, found " + argument_kind(arg)};
            }
            // The file form's limit, which TALVOR keeps too; it also bounds what scoring a
            // record can cost.
            const std::string& value = std::get<std::string>(arg);
            if (value.size() > signature_value_max) {
                return base::Error{"expected a text of at most 255 characters as argument " +
                                   std::to_string(i + 1) + " (" +
                                   std::string(signature_fields[i].name) +
                                   ") of known_bios, found one of " + std::to_string(value.size())};
            }
        }
        return {};
    }
    if (entry.name == "bios_count") {
        if (entry.args.size() != 1 || !is_integer(entry.args[0])) {
            return base::Error{"expected bios_count with one decimal integer"};
        }
        return {};
    }
    return base::Error{"expected a known_bios(...) or bios_count(...) entry, found " + entry.name +
                       "(...)"};
}

}  // namespace

base::Result<SignatureTable> build_signature_table(const std::vector<Entry>& entries,
                                                   std::string_view file_name) {
    SignatureTable table;
    for (const Entry& entry : entries) {
        if (auto checked = check_database_entry(entry); !checked) {
            return read_error(file_name, entry.line, checked.error().message);
        }
        if (entry.name == "known_bios") {
            RecordView record;
            for (std::size_t i = 0; i < signature_field_count; ++i) {
                record.*signature_fields[i].view = std::get<std::string>(entry.args[i]);
            }
            table.records.push_back(record);
        } else if (!table.bios_count) {
            table.bios_count = std::get<long long>(entry.args[0]);
        }
    }
    return table;
}

// Reads a database file's text into a table whose arena is that text: the values of a
// line in the usual form (known_bios("...","...",...) with no escapes) are where they
// stand; any other line goes through the general record reader, and the values of a
// known_bios entry it gives are written over the start of their line, which they always
// fit in. The errors are those of read_entries and then build_signature_table: the first
// line that is no entry, else the first entry that is not a record or a count.
struct SignatureTableReader {
    // Where a line's problem is: the line's number within its piece of the text.
    struct Problem {
        int line = 0;
        std::string expected;
    };

    // What reading one piece of the text (whole lines) gave.
    struct Piece {
        std::size_t begin = 0;
        std::size_t end = 0;
        std::size_t first_slot = 0;  // the records of its lines go from here, one per line
        int lines = 0;
        std::optional<Problem> not_an_entry;
        std::optional<Problem> wrong_entry;
        std::optional<long long> count;
    };

    // The table of a database file's text: see parse_signature_file.
    static base::Result<SignatureTable> read_table(std::string text, std::string_view file_name,
                                                   unsigned threads);

    // The text, whose bytes the pieces read and write on their threads (each its own
    // lines), and a slot for the record of every line.
    char* text = nullptr;
    std::vector<SignatureRecords::Stored>& slots;

    static constexpr std::uint32_t no_record = ~std::uint32_t{0};

    static std::string_view usual_prefix() { return "known_bios(\""; }

    // The values of a line in the usual form, placed in `stored`; false when the line is
    // in another form (or a value is too long), for the general reader to read.
    bool read_usual_line(std::size_t begin, std::size_t end,
                         SignatureRecords::Stored& stored) const {
        const std::string_view line(text + begin, end - begin);
        if (!line.starts_with(usual_prefix())) {
            return false;
        }
        std::size_t pos = usual_prefix().size();
        for (std::size_t k = 0; k < signature_field_count; ++k) {
            const std::size_t quote = line.find('"', pos);
            if (quote == std::string_view::npos || quote - pos > signature_value_max ||
                line.substr(pos, quote - pos).find('\\') != std::string_view::npos) {
                return false;
            }
            stored.offset[k] = static_cast<std::uint32_t>(begin + pos);
            stored.length[k] = static_cast<std::uint8_t>(quote - pos);
            const std::string_view after = k + 1 < signature_field_count ? "\",\"" : "\")";
            if (line.compare(quote, after.size(), after) != 0) {
                return false;
            }
            pos = quote + after.size();
        }
        return pos == line.size();
    }

    // A line that is not in the usual form, through the general reader.
    void read_other_line(std::size_t begin, std::size_t end, int line_number, Piece& piece,
                         SignatureRecords::Stored& stored) {
        Entry entry;
        if (auto read = read_entry_line(std::string_view(text + begin, end - begin), entry);
            !read) {
            piece.not_an_entry = Problem{line_number, read.error().message};
            return;
        }
        if (auto checked = check_database_entry(entry); !checked) {
            if (!piece.wrong_entry) {
                piece.wrong_entry = Problem{line_number, checked.error().message};
            }
            return;
        }
        if (entry.name == "bios_count") {
            if (!piece.count) {
                piece.count = std::get<long long>(entry.args[0]);
            }
            return;
        }
        std::size_t at = begin;
        for (std::size_t k = 0; k < signature_field_count; ++k) {
            const std::string& value = std::get<std::string>(entry.args[k]);
            std::memcpy(text + at, value.data(), value.size());
            stored.offset[k] = static_cast<std::uint32_t>(at);
            stored.length[k] = static_cast<std::uint8_t>(value.size());
            at += value.size();
        }
    }

    // Reads the lines of a piece, each line's record into its slot.
    void read_piece(Piece& piece) {
        std::size_t pos = piece.begin;
        std::size_t slot = piece.first_slot;
        int line_number = 0;
        while (pos < piece.end) {
            const char* newline =
                static_cast<const char*>(std::memchr(text + pos, '\n', piece.end - pos));
            const std::size_t line_end =
                newline != nullptr ? static_cast<std::size_t>(newline - text) : piece.end;
            ++line_number;
            SignatureRecords::Stored& stored = slots[slot++];
            stored.offset[0] = no_record;
            std::size_t end = line_end;
            if (end > pos && text[end - 1] == '\r') {
                --end;
            }
            const std::size_t next = newline != nullptr ? line_end + 1 : piece.end;
            if (end - pos > line_max_chars) {
                piece.not_an_entry = Problem{line_number, line_too_long(end - pos)};
                return;
            }
            if (std::string_view(text + pos, end - pos).find_first_not_of(" \t") ==
                std::string_view::npos) {
                pos = next;
                continue;  // an empty line
            }
            if (!read_usual_line(pos, end, stored)) {
                stored.offset[0] = no_record;  // whatever the usual form's reading left there
                read_other_line(pos, end, line_number, piece, stored);
                if (piece.not_an_entry) {
                    return;  // the first line that is no entry is the file's error
                }
            }
            pos = next;
        }
    }
};

base::Result<SignatureTable> SignatureTableReader::read_table(std::string text,
                                                              std::string_view file_name,
                                                              unsigned threads) {
    SignatureTable table;
    SignatureRecords& records = table.records;
    if (text.size() >= arena_max_bytes) {
        return base::Error{std::string(file_name) + ": larger than 4 GiB, too large a database"};
    }
    // A DOS end-of-file mark ends the text.
    const std::size_t text_end = std::min(text.find('\x1a'), text.size());

    // Pieces of whole lines, read at once where the file is large enough for that to pay.
    constexpr std::size_t large_file = 1 << 20;
    std::size_t piece_count = 1;
    if (threads != 1 && (threads > 1 || text_end >= large_file)) {
        piece_count = std::max<std::size_t>(
            1, std::min<std::size_t>(base::thread_count(threads) * 4, text_end / 64 + 1));
    }
    std::vector<Piece> pieces(piece_count);
    std::size_t begin = 0;
    for (std::size_t p = 0; p < piece_count; ++p) {
        std::size_t end = p + 1 == piece_count ? text_end : text_end * (p + 1) / piece_count;
        if (end < begin) {
            end = begin;
        }
        if (p + 1 < piece_count && end < text_end) {
            const void* newline = std::memchr(text.data() + end, '\n', text_end - end);
            end =
                newline != nullptr
                    ? static_cast<std::size_t>(static_cast<const char*>(newline) - text.data()) + 1
                    : text_end;
        }
        pieces[p].begin = begin;
        pieces[p].end = end;
        begin = end;
    }
    // One slot for each line, so that every piece writes its records in place.
    base::run_on_all_cores(
        piece_count,
        [&](std::size_t p) {
            Piece& piece = pieces[p];
            const std::string_view part(text.data() + piece.begin, piece.end - piece.begin);
            piece.lines = static_cast<int>(std::count(part.begin(), part.end(), '\n'));
            if (!part.empty() && part.back() != '\n') {
                ++piece.lines;
            }
        },
        threads);
    std::size_t slot_count = 0;
    for (Piece& piece : pieces) {
        piece.first_slot = slot_count;
        slot_count += static_cast<std::size_t>(piece.lines);
    }
    records.stored_.resize(slot_count);
    SignatureTableReader reader{text.data(), records.stored_};
    base::run_on_all_cores(
        piece_count, [&](std::size_t p) { reader.read_piece(pieces[p]); }, threads);

    int lines_before = 0;
    const Piece* wrong_piece = nullptr;
    int wrong_lines_before = 0;
    for (const Piece& piece : pieces) {
        if (piece.not_an_entry) {
            return read_error(file_name, lines_before + piece.not_an_entry->line,
                              piece.not_an_entry->expected);
        }
        if (piece.wrong_entry && wrong_piece == nullptr) {
            wrong_piece = &piece;
            wrong_lines_before = lines_before;
        }
        if (piece.count && !table.bios_count) {
            table.bios_count = piece.count;
        }
        lines_before += piece.lines;
    }
    if (wrong_piece != nullptr) {
        return read_error(file_name, wrong_lines_before + wrong_piece->wrong_entry->line,
                          wrong_piece->wrong_entry->expected);
    }
    std::erase_if(records.stored_, [](const SignatureRecords::Stored& stored) {
        return stored.offset[0] == no_record;
    });
    // Only lines of no record (the count line, empty ones) leave slots unused: too few
    // to pay for a copy of all the others.
    records.arena_ = std::move(text);
    return table;
}

base::Result<SignatureTable> parse_signature_file(std::string text, std::string_view file_name,
                                                  unsigned threads) {
    return SignatureTableReader::read_table(std::move(text), file_name, threads);
}

base::Result<void> check_count_line(const SignatureTable& table, std::string_view file_name) {
    if (!table.bios_count) {
        return base::Error{std::string(file_name) +
                           ": the count line bios_count(N) is missing; it must follow the "
                           "last known_bios line"};
    }
    return {};
}

std::vector<RecordView> find_by_model(const SignatureTable& table, std::string_view model) {
    std::vector<RecordView> found;
    for (std::size_t i = 0; i < table.records.size(); ++i) {
        if (table.records.text(i, FieldIndex::model) == model) {
            found.push_back(table.records[i]);
        }
    }
    return found;
}

std::optional<std::size_t> index_of_sig_file(const SignatureTable& table,
                                             std::string_view sig_file) {
    return indices_of_sig_files(table, {sig_file}).front();
}

namespace {

// The first index of each name among records first..end-1, where `found` has none yet.
void find_sig_files(const SignatureTable& table, const std::vector<std::string_view>& sig_files,
                    std::size_t first, std::size_t end,
                    std::vector<std::optional<std::size_t>>& found) {
    std::size_t missing = sig_files.size();
    for (std::size_t i = first; i < end && missing > 0; ++i) {
        const std::string_view name = table.records.text(i, FieldIndex::bios_sig_file);
        for (std::size_t k = 0; k < sig_files.size(); ++k) {
            // The last characters first: names often share their beginnings.
            const std::string_view wanted = sig_files[k];
            if (!found[k] && name.size() == wanted.size() &&
                (name.empty() || name.back() == wanted.back()) && name == wanted) {
                found[k] = i;
                --missing;
            }
        }
    }
}

}  // namespace

std::vector<std::optional<std::size_t>> indices_of_sig_files(
    const SignatureTable& table, const std::vector<std::string_view>& sig_files, unsigned threads) {
    constexpr std::size_t run_length = 8192;
    const std::size_t runs = (table.records.size() + run_length - 1) / run_length;
    if (threads == 1 || runs <= 1) {
        std::vector<std::optional<std::size_t>> found(sig_files.size());
        find_sig_files(table, sig_files, 0, table.records.size(), found);
        return found;
    }
    // Each run finds the names' first records within it; the first run that has one wins.
    std::vector<std::vector<std::optional<std::size_t>>> in_run(
        runs, std::vector<std::optional<std::size_t>>(sig_files.size()));
    base::run_on_all_cores(
        runs,
        [&](std::size_t run) {
            find_sig_files(table, sig_files, run * run_length,
                           std::min(table.records.size(), (run + 1) * run_length), in_run[run]);
        },
        threads);
    std::vector<std::optional<std::size_t>> found(sig_files.size());
    for (std::size_t k = 0; k < sig_files.size(); ++k) {
        for (std::size_t run = 0; run < runs && !found[k]; ++run) {
            found[k] = in_run[run][k];
        }
    }
    return found;
}

std::optional<RecordView> find_by_sig_file(const SignatureTable& table, std::string_view sig_file) {
    std::optional<std::size_t> index = index_of_sig_file(table, sig_file);
    if (!index) {
        return std::nullopt;
    }
    return table.records[*index];
}

std::vector<RecordView> find_all_by_sig_file(const SignatureTable& table,
                                             std::string_view sig_file) {
    std::vector<RecordView> found;
    for (std::size_t i = 0; i < table.records.size(); ++i) {
        if (table.records.text(i, FieldIndex::bios_sig_file) == sig_file) {
            found.push_back(table.records[i]);
        }
    }
    return found;
}

std::string format_signature_line(const RecordView& record) {
    std::string line = "known_bios(";
    for (std::size_t i = 0; i < signature_field_count; ++i) {
        line += i == 0 ? "\"" : "\",\"";
        line += record.*signature_fields[i].view;
    }
    line += "\")";
    return line;
}

base::Result<void> check_signature_values(const RecordView& record) {
    for (const SignatureField& field : signature_fields) {
        std::string_view value = record.*field.view;
        for (char c : value) {
            if (c == '"' || c == '\\' || c == '\0' || c == '\n' || c == '\r' || c == '\x1a') {
                return base::Error{std::string("the ") + std::string(field.name) +
                                   " value holds a character the database file cannot carry"};
            }
        }
        if (value.size() > signature_value_max) {
            return base::Error{std::string("the ") + std::string(field.name) +
                               " value is longer than 255 characters"};
        }
    }
    if (format_signature_line(record).size() > line_max_chars) {
        return base::Error{"the database line would be longer than " +
                           std::to_string(line_max_chars) + " characters"};
    }
    return {};
}

}  // namespace records
