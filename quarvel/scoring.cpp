#include "quarvel/scoring.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "base/parallel.h"
#include "console/format.h"
#include "quarvel/similarity.h"

namespace quarvel {

using records::RecordView;

const std::array<SignaturePart, signature_part_count> signature_parts{{
    {"model", "cur_model", "pct_model", &RecordView::addr_model, &RecordView::model},
    {"date", "cur_date", "pct_date", &RecordView::addr_date, &RecordView::date},
    {"part_number", "cur_part_number", "pct_part_number", &RecordView::addr_part_number,
     &RecordView::part_number},
    {"compatibility", "cur_compatibility", "pct_compatibility", &RecordView::addr_compatibility,
     &RecordView::compatibility},
    {"copyright", "cur_copyright", "pct_copyright", &RecordView::addr_copyright,
     &RecordView::copyright},
    {"oem_revision", "cur_oem_revision", "pct_oem_revision", &RecordView::addr_oem_revision,
     &RecordView::oem_revision},
}};

namespace {

constexpr std::size_t model_part = 0;
constexpr std::size_t date_part = 1;

}  // namespace

const FieldScore& RecordScore::field(std::string_view name) const {
    for (std::size_t i = 0; i < signature_part_count; ++i) {
        if (signature_parts[i].name == name) {
            return fields[i];
        }
    }
    return fields[0];
}

int weighted_score(const std::array<FieldScore, signature_part_count>& fields) {
    // Wide integers: 100 times the weights of long records overflows 16 bits. Within
    // that range the quotient is the same as the 16-bit one (both are non-negative and
    // truncate toward zero).
    long long sum = 0;
    long long divisor = 0;
    for (const FieldScore& field : fields) {
        sum += static_cast<long long>(field.percent) * static_cast<long long>(field.weight);
        divisor += static_cast<long long>(field.weight);
    }
    return static_cast<int>(sum / divisor);  // the divisor is at least 2
}

namespace {

// Reads the machine text of a record's part `i` into `text`, and gives the part's weight:
// 1 for model and date, else the record string's length. The model id is read at the
// record's own address, not the one selecting it.
std::size_t read_part(const RecordView& record, const RomImage& rom, std::size_t i,
                      std::string& text) {
    const SignaturePart& part = signature_parts[i];
    if (i == model_part) {
        text = model_id_text(rom_byte(rom, rom_offset_of(record.*part.address)));
        return 1;
    }
    const std::size_t length = (record.*part.string).size();
    read_rom_text(rom, record.*part.address, length, text);
    return i == date_part ? 1 : length;
}

}  // namespace

RecordScore score_record(const RecordView& record, const RomImage& rom) {
    RecordScore result;
    SimilarityScratch scratch;
    for (std::size_t i = 0; i < signature_part_count; ++i) {
        FieldScore& field = result.fields[i];
        field.weight = read_part(record, rom, i, field.machine_text);
        field.percent =
            string_similarity(field.machine_text, record.*signature_parts[i].string, scratch);
    }
    result.score = weighted_score(result.fields);
    return result;
}

int record_score(const RecordView& record, const RomImage& rom, ScoringScratch& scratch) {
    // The same sums as weighted_score, from the same percentages and weights.
    long long sum = 0;
    long long divisor = 0;
    for (std::size_t i = 0; i < signature_part_count; ++i) {
        const auto weight = static_cast<long long>(read_part(record, rom, i, scratch.machine_text));
        sum += string_similarity(scratch.machine_text, record.*signature_parts[i].string,
                                 scratch.similarity) *
               weight;
        divisor += weight;
    }
    return static_cast<int>(sum / divisor);
}

std::string score_text(int score) {
    if (score < 0 || score > 999) {
        return console::format_text("%3d", {score});
    }
    // Scores are 0 to 100: the digits right-aligned in three columns, written directly, as
    // the comparison pass writes one for every record.
    std::string text = "   ";
    for (std::size_t k = 3; k-- > 0 && (score > 0 || k == 2);) {
        text[k] = static_cast<char>('0' + score % 10);
        score /= 10;
    }
    return text;
}

std::uint16_t field_percentage(ScreenValues& values, std::string_view machine_text,
                               std::string_view record_string, std::string_view pct_name) {
    std::uint16_t percent = string_similarity(machine_text, record_string);
    values.set(pct_name, score_text(percent));
    return percent;
}

int score_record(const RecordView& record, const RomImage& rom, ScreenValues& values) {
    for (const records::SignatureField& field : records::signature_fields) {
        values.set(field.name, std::string(record.*field.view));
    }
    RecordScore scored = score_record(record, rom);
    for (std::size_t i = 0; i < signature_part_count; ++i) {
        const SignaturePart& part = signature_parts[i];
        values.set(part.cur_name, scored.fields[i].machine_text);
        values.set(part.pct_name, score_text(scored.fields[i].percent));
    }
    values.set("match", score_text(scored.score));
    return scored.score;
}

Verdict verdict_for(std::string_view record_crc, std::string_view machine_crc,
                    std::string_view match_text) {
    if (match_text == "100") {
        return record_crc == machine_crc ? Verdict::a : Verdict::b;
    }
    return Verdict::c;
}

bool strings_match_exactly(const RecordView& record, const RomImage& rom) {
    return strings_match_exactly(record, rom, [](std::string_view, std::string&&) {});
}

std::vector<ExactMatch> exact_matches(const records::SignatureTable& table, const RomImage& rom,
                                      unsigned threads) {
    const std::string model = machine_model_id(rom);
    // Runs of consecutive records, each run's matches in file order.
    constexpr std::size_t run_length = 4096;
    const std::size_t runs = (table.records.size() + run_length - 1) / run_length;
    std::vector<std::vector<ExactMatch>> found(runs);
    base::run_on_all_cores(
        runs,
        [&](std::size_t run) {
            const std::size_t end = std::min(table.records.size(), (run + 1) * run_length);
            for (std::size_t i = run * run_length; i < end; ++i) {
                if (table.records.text(i, records::FieldIndex::model) != model ||
                    !strings_match_exactly(table.records[i], rom)) {
                    continue;
                }
                // The display shows the first record of this name, as menu item 1 does.
                const std::size_t shown_index = *records::index_of_sig_file(
                    table, table.records.text(i, records::FieldIndex::bios_sig_file));
                const RecordView shown = table.records[shown_index];
                ExactMatch match;
                match.index = i;
                match.display_index = shown_index;
                match.score = score_record(shown, rom).score;
                match.machine_crc = crc_text(rom_crc(rom, shown.addr_crc));
                match.crc_equal = shown.crc == match.machine_crc;
                match.verdict = verdict_for(shown.crc, match.machine_crc, score_text(match.score));
                found[run].push_back(std::move(match));
            }
        },
        threads);
    std::vector<ExactMatch> matches;
    for (std::vector<ExactMatch>& run : found) {
        std::move(run.begin(), run.end(), std::back_inserter(matches));
    }
    return matches;
}

std::vector<std::size_t> candidate_indices(const records::SignatureTable& table,
                                           const RomImage& rom, bool same_model_only) {
    std::vector<std::size_t> indices;
    const std::string model = machine_model_id(rom);
    for (std::size_t i = 0; i < table.records.size(); ++i) {
        if (!same_model_only || table.records.text(i, records::FieldIndex::model) == model) {
            indices.push_back(i);
        }
    }
    return indices;
}

std::vector<ScoreGroup> browse_groups(const std::vector<RankingEntry>& ranking) {
    std::vector<const RankingEntry*> order;
    order.reserve(ranking.size());
    for (const RankingEntry& entry : ranking) {
        order.push_back(&entry);
    }
    // Stable: equal scores keep the table's order.
    std::stable_sort(order.begin(), order.end(), [](const RankingEntry* x, const RankingEntry* y) {
        return x->score > y->score;
    });
    std::vector<ScoreGroup> groups;
    for (const RankingEntry* entry : order) {
        if (groups.empty() || groups.back().score != entry->score) {
            groups.push_back(ScoreGroup{entry->score, {}});
        }
        groups.back().names.push_back(entry->bios_sig_file);
    }
    return groups;
}

std::vector<int> candidate_scores(const records::SignatureTable& table, const RomImage& rom,
                                  const std::vector<std::size_t>& candidates, unsigned threads) {
    // Runs of consecutive candidates, each scored with working memory of its own; short
    // enough that the threads finish at nearly the same time.
    constexpr std::size_t run_length = 1024;
    std::vector<int> scores(candidates.size());
    const std::size_t runs = (candidates.size() + run_length - 1) / run_length;
    base::run_on_all_cores(
        runs,
        [&](std::size_t run) {
            ScoringScratch scratch;
            const std::size_t end = std::min(candidates.size(), (run + 1) * run_length);
            for (std::size_t k = run * run_length; k < end; ++k) {
                scores[k] = record_score(table.records[candidates[k]], rom, scratch);
            }
        },
        threads);
    return scores;
}

namespace {

// The name's hash: FNV-1a over its bytes.
std::uint64_t name_hash(std::string_view name) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    for (char c : name) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 0x100000001B3u;
    }
    return hash;
}

constexpr unsigned shard_bits = 6;  // 64 shards, built on as many threads as there are

std::size_t shard_of(std::uint64_t hash) {
    return static_cast<std::size_t>(hash >> (64 - shard_bits));
}

}  // namespace

FirstRecordOfName::FirstRecordOfName(const records::SignatureTable& table, unsigned threads)
    : records_(&table.records), shards_(std::size_t{1} << shard_bits) {
    const records::SignatureRecords& records = table.records;
    auto name_of = [&](std::size_t i) {
        return records.text(i, records::FieldIndex::bios_sig_file);
    };
    // First each run of records sorts its records into the shards, in file order; then each
    // shard takes its records run after run, so the first of each name is the first it meets.
    constexpr std::size_t run_length = 16384;
    const std::size_t runs = (records.size() + run_length - 1) / run_length;
    std::vector<std::vector<std::vector<std::uint32_t>>> in_run(runs);
    base::run_on_all_cores(
        runs,
        [&](std::size_t run) {
            std::vector<std::vector<std::uint32_t>>& sorted = in_run[run];
            sorted.resize(shards_.size());
            const std::size_t end = std::min(records.size(), (run + 1) * run_length);
            for (std::size_t i = run * run_length; i < end; ++i) {
                sorted[shard_of(name_hash(name_of(i)))].push_back(static_cast<std::uint32_t>(i));
            }
        },
        threads);
    base::run_on_all_cores(
        shards_.size(),
        [&](std::size_t shard) {
            std::size_t count = 0;
            for (const auto& sorted : in_run) {
                count += sorted[shard].size();
            }
            // At most half full, so that a search meets an empty slot soon.
            std::size_t capacity = 4;
            while (capacity < 2 * count) {
                capacity *= 2;
            }
            std::vector<Slot>& slots = shards_[shard];
            slots.assign(capacity, Slot{});
            for (const auto& sorted : in_run) {
                for (std::uint32_t i : sorted[shard]) {
                    const std::string_view name = name_of(i);
                    const std::uint64_t hash = name_hash(name);
                    const auto tag = static_cast<std::uint32_t>(hash >> 32);
                    for (std::size_t k = hash & (capacity - 1);; k = (k + 1) & (capacity - 1)) {
                        if (slots[k].record == empty) {
                            slots[k] = Slot{i, tag};
                            break;
                        }
                        if (slots[k].tag == tag && name_of(slots[k].record) == name) {
                            break;  // an earlier record of this name is there
                        }
                    }
                }
            }
        },
        threads);
}

std::optional<std::size_t> FirstRecordOfName::find(std::string_view name) const {
    const std::uint64_t hash = name_hash(name);
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    const std::vector<Slot>& slots = shards_[shard_of(hash)];
    const std::size_t mask = slots.size() - 1;
    for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
        const Slot slot = slots[k];
        if (slot.record == empty) {
            return std::nullopt;
        }
        if (slot.tag == tag &&
            records_->text(slot.record, records::FieldIndex::bios_sig_file) == name) {
            return slot.record;
        }
    }
}

namespace {

// A scored record of a ranking.
struct Scored {
    int score = 0;
    std::size_t index = 0;  // the record, in the signature table
};

// The ranking's order: the higher score first, and of equal scores the later in the file
// (the ranking table lists the newest first). No two records are equal in it, so the
// first N of any parts of a ranking together are the first N of the whole.
bool ranks_before(const Scored& x, const Scored& y) {
    if (x.score != y.score) {
        return x.score > y.score;
    }
    return x.index > y.index;
}

// The best `top` entries of those added, in no order: a heap whose front is the one that
// ranks last, the first to go when a better one comes.
class BestEntries {
  public:
    explicit BestEntries(std::size_t top) : top_(top) {}

    void add(const Scored& entry) {
        if (heap_.size() < top_) {
            heap_.push_back(entry);
            std::push_heap(heap_.begin(), heap_.end(), ranks_before);
        } else if (top_ > 0 && ranks_before(entry, heap_.front())) {
            std::pop_heap(heap_.begin(), heap_.end(), ranks_before);
            heap_.back() = entry;
            std::push_heap(heap_.begin(), heap_.end(), ranks_before);
        }
    }

    const std::vector<Scored>& entries() const { return heap_; }

  private:
    std::size_t top_ = 0;
    std::vector<Scored> heap_;
};

// The entries of a ranking, in its order, each with the record a display shows for it:
// the first record of its name in the file, from `first_of_name`, or without one for a
// short ranking from a pass over the names on `threads` threads.
std::vector<RankedRecord> ranked_entries(const records::SignatureTable& table,
                                         const std::vector<Scored>& ordered,
                                         const FirstRecordOfName* first_of_name, unsigned threads) {
    std::vector<RankedRecord> ranked;
    ranked.reserve(ordered.size());
    for (const Scored& entry : ordered) {
        ranked.push_back(RankedRecord{entry.index, entry.index,
                                      std::string(table.records[entry.index].bios_sig_file),
                                      entry.score});
    }
    if (first_of_name == nullptr && ranked.size() <= ranking_names_found_by_scan) {
        std::vector<std::string_view> names;
        for (const RankedRecord& entry : ranked) {
            names.push_back(entry.bios_sig_file);
        }
        std::vector<std::optional<std::size_t>> first =
            records::indices_of_sig_files(table, names, threads);
        for (std::size_t k = 0; k < ranked.size(); ++k) {
            ranked[k].display_index = *first[k];
        }
        return ranked;
    }
    std::optional<FirstRecordOfName> made;
    if (first_of_name == nullptr) {
        first_of_name = &made.emplace(table, threads);
    }
    for (RankedRecord& entry : ranked) {
        entry.display_index = *first_of_name->find(entry.bios_sig_file);
    }
    return ranked;
}

}  // namespace

std::vector<RankedRecord> rank_records(const records::SignatureTable& table, const RomImage& rom,
                                       bool same_model_only, unsigned threads) {
    const std::vector<std::size_t> candidates = candidate_indices(table, rom, same_model_only);
    const std::vector<int> scores = candidate_scores(table, rom, candidates, threads);
    std::vector<Scored> ordered(candidates.size());
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        ordered[k] = Scored{scores[k], candidates[k]};
    }
    std::sort(ordered.begin(), ordered.end(), ranks_before);
    return ranked_entries(table, ordered, nullptr, threads);
}

std::vector<RankedRecord> best_ranked(const records::SignatureTable& table, const RomImage& rom,
                                      std::size_t top, unsigned threads,
                                      const FirstRecordOfName* first_of_name) {
    const std::size_t count = table.records.size();
    if (top == 0 || count == 0) {
        return {};
    }
    // Runs of consecutive records, short enough that the threads finish at nearly the same
    // time; each thread keeps its own best `top` and working memory.
    constexpr std::size_t run_length = 1024;
    const std::size_t runs = (count + run_length - 1) / run_length;
    struct alignas(64) ThreadBest {
        BestEntries best;
        ScoringScratch scratch;
    };
    std::vector<ThreadBest> per_thread(base::threads_for(runs, threads),
                                       ThreadBest{BestEntries(top), {}});
    base::run_on_threads(
        runs,
        [&](std::size_t run, unsigned thread) {
            ThreadBest& mine = per_thread[thread];
            const std::size_t end = std::min(count, (run + 1) * run_length);
            for (std::size_t i = run * run_length; i < end; ++i) {
                mine.best.add(Scored{record_score(table.records[i], rom, mine.scratch), i});
            }
        },
        threads);
    std::vector<Scored> merged;
    for (const ThreadBest& part : per_thread) {
        merged.insert(merged.end(), part.best.entries().begin(), part.best.entries().end());
    }
    const std::size_t kept = std::min(top, merged.size());
    std::partial_sort(merged.begin(), merged.begin() + static_cast<std::ptrdiff_t>(kept),
                      merged.end(), ranks_before);
    merged.resize(kept);
    return ranked_entries(table, merged, first_of_name, threads);
}

}  // namespace quarvel
