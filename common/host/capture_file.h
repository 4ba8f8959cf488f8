// The image file that the capture program ROM_CAPT writes into the current directory and
// QUARVEL reads back: the one name both programs agree on.
#pragma once

namespace host {

inline constexpr const char* capture_image_file = "ALL_64K.ROM";

}  // namespace host
