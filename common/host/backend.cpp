/*
 * Waits in poll for the caller's descriptors and reports back through their `ready` flags.
 */
#include "host/backend.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace host {

void wait_without_keyboard(std::span<WatchedFd> watched, int timeout_ms) {
    pollfd fds[watched_fds_max] = {};
    const std::size_t count = std::min(watched.size(), watched_fds_max);
    for (std::size_t i = 0; i < count; ++i) {
        fds[i] =
            pollfd{watched[i].fd, static_cast<short>(watched[i].for_writing ? POLLOUT : POLLIN), 0};
    }
    // A signal restarts the wait with the full `timeout_ms`, not with what was left.
    while (::poll(fds, count, timeout_ms) < 0 && errno == EINTR) {
    }
    // After a timeout `revents` is 0, so a `ready` left from an earlier wait is cleared.
    for (std::size_t i = 0; i < count; ++i) {
        watched[i].ready = fds[i].revents != 0;
    }
}

}  // namespace host
