// Writing a whole text to a file descriptor, for the host's own output streams (standard
// output and standard error, the plain console).
#pragma once

#include <string_view>

namespace host {

// Writes all of `bytes` to `fd`, retrying after interruptions and short writes. 0 when
// every byte was written, else the errno of the failure.
[[nodiscard]] int write_to_descriptor(int fd, std::string_view bytes);

}  // namespace host
