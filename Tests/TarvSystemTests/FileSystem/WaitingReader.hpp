#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <string>

namespace tarv::testing {

// Runs `read`, which is handed a FIFO at `fifo`, on a thread of its own and
// waits for it to end, as long as it takes: a reader that waits for a writer
// (the fault under test) is the test's own timeout to catch, and after a
// minute a note on standard error says which FIFO it waits on. True once
// `read` has ended.
inline bool endsWithoutAWriter(const std::string& fifo, const std::function<void()>& read) {
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready) {
        std::cerr << "still waiting after a minute for a read of the FIFO " << fifo
                  << " to end: it seems to wait for a writer" << std::endl;
    }
    done.get();
    return true;
}

}  // namespace tarv::testing
