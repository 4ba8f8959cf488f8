#include "best_match.h"

namespace quarvel {

void best_match_same_model(Quarvel& /*app*/) {}
void best_match_all(Quarvel& /*app*/) {}

}  // namespace quarvel
