// Menu items 2 and 3: the comparison pass, the ranking and browsing it.
#pragma once

#include <cstddef>
#include <vector>

#include "quarvel/app.h"

namespace quarvel {

// The column where a score line's "%3d%%" starts.
constexpr int score_line_column = 14;

// Scores each candidate (indices into the table, in file order), puts it at the front of
// the ranking table and writes its score line: the name, then at column 14 the `match`
// text and "%".
void comparison_pass(Quarvel& app, const std::vector<std::size_t>& candidates);

// Shows the ranked records best first, equal scores in ranking-table order; ends on Esc
// or after the last.
void browse_ranking(Quarvel& app);

void best_match_same_model(Quarvel& app);
void best_match_all(Quarvel& app);

}  // namespace quarvel
