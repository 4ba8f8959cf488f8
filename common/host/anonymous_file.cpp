#include "host/anonymous_file.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cstdlib>

namespace host {

UniqueFd open_anonymous_file(const char* label) {
    int fd = ::memfd_create(label, MFD_CLOEXEC);
    if (fd >= 0) {
        return UniqueFd(fd);
    }
    // Without memfd (an older kernel): an unnamed file in the temporary directory.
    const char* dir = std::getenv("TMPDIR");
    return UniqueFd(::open(dir != nullptr && *dir != '\0' ? dir : "/tmp",
                           O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
}

}  // namespace host
