// Scoring signature records against the machine's ROM, the exact-match scan and the
// best-match ranking. The pure functions here need only the table and the ROM bytes (no
// screen, no global state), so they serve the interactive menu items and the
// non-interactive identification alike, and may run on many images at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quarvel/rom_reader.h"
#include "quarvel/screen_values.h"
#include "quarvel/similarity.h"
#include "records/signature_db.h"

namespace quarvel {

// One of the six signature fields: the record's address and string, and the names of the
// machine's value and of the percentage among the screen values.
struct SignaturePart {
    std::string_view name;      // "date"
    std::string_view cur_name;  // "cur_date"
    std::string_view pct_name;  // "pct_date"
    std::string_view records::RecordView::*address;
    std::string_view records::RecordView::*string;
};

constexpr std::size_t signature_part_count = 6;

// model, date, part_number, compatibility, copyright, oem_revision: the scoring order.
extern const std::array<SignaturePart, signature_part_count> signature_parts;

// The machine's side of one field, compared with the record's.
struct FieldScore {
    std::string machine_text;   // cur_ value: the model id text, or the ROM text
    std::uint16_t percent = 0;  // string_similarity(machine text, record string)
    std::size_t weight = 0;     // 1 for model and date, else the record string's length
};

struct RecordScore {
    int score = 0;                                          // 0 to 100
    std::array<FieldScore, signature_part_count> fields{};  // in signature_parts order

    const FieldScore& field(std::string_view name) const;
};

// The record against the machine: each field's machine text read at the record's own
// address, its similarity to the record's string, and the weighted overall score
// (model and date weigh 1, the other four their string length). The sum is formed in
// wide integers, so records with very long strings still score truly.
RecordScore score_record(const records::RecordView& record, const RomImage& rom);

// Working memory of scoring, kept from one record to the next so that a loop over many
// records allocates nothing. One per thread.
struct ScoringScratch {
    SimilarityScratch similarity;
    std::string machine_text;
};

// The overall score of score_record alone, the machine texts not kept.
int record_score(const records::RecordView& record, const RomImage& rom, ScoringScratch& scratch);

// The overall score from the six percentages and weights.
int weighted_score(const std::array<FieldScore, signature_part_count>& fields);

// A percentage as the screen shows it: "%3d".
std::string score_text(int score);

// string_similarity of the machine text and the record string, stored as the screen
// value `pct_name`, formatted "%3d".
std::uint16_t field_percentage(ScreenValues& values, std::string_view machine_text,
                               std::string_view record_string, std::string_view pct_name);

// score_record, also setting every screen value a record display shows: the nineteen
// record fields, the six cur_ values, the six pct_ values and `match`. Returns the score.
int score_record(const records::RecordView& record, const RomImage& rom, ScreenValues& values);

// --- The exact-match scan -------------------------------------------------------------

enum class Verdict {
    a,  // score 100, CRC equal: the BIOS is in the database
    b,  // score 100, CRC differs
    c,  // score below 100
};

// The verdict from the record's crc, the machine's CRC text and the `match` text.
Verdict verdict_for(std::string_view record_crc, std::string_view machine_crc,
                    std::string_view match_text);

// The five fields compared byte for byte, in order; the first difference drops the
// record. `on_text` receives each machine text as it is read (cur_ name, text).
template <typename OnText>
bool strings_match_exactly(const records::RecordView& record, const RomImage& rom,
                           OnText&& on_text);
bool strings_match_exactly(const records::RecordView& record, const RomImage& rom);

struct ExactMatch {
    std::size_t index = 0;          // the record that matched, in the signature table
    std::size_t display_index = 0;  // the record shown for it: the first of its name
    int score = 0;
    std::string machine_crc;  // "%04x" of the ROM from the record's addr_crc
    bool crc_equal = false;
    Verdict verdict = Verdict::c;
};

// Every record of the machine's model id (the byte at FFFEh) whose five strings stand in
// the ROM at its addresses, in file order, with its score, CRC and verdict: what menu
// item 1 shows one by one. The records are looked at on `threads` threads (0: one per
// core).
std::vector<ExactMatch> exact_matches(const records::SignatureTable& table, const RomImage& rom,
                                      unsigned threads = 1);

// --- The best-match ranking -------------------------------------------------------------

// One scored candidate of a best-match pass.
struct RankingEntry {
    std::string bios_sig_file;
    int score = 0;
};

// The candidates of a pass, in file order: the records of the machine's model id, or all.
std::vector<std::size_t> candidate_indices(const records::SignatureTable& table,
                                           const RomImage& rom, bool same_model_only);

// The records a browse shows for one score, in the order shown.
struct ScoreGroup {
    int score = 0;
    std::vector<std::string> names;  // bios_sig_file values
};

// The ranking table (newest entry first) as the browser goes through it: the distinct
// scores in descending order, each with the names of that score in table order, so that
// among equal scores the one scored later (later in the file) comes first.
std::vector<ScoreGroup> browse_groups(const std::vector<RankingEntry>& ranking);

struct RankedRecord {
    std::size_t index = 0;          // the candidate scored
    std::size_t display_index = 0;  // the record the display shows: the first of its name
    std::string bios_sig_file;
    int score = 0;
};

// The overall score of each candidate (indices into the table), in the order given. The
// candidates are scored in runs of consecutive ones on `threads` threads (0: one per
// core); the scores are the same whatever the number.
std::vector<int> candidate_scores(const records::SignatureTable& table, const RomImage& rom,
                                  const std::vector<std::size_t>& candidates, unsigned threads = 1);

// The first record of each name (bios_sig_file) of a table: the record a display shows
// for every record of that name. Made once for a table, on `threads` threads (0: one per
// core), and shared by the rankings of every image; it refers to the table, which must
// outlive it.
class FirstRecordOfName {
  public:
    explicit FirstRecordOfName(const records::SignatureTable& table, unsigned threads = 1);

    // The first record named `name` in file order, or nullopt when no record is.
    std::optional<std::size_t> find(std::string_view name) const;

  private:
    // One slot of a shard's open-addressed table: a record (its number fits 32 bits, as
    // the table's texts are less than 4 GiB), and bits of its name's hash that most names
    // not looked for differ in.
    struct Slot {
        std::uint32_t record = empty;
        std::uint32_t tag = 0;
    };
    static constexpr std::uint32_t empty = 0xFFFFFFFF;

    const records::SignatureRecords* records_ = nullptr;
    std::vector<std::vector<Slot>> shards_;  // by the hash's top bits
};

// A ranking of at most this many entries finds the display records of its entries in one
// pass over the table's names; a longer one looks them up in a FirstRecordOfName.
constexpr std::size_t ranking_names_found_by_scan = 64;

// Scores the candidates of menu item 2 (same_model_only) or 3 and lists them in the
// order the browser shows them: best first, equal scores later-in-file first.
std::vector<RankedRecord> rank_records(const records::SignatureTable& table, const RomImage& rom,
                                       bool same_model_only, unsigned threads = 1);

// The first `top` entries of rank_records' list of all records, scores and order the
// same, without listing the rest: each thread keeps only the best `top` of the records it
// scores. The display records come from `first_of_name` when given (it must be of
// `table`); without it a ranking longer than ranking_names_found_by_scan makes one.
std::vector<RankedRecord> best_ranked(const records::SignatureTable& table, const RomImage& rom,
                                      std::size_t top, unsigned threads = 1,
                                      const FirstRecordOfName* first_of_name = nullptr);

// --- template definitions ---------------------------------------------------------------

// The five exactly compared fields: signature_parts without the model.
template <typename OnText>
bool strings_match_exactly(const records::RecordView& record, const RomImage& rom,
                           OnText&& on_text) {
    for (std::size_t i = 1; i < signature_part_count; ++i) {
        const SignaturePart& part = signature_parts[i];
        std::string_view string = record.*part.string;
        std::string text = rom_text_at(rom, record.*part.address, string);
        bool equal = text == string;
        on_text(part.cur_name, std::move(text));
        if (!equal) {
            return false;
        }
    }
    return true;
}

}  // namespace quarvel
