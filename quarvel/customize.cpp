#include "customize.h"

namespace quarvel {

void customize(Quarvel& /*app*/) {}

}  // namespace quarvel
