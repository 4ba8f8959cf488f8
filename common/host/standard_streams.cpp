/*
 * Sends whole texts straight to the standard descriptors; a failure on standard output becomes a
 * message on standard error, whose own failure is dropped.
 */
#include "host/standard_streams.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/descriptor_write.h"

namespace host {

int write_to_descriptor(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        // A pipe may take fewer bytes than offered, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

bool print_output(std::string_view program, std::string_view text) {
    int failure = write_to_descriptor(STDOUT_FILENO, text);
    if (failure == 0) {
        return true;
    }
    print_error(std::string(program) + ": standard output: " + std::strerror(failure) + "\n");
    return false;
}

void print_error(std::string_view text) {
    static_cast<void>(write_to_descriptor(STDERR_FILENO, text));
}

}  // namespace host
