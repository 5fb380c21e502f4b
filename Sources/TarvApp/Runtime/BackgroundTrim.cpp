#include "TarvApp/Runtime/BackgroundTrim.hpp"

#include <malloc.h>

#include <system_error>
#include <utility>

namespace tarv::app {

BackgroundTrim::BackgroundTrim(std::function<void()> trim)
    : trim_(trim ? std::move(trim) : std::function<void()>([] { ::malloc_trim(0); })) {}

// The thread, the last member, is stopped and joined first.
BackgroundTrim::~BackgroundTrim() = default;

void BackgroundTrim::request() {
    std::lock_guard lock(mutex_);
    pending_ = true;
    if (thread_.joinable()) {
        wake_.notify_one();
        return;
    }
    try {
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    } catch (const std::system_error&) {
        // No thread to spare: the memory stays with the process until the
        // next request finds one.
    }
}

std::uint64_t BackgroundTrim::completed() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

void BackgroundTrim::run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (wake_.wait(lock, stop, [&] { return pending_; })) {
        pending_ = false;
        lock.unlock();
        trim_();
        lock.lock();
        ++completed_;
    }
}

}  // namespace tarv::app
