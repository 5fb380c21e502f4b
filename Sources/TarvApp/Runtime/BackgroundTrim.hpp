#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace tarv::app {

// Gives freed memory back to the system (glibc's malloc_trim by default) on
// a thread of its own, so that the thread that draws does not spend the 3 to
// 55 ms it takes after a large listing. Requests made while a trim runs make
// one more after it. The thread starts with the first request and ends with
// this value, after the trim under way.
//
// While a trim runs it holds the allocator's arena: another thread's
// allocation that its own cache cannot serve waits for it, as it would have
// on the main thread, but the main loop goes on reading input and drawing
// from what it has.
class BackgroundTrim {
public:
    explicit BackgroundTrim(std::function<void()> trim = {});
    ~BackgroundTrim();
    BackgroundTrim(const BackgroundTrim&) = delete;
    BackgroundTrim& operator=(const BackgroundTrim&) = delete;

    // Thread-safe; returns at once.
    void request();
    // Trims ended so far.
    std::uint64_t completed() const;

private:
    void run(std::stop_token stop);

    const std::function<void()> trim_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    bool pending_ = false;
    std::uint64_t completed_ = 0;
    // Last member: stopped and joined first when this value goes.
    std::jthread thread_;
};

}  // namespace tarv::app
