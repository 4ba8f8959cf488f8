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

void comparison_pass(Quarvel& app, const std::vector<std::size_t>& candidates) {
    console::Console& con = app.console;
    const RomImage& rom = machine_rom(app);
    app.ranking.clear();
    app.ranking.reserve(candidates.size());
    console::show_status(con, console::format_text(comparing_format, {app.database_count}));
    ScoringScratch scratch;
    for (std::size_t index : candidates) {
        const records::RecordView record = app.database.records[index];
        int score = record_score(record, rom, scratch);
        // Kept in scoring order here and turned round after the pass: the table lists
        // the newest entry first.
        app.ranking.push_back(RankingEntry{std::string(record.bios_sig_file), score});
        con.write(record.bios_sig_file);
        con.set_cursor(con.cursor().first, score_line_column);
        con.write(score_text(score));
        con.write("%\n");
        con.host().flush();  // the terminal shows the lines as they come, at its own rate
    }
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
