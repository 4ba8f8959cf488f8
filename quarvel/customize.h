// Menu item 6: colours, records per printed page, snow suppression.
#pragma once

#include "quarvel/app.h"

namespace quarvel {

void customize(Quarvel& app);

}  // namespace quarvel
