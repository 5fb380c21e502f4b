#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TarvCore/Concurrency/CancellationError.hpp"

namespace tarv::testing {

// A door that threads wait at until the test opens it: as long as it takes
// (a test that never opens it is its own timeout to catch), or up to a bound
// given to the wait.
// A job can also pass it under its stop token: `pass` records the arrival,
// returns once the gate is open, or throws core::CancellationError (and
// records it) when the token fires first.
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Waits until the gate is open: as long as it takes, or up to `bound`
    // when one is given (false then).
    bool wait(std::optional<std::chrono::milliseconds> bound = std::nullopt) {
        std::unique_lock lock(mutex_);
        const auto isOpen = [&] { return open_; };
        if (!bound) {
            changed_.wait(lock, isOpen);
            return true;
        }
        return changed_.wait_for(lock, *bound, isOpen);
    }
    bool isOpen() const {
        std::lock_guard lock(mutex_);
        return open_;
    }

    void pass(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        arrived_ = true;
        changed_.notify_all();
        if (!changed_.wait(lock, stop, [&] { return open_; })) {
            stopped_ = true;
            throw core::CancellationError{};
        }
    }
    // Waits until a job arrived at `pass`, in the same way.
    bool awaitArrival(std::optional<std::chrono::milliseconds> bound = std::nullopt) {
        std::unique_lock lock(mutex_);
        const auto arrived = [&] { return arrived_; };
        if (!bound) {
            changed_.wait(lock, arrived);
            return true;
        }
        return changed_.wait_for(lock, *bound, arrived);
    }
    // Whether a job's stop token fired while it waited at `pass`.
    bool stopped() const {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    bool open_ = false;
    bool arrived_ = false;
    bool stopped_ = false;
};

// Polls `condition` until it holds; true then. For states another thread
// reaches "soon" (a caller queued, a process started), never for timing
// itself: the limit is only there so that a state never reached fails the
// test (false, and a failure recorded) instead of hanging it.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds poll = std::chrono::milliseconds(1)) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) {
            ADD_FAILURE() << "a state the test waits for never came (120 s)";
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
    return true;
}

// A thread-safe list of what happened, in order.
class EventLog {
public:
    void add(std::string event) {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    std::vector<std::string> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    bool contains(const std::string& event) const {
        std::lock_guard lock(mutex_);
        for (const auto& e : events_)
            if (e == event) return true;
        return false;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> events_;
};

}  // namespace tarv::testing
