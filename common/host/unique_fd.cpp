/*
 * Closes the held descriptor; close() gives it up first, so the destructor does not close it again
 * after a failure.
 */
#include "host/unique_fd.h"

#include <unistd.h>

#include <cerrno>

namespace host {

void UniqueFd::reset(int fd) noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

int UniqueFd::close() noexcept {
    if (fd_ < 0) {
        return 0;
    }
    int result = ::close(release());
    return result == 0 ? 0 : errno;
}

}  // namespace host
