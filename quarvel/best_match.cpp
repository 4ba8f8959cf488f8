#include "quarvel/best_match.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/parallel.h"
#include "console/popup_menu.h"
#include "quarvel/exact_scan.h"
#include "quarvel/scoring.h"

namespace quarvel {

namespace {

constexpr const char* comparing_format = "Comparing Your BIOS ROM to Database of %d BIOSs";
constexpr const char* browse_prompt = "Press F10 for next worst match, Press Esc to Quit";

void best_match(Quarvel& app, bool same_model_only) {
    comparison_pass(app, candidate_indices(app.database, machine_rom(app), same_model_only));
    browse_ranking(app);
}

}  // namespace

namespace {

// The score lines of the pass. A line goes to the window as the name, the cursor to
// column 14, the score and "%" and a line feed. Once a line feed has scrolled the window,
// every line starts on a blank bottom row, where the same line is its name padded with
// blanks to column 14: such lines are gathered and written at once, and the screen shows
// what writing them one by one shows after the last of them. Of the lines gathered only
// the last rows of the window stay in it; the others are written as bare line feeds, which
// scroll the window as they would and are gone from it when the text ends.
class ScoreLines {
  public:
    explicit ScoreLines(console::Console& con)
        : con_(con),
          recent_(static_cast<std::size_t>(std::max(1, con.interior_rows()))),
          gathers_(con.interior_cols() > score_line_column + 3) {}

    // The line of one candidate.
    void add(std::string_view name, int score) {
        if (on_blank_bottom_row_ && gathers_ && name.size() <= score_line_column) {
            keep_recent(name, score);
            ++gathered_lines_;
            if (gathered_lines_ >= lines_at_once) {
                write_gathered();
            }
            return;
        }
        write_gathered();
        con_.write(name);
        con_.set_cursor(con_.cursor().first, score_line_column);
        con_.write(score_text(score));
        con_.write("%");
        // The line feed on the bottom row scrolls the window and leaves that row blank.
        on_blank_bottom_row_ = con_.cursor().first == con_.interior_rows() - 1;
        con_.write("\n");
        con_.host().flush();  // the terminal shows the lines as they come, at its own rate
    }

    // The lines of candidates first .. end - 1, name_of(k) and score_of(k) each;
    // `short_names`: every name ends before the score's column.
    template <typename NameOf, typename ScoreOf>
    void add_run(std::size_t first, std::size_t end, bool short_names, const NameOf& name_of,
                 const ScoreOf& score_of) {
        if (!(short_names && on_blank_bottom_row_ && gathers_)) {
            for (std::size_t k = first; k < end; ++k) {
                add(name_of(k), score_of(k));
            }
            return;
        }
        // Every line is gathered: only the last ones can stay in the window.
        const std::size_t kept_from = end - std::min(end - first, recent_.size());
        for (std::size_t k = kept_from; k < end; ++k) {
            keep_recent(name_of(k), score_of(k));
        }
        gathered_lines_ += end - first;
        if (gathered_lines_ >= lines_at_once) {
            write_gathered();
        }
    }

    void write_gathered() {
        if (gathered_lines_ == 0) {
            return;
        }
        const std::size_t shown = std::min(gathered_lines_, kept_);
        text_.assign(gathered_lines_ - shown, '\n');
        for (std::size_t k = 0; k < shown; ++k) {
            const Line& line = recent_[(next_ + recent_.size() - shown + k) % recent_.size()];
            text_ += line.name;
            text_.append(score_line_column - line.name.size(), ' ');
            text_ += score_text(line.score);
            text_ += "%\n";
        }
        con_.write(text_);
        gathered_lines_ = 0;
        kept_ = 0;
        con_.host().flush();
    }

  private:
    static constexpr std::size_t lines_at_once = 4096;

    struct Line {
        std::string_view name;  // in the signature table
        int score = 0;
    };

    void keep_recent(std::string_view name, int score) {
        recent_[next_] = Line{name, score};
        next_ = next_ + 1 == recent_.size() ? 0 : next_ + 1;
        kept_ = std::min(kept_ + 1, recent_.size());
    }

    console::Console& con_;
    std::vector<Line> recent_;  // the last lines gathered, as many as the window's rows
    std::size_t next_ = 0;      // where the next line goes in recent_
    std::size_t kept_ = 0;      // lines of this gathering in recent_
    std::size_t gathered_lines_ = 0;
    std::string text_;
    bool gathers_ = false;  // the window is wide enough for a whole line
    bool on_blank_bottom_row_ = false;
};

}  // namespace

void comparison_pass(Quarvel& app, const std::vector<std::size_t>& candidates) {
    console::Console& con = app.console;
    const RomImage& rom = machine_rom(app);
    const records::SignatureRecords& records = app.database.records;
    const std::size_t count = candidates.size();
    auto name_of = [&](std::size_t k) {
        return records.text(candidates[k], records::FieldIndex::bios_sig_file);
    };
    console::show_status(con, console::format_text(comparing_format, {app.database_count}));
    // The candidates are scored in runs on all cores, each put into the ranking table
    // where it belongs (the table lists the newest entry first); this thread writes their
    // lines run after run, in order, as scoring each in turn would write them, while the
    // later runs are still being scored.
    app.ranking.assign(count, RankingEntry{});
    std::vector<int> scores(count);
    constexpr std::size_t run_length = 1024;
    const std::size_t runs = (count + run_length - 1) / run_length;
    std::vector<char> short_names(runs);  // every name of the run ends before the score
    ScoreLines lines(con);
    base::run_in_order_with(
        runs,
        [&](std::size_t run) {
            ScoringScratch scratch;
            bool all_short = true;
            const std::size_t end = std::min(count, (run + 1) * run_length);
            for (std::size_t k = run * run_length; k < end; ++k) {
                const std::string_view name = name_of(k);
                scores[k] = record_score(records[candidates[k]], rom, scratch);
                RankingEntry& entry = app.ranking[count - 1 - k];
                entry.bios_sig_file.assign(name);
                entry.score = scores[k];
                all_short = all_short && name.size() <= score_line_column;
            }
            short_names[run] = all_short ? 1 : 0;
        },
        [&](std::size_t run) {
            lines.add_run(run * run_length, std::min(count, (run + 1) * run_length),
                          short_names[run] != 0, name_of, [&](std::size_t k) { return scores[k]; });
        },
        0);
    lines.write_gathered();
    // Nothing shows the screen values during the pass; they are left as scoring every
    // candidate in turn leaves them, with the last candidate's values.
    if (!candidates.empty()) {
        score_record(records[candidates.back()], rom, app.values);
    }
}

void browse_ranking(Quarvel& app) {
    std::vector<ScoreGroup> groups = browse_groups(app.ranking);
    app.console.clear_window();
    console::show_status(app.console, browse_prompt);
    for (const ScoreGroup& group : groups) {
        if (!show_record_list(app, group.names)) {
            return;
        }
    }
}

void best_match_same_model(Quarvel& app) {
    best_match(app, true);
}

void best_match_all(Quarvel& app) {
    best_match(app, false);
}

}  // namespace quarvel
