#include "quarvel/best_match.h"

#include <algorithm>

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
// blanks to column 14: such lines are gathered and written at once (the console then
// leaves out those that scroll out before the last), and the screen shows what writing
// them one by one shows after each of them.
class ScoreLines {
  public:
    explicit ScoreLines(console::Console& con) : con_(con) {}

    void add(std::string_view name, int score) {
        if (on_blank_bottom_row_ && name.size() <= score_line_column &&
            con_.interior_cols() > score_line_column + 3) {
            gathered_ += name;
            gathered_.append(score_line_column - name.size(), ' ');
            gathered_ += score_text(score);
            gathered_ += "%\n";
            if (++gathered_lines_ == lines_at_once) {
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

    void write_gathered() {
        if (gathered_.empty()) {
            return;
        }
        con_.write(gathered_);
        gathered_.clear();
        gathered_lines_ = 0;
        con_.host().flush();
    }

  private:
    static constexpr int lines_at_once = 512;

    console::Console& con_;
    std::string gathered_;
    int gathered_lines_ = 0;
    bool on_blank_bottom_row_ = false;
};

}  // namespace

void comparison_pass(Quarvel& app, const std::vector<std::size_t>& candidates) {
    console::Console& con = app.console;
    const RomImage& rom = machine_rom(app);
    app.ranking.clear();
    app.ranking.reserve(candidates.size());
    console::show_status(con, console::format_text(comparing_format, {app.database_count}));
    // The candidates are scored a batch at a time on all cores, and their lines written
    // one after the other as scoring each in turn would write them.
    constexpr std::size_t batch = 65536;
    ScoreLines lines(con);
    for (std::size_t first = 0; first < candidates.size(); first += batch) {
        const std::vector<std::size_t> part(
            candidates.begin() + static_cast<std::ptrdiff_t>(first),
            candidates.begin() +
                static_cast<std::ptrdiff_t>(std::min(candidates.size(), first + batch)));
        const std::vector<int> scores = candidate_scores(app.database, rom, part, 0);
        for (std::size_t k = 0; k < part.size(); ++k) {
            const std::string_view name =
                app.database.records.text(part[k], records::FieldIndex::bios_sig_file);
            // Kept in scoring order here and turned round after the pass: the table lists
            // the newest entry first.
            app.ranking.push_back(RankingEntry{std::string(name), scores[k]});
            lines.add(name, scores[k]);
        }
    }
    lines.write_gathered();
    // Nothing shows the screen values during the pass; they are left as scoring every
    // candidate in turn leaves them, with the last candidate's values.
    if (!candidates.empty()) {
        score_record(app.database.records[candidates.back()], rom, app.values);
    }
    std::reverse(app.ranking.begin(), app.ranking.end());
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
