// Menu item 4: the database listing on the printer.
#pragma once

#include "quarvel/app.h"

namespace quarvel {

void print_listing(Quarvel& app);

}  // namespace quarvel
