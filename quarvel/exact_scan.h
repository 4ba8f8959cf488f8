// Menu item 1: the exact-match scan, the record display and the capture invitation.
#pragma once

#include "quarvel/app.h"

namespace quarvel {

void exact_scan(Quarvel& app);

}  // namespace quarvel
