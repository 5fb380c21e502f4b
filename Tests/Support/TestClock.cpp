/*
 * Keeps the current time, the record of sleeps and the count of blocked sleepers under one mutex,
 * and notifies a single condition variable on every change to them. Sleepers in wait mode and test
 * threads in waitForSleeps or waitForSleepers all wait on that variable and re-check their own
 * condition when woken. A sleep is recorded before its stop token is checked, so a sleep that
 * throws cancellation still counts.
 */
#include "Support/TestClock.hpp"

#include <stdexcept>

#include "TarvCore/Concurrency/CancellationError.hpp"

namespace tarv::testing {

std::chrono::system_clock::time_point TestClock::defaultStart() {
    return std::chrono::system_clock::time_point(std::chrono::seconds(1'704'067'200));
}

TestClock::TestClock(SleepMode mode, std::chrono::system_clock::time_point start) : now_(start), mode_(mode) {}

std::chrono::system_clock::time_point TestClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

void TestClock::sleep(std::chrono::milliseconds duration, std::stop_token stop) const {
    std::unique_lock lock(mutex_);
    // The limit is checked before recording, so with a limit of 3 the fourth sleep throws and
    // sleeps() keeps three entries.
    if (sleeps_.size() >= sleepLimit_) throw std::logic_error("TestClock: more sleeps than the test allows");
    sleeps_.push_back(duration);
    // Notified at once so a test in waitForSleeps sees this sleep even when it then throws
    // cancellation.
    changed_.notify_all();
    if (stop.stop_requested()) throw core::CancellationError();
    if (mode_ == SleepMode::advance) {
        now_ += duration;
        return;
    }
    // The end is fixed from the time at the call: advance or setNow that reach it release the
    // sleeper, and moving the time backwards keeps it waiting longer.
    const auto end = now_ + duration;
    ++waiting_;
    changed_.notify_all();
    // This overload also wakes when the token is stopped and then returns false if the time has
    // not reached the end, which the throw below turns into cancellation.
    const bool reached = changed_.wait(lock, stop, [&] { return now_ >= end; });
    --waiting_;
    // Wakes tests in waitForSleepers, which must see the count drop as well as rise.
    changed_.notify_all();
    if (!reached) throw core::CancellationError();
}

void TestClock::setNow(std::chrono::system_clock::time_point time) {
    std::lock_guard lock(mutex_);
    now_ = time;
    changed_.notify_all();
}

void TestClock::advance(std::chrono::milliseconds duration) {
    std::lock_guard lock(mutex_);
    now_ += duration;
    changed_.notify_all();
}

void TestClock::setSleepMode(SleepMode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

void TestClock::limitSleeps(std::size_t count) {
    std::lock_guard lock(mutex_);
    sleepLimit_ = count;
}

std::vector<std::chrono::milliseconds> TestClock::sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
}

std::size_t TestClock::sleepersWaiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

bool TestClock::waitForSleeps(std::size_t count, std::optional<std::chrono::milliseconds> limit) const {
    std::unique_lock lock(mutex_);
    const auto reached = [&] { return sleeps_.size() >= count; };
    if (!limit) {
        changed_.wait(lock, reached);
        return true;
    }
    // With a predicate, wait_for returns the predicate's value when time runs out, so a count
    // reached right at the limit still gives true.
    return changed_.wait_for(lock, *limit, reached);
}

bool TestClock::waitForSleepers(std::size_t count, std::optional<std::chrono::milliseconds> limit) const {
    std::unique_lock lock(mutex_);
    const auto reached = [&] { return waiting_ >= count; };
    if (!limit) {
        changed_.wait(lock, reached);
        return true;
    }
    return changed_.wait_for(lock, *limit, reached);
}

}  // namespace tarv::testing
