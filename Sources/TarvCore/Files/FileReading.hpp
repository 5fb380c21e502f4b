#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <limits>

namespace tarv::core {

// Reads everything left in `fd`, appending it to `out` (a std::string or a
// byte vector), retrying on EINTR. False with errno set when a read fails,
// or with EFBIG when `out` would grow past `limit` bytes; the descriptor
// stays open.
template <class Buffer>
bool readToEnd(int fd, Buffer& out, std::size_t limit = std::numeric_limits<std::size_t>::max()) {
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        if (static_cast<std::size_t>(n) > limit - out.size()) {
            errno = EFBIG;
            return false;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
}

}  // namespace tarv::core
