// Menu item 6: colours, records per printed page, snow suppression. The settings live in
// memory only; every start of the program begins from the start-up values again.
#pragma once

#include "quarvel/app.h"

namespace quarvel {

// The options menu, until Esc.
void customize(Quarvel& app);

}  // namespace quarvel
