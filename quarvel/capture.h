// Menu item 5: capturing the ROM into a submission file.
#pragma once

#include "quarvel/app.h"

namespace quarvel {

void capture_rom(Quarvel& app);

}  // namespace quarvel
