#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

namespace tarv::testing {

// Runs `read`, which is handed a FIFO at `fifo`, on a thread of its own. A
// reader that waits for a writer (the fault under test) is let go after
// `limit`: the FIFO is opened for writing and closed, so the reader sees its
// end and the test fails instead of hanging. True when `read` ended by
// itself.
inline bool endsWithoutAWriter(const std::string& fifo, const std::function<void()>& read,
                               std::chrono::seconds limit = std::chrono::seconds(20)) {
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(limit) == std::future_status::ready) {
        done.get();
        return true;
    }
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }
    done.get();
    return false;
}

}  // namespace tarv::testing
