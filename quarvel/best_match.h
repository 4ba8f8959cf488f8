// Menu items 2 and 3: the comparison pass, the ranking and browsing it.
#pragma once

#include "quarvel/app.h"

namespace quarvel {

void best_match_same_model(Quarvel& app);
void best_match_all(Quarvel& app);

}  // namespace quarvel
