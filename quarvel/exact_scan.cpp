#include "exact_scan.h"

namespace quarvel {

void exact_scan(Quarvel& /*app*/) {}

}  // namespace quarvel
