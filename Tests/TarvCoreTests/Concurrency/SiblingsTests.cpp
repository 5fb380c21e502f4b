/*
 * Tests runSiblings, which calls each callable it is given with a stop token, runs them at the
 * same time, and returns their results as a tuple in argument order. A callable that returns
 * nothing fills its slot with std::monostate. The first exception a sibling throws requests stop
 * for the rest and is rethrown by runSiblings. A stop requested on the caller's token reaches
 * every sibling.
 */
#include "TarvCore/Concurrency/Siblings.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "TarvCore/Concurrency/CancellationError.hpp"

namespace tarv::core {
namespace {

void waitForStop(std::stop_token stop) {
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This is how a sibling obeys cancellation: it polls its token every millisecond and ends with
    // CancellationError once stop is requested.
    throw CancellationError{};
}

TEST(SiblingsTest, ResultsComeBackInArgumentOrder) {
    std::stop_source caller;
    auto [a, b, c] = runSiblings(
        caller.get_token(),
        [](std::stop_token) {
            // This sibling finishes last, yet its result still comes first.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return 1;
        },
        [](std::stop_token) { return std::string("two"); }, [](std::stop_token) {});
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, "two");
    EXPECT_EQ(c, std::monostate{});
}

// Each sibling waits until the others have begun: siblings run one after
// another would never all begin (the test's own timeout says so).
TEST(SiblingsTest, SiblingsRunAtOnce) {
    std::atomic<int> begun{0};
    auto meet = [&](std::stop_token) {
        ++begun;
        while (begun < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return begun == 3;
    };
    // A default token can never be stopped, so only the siblings themselves end the call.
    auto [a, b, c] = runSiblings(std::stop_token{}, meet, meet, meet);
    EXPECT_TRUE(a && b && c);
}

TEST(SiblingsTest, FirstFailureStopsTheOthersAndIsRethrown) {
    std::stop_source caller;
    std::atomic<bool> otherStopped{false};
    EXPECT_THROW(runSiblings(
                     caller.get_token(),
                     [&](std::stop_token stop) {
                         try {
                             waitForStop(stop);
                         } catch (const CancellationError&) {
                             // Set only when the other sibling's failure reached this one through
                             // its token.
                             otherStopped = true;
                             throw;
                         }
                     },
                     [](std::stop_token) -> int { throw std::runtime_error("boom"); }),
                 std::runtime_error);
    EXPECT_TRUE(otherStopped);
}

TEST(SiblingsTest, CallersCancellationReachesEverySibling) {
    std::stop_source caller;
    std::jthread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        caller.request_stop();
    });
    // Both siblings end with CancellationError about 20 ms in, and that is what comes out of the
    // call.
    EXPECT_THROW(runSiblings(caller.get_token(), waitForStop, waitForStop), CancellationError);
}

}  // namespace
}  // namespace tarv::core
