#include "listing.h"

namespace quarvel {

void print_listing(Quarvel& /*app*/) {}

}  // namespace quarvel
