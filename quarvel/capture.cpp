#include "capture.h"

namespace quarvel {

void capture_rom(Quarvel& /*app*/) {}

}  // namespace quarvel
