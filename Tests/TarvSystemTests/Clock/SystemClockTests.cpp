/*
 * Checks that SystemClock reads the wall clock and that its sleep both waits the full duration and
 * ends with core::CancellationError once its stop token is stopped. Cancellation is tried twice:
 * with the stop already requested before the sleep starts, and with a second thread requesting it
 * only after it sees, through /proc, that the sleeping thread has blocked.
 */
#include "TarvSystem/Clock/SystemClock.hpp"

#include "TarvCore/Concurrency/CancellationError.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace tarv::system {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

// The scheduler state of a thread of this process ('S' sleeping, ...).
char threadState(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name inside the parentheses may itself contain spaces or ')', so the last ')' is
    // searched; the state letter follows it after one space, as in ") S".
    const auto close = stat.rfind(')');
    // An unreadable or truncated stat file gives '?', which the canceller simply keeps polling
    // past.
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

TEST(SystemClock, NowIsTheWallClock) {
    const auto before = std::chrono::system_clock::now();
    const auto now = SystemClock().now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, std::chrono::system_clock::now());
}

TEST(SystemClock, SleepWaitsAtLeastTheDuration) {
    const auto start = Steady::now();
    SystemClock().sleep(120ms, std::stop_token());
    EXPECT_GE(Steady::now() - start, 120ms);
    // A zero duration must return normally; a throw here would fail the test.
    SystemClock().sleep(0ms, std::stop_token());
}

TEST(SystemClock, ACancelledSleepEndsAtOnceWithTheCancellationError) {
    // Sleeps longer than the test's own timeout: only the cancellation ends them.
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THROW(SystemClock().sleep(1h, stopped.get_token()), core::CancellationError);

    // Cancelled once this thread sleeps.
    std::stop_source later;
    const pid_t sleeper = ::gettid();
    // Polling every 1ms until the sleeper shows 'S' makes the stop arrive during the sleep rather
    // than before it.
    std::thread canceller([&] {
        while (threadState(sleeper) != 'S') std::this_thread::sleep_for(1ms);
        later.request_stop();
    });
    EXPECT_THROW(SystemClock().sleep(1h, later.get_token()), core::CancellationError);
    // Joined only after the sleep throws, so the lambda's references to later and sleeper stay
    // valid throughout.
    canceller.join();
}

}  // namespace
}  // namespace tarv::system
