#include "TarvFeatures/Architecture/LiveEffectExecutor.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "Support/MainQueuePump.hpp"
#include "TarvCore/Concurrency/MainQueue.hpp"

namespace tarv::features {
namespace {

using namespace std::chrono_literals;

// Jobs handed straight to a live executor, each counting its end when the
// main queue runs it.
struct Fixture {
    std::shared_ptr<core::MainQueue> queue;
    std::shared_ptr<LiveEffectExecutor> executor;
    int ended = 0;

    explicit Fixture(LiveEffectExecutor::Limits limits = LiveEffectExecutor::Limits(), core::MainQueue::Now now = {},
                     LiveEffectExecutor::LaneGivenUp laneGivenUp = {})
        : queue(std::make_shared<core::MainQueue>(std::move(now))),
          executor(std::make_shared<LiveEffectExecutor>(queue, limits, std::move(laneGivenUp))) {}

    std::stop_source start(std::function<void()> body, std::optional<std::string> lane = std::nullopt,
                           std::chrono::milliseconds delay = 0ms,
                           std::optional<std::stop_source> write = std::nullopt,
                           std::optional<std::string> after = std::nullopt,
                           std::optional<std::chrono::milliseconds> afterAtMost = std::nullopt) {
        std::stop_source stop;
        executor->start(EffectExecutor::Job{stop, [body = std::move(body)](std::stop_token) { body(); },
                                            [this] { ++ended; }, std::move(lane), delay, std::move(write),
                                            std::move(after), afterAtMost});
        return stop;
    }

    std::stop_source startAfter(const std::string& lane, std::function<void()> body,
                                std::optional<std::chrono::milliseconds> atMost = std::nullopt) {
        return start(std::move(body), std::nullopt, 0ms, std::nullopt, lane, atMost);
    }

    bool pumpUntil(const std::function<bool()>& done) { return testing::pumpMainQueue(*queue, done, 20s); }
};

// Opens once; every waiter goes on.
struct Gate {
    std::promise<void> opened;
    std::shared_future<void> future = opened.get_future().share();
    void open() { opened.set_value(); }
    void wait() const { future.wait(); }
};

TEST(LiveEffectExecutorTest, JobsOfALaneRunOneAtATimeInTheOrderStarted) {
    Fixture f;
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 30; ++i) {
        f.start([&, i] {
            if (inside.fetch_add(1) != 0) overlapped = true;
            std::this_thread::yield();
            {
                std::lock_guard lock(mutex);
                order.push_back(i);
            }
            inside.fetch_sub(1);
        }, "writes /r");
    }
    ASSERT_TRUE(f.pumpUntil([&] { return f.ended == 30; }));
    std::vector<int> expected(30);
    for (int i = 0; i < 30; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(overlapped);
}

TEST(LiveEffectExecutorTest, ALaterJobOfALaneWaitsWhileOthersRunAndAStoppedOneNeverStarts) {
    Fixture f;
    Gate gate;
    std::promise<void> firstStarted;
    std::atomic<bool> secondRan{false};
    std::atomic<bool> stoppedRan{false};
    std::atomic<bool> otherRan{false};
    f.start([&] {
        firstStarted.set_value();
        gate.wait();
    }, "writes /r");
    std::stop_source stopped = f.start([&] { stoppedRan = true; }, "writes /r");
    f.start([&] { secondRan = true; }, "writes /r");
    firstStarted.get_future().wait();

    // A job outside the lane runs to its end meanwhile; the lane's do not.
    f.start([&] { otherRan = true; });
    ASSERT_TRUE(f.pumpUntil([&] { return f.ended == 1 && f.executor->runningCount() == 3; }));
    EXPECT_TRUE(otherRan);
    EXPECT_FALSE(secondRan);

    stopped.request_stop();
    gate.open();
    ASSERT_TRUE(f.pumpUntil([&] { return f.ended == 4 && f.executor->runningCount() == 0; }));
    EXPECT_TRUE(secondRan);
    EXPECT_FALSE(stoppedRan) << "a job stopped before it started ran";
}

// A read that follows a lane waits for every write of it, also one asked
// for after the read; asked for again meanwhile (the old one stopped), only
// the last runs, once. It is let go from the main queue after what the
// last write sent, so the read that a write's outcome asks for replaces it
// before it starts. With the lane idle it starts at once, and a lane's
// writes never wait for it.
TEST(LiveEffectExecutorTest, AReadAfterALaneStartsOnceItsWritesHaveAllEndedAndOnlyTheLastRequestRuns) {
    Fixture f;
    Gate gate;
    std::promise<void> writeStarted;
    std::mutex mutex;
    std::vector<std::string> order;
    const auto record = [&](std::string what) {
        std::lock_guard lock(mutex);
        order.push_back(std::move(what));
    };
    std::stop_source read;
    f.start([&] {
        writeStarted.set_value();
        gate.wait();
        record("write 1");
    }, "writes /r");
    writeStarted.get_future().wait();
    std::stop_source replaced = f.startAfter("writes /r", [&] { record("replaced read"); });
    f.start([&] {
        record("write 2");
        // Its outcome, reduced on the main thread, asks for the read again.
        f.queue->post([&] {
            read.request_stop();
            f.startAfter("writes /r", [&] { record("read after write 2's outcome"); });
        });
    }, "writes /r");
    replaced.request_stop();
    read = f.startAfter("writes /r", [&] { record("read"); });
    f.startAfter("writes /other", [&] { record("read of an idle lane"); });
    ASSERT_TRUE(f.pumpUntil([&] { return f.ended == 2; })) << "a read of an idle lane, or a replaced one, waited";
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(order, std::vector<std::string>{"read of an idle lane"});
    }
    gate.open();
    ASSERT_TRUE(f.pumpUntil([&] { return f.ended == 6 && f.executor->runningCount() == 0; }))
        << "the read never started once the lane was idle";
    std::lock_guard lock(mutex);
    EXPECT_EQ(order, (std::vector<std::string>{"read of an idle lane", "write 1", "write 2",
                                               "read after write 2's outcome"}));
}

// A read that follows a lane with a bound waits for the write running there
// no longer than that: a write that ends within it is followed by the read
// once; past it (the test's clock) the read starts beside the write still
// running; released (the write waits for another's turn), it starts at
// once. Asked for again meanwhile, it is held no longer than the first
// request: the bound counts from when the first was parked.
TEST(LiveEffectExecutorTest, AReadWithABoundWaitsForARunningWriteNoLongerThanThat) {
    enum class Then { writeEnds, boundPasses, released };
    struct Case {
        const char* name;
        Then then;
        bool besideTheWrite;
    };
    const Case cases[] = {
        {"the write ends within the bound", Then::writeEnds, false},
        {"the write runs past the bound", Then::boundPasses, true},
        {"released while the write waits", Then::released, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto now = std::make_shared<std::atomic<std::int64_t>>(0);
        Fixture f(LiveEffectExecutor::Limits(), [now] {
            return core::MainQueue::Clock::time_point(std::chrono::milliseconds(now->load()));
        });
        Gate gate;
        std::promise<void> writeStarted;
        std::atomic<bool> writeEnded{false};
        std::atomic<int> reads{0};
        std::atomic<bool> beside{false};
        f.start([&] {
            writeStarted.set_value();
            gate.wait();
            writeEnded = true;
        }, "writes /r");
        writeStarted.get_future().wait();
        const auto read = [&] {
            if (!writeEnded) beside = true;
            ++reads;
        };
        std::stop_source first = f.startAfter("writes /r", read, 1000ms);
        *now = 600;
        first.request_stop();
        f.startAfter("writes /r", read, 1000ms);
        EXPECT_EQ(f.queue->runDueTimers(), 0u);
        EXPECT_EQ(f.executor->runningCount(), 2u) << "the replaced read ended at once";

        if (c.then == Then::boundPasses) {
            *now = 1000;
            ASSERT_TRUE(f.pumpUntil([&] { return reads == 1; }));
        } else if (c.then == Then::released) {
            f.executor->releaseFollowers("writes /r");
            ASSERT_TRUE(f.pumpUntil([&] { return reads == 1; }));
        }
        EXPECT_FALSE(writeEnded);
        gate.open();
        ASSERT_TRUE(f.pumpUntil([&] { return f.ended == 3 && f.executor->runningCount() == 0; }));
        EXPECT_EQ(reads.load(), 1);
        EXPECT_EQ(beside.load(), c.besideTheWrite);
    }
}

// Reads parked behind a lane and then stopped (the store going, quit) hold
// up no wait for idle by a thread that does not serve the main queue:
// neither when their lane ends after the stop, nor when it had ended
// before and their release still waits in the queue.
TEST(LiveEffectExecutorTest, StoppedReadsAfterALaneHoldUpNoWaitForIdle) {
    for (const bool laneEndsFirst : {false, true}) {
        SCOPED_TRACE(laneEndsFirst ? "lane ended before the stop" : "lane ends after the stop");
        Fixture f;
        Gate gate;
        std::promise<void> writeStarted;
        std::atomic<bool> readRan{false};
        f.start([&] {
            writeStarted.set_value();
            gate.wait();
        }, "writes /r");
        writeStarted.get_future().wait();
        std::stop_source read = f.startAfter("writes /r", [&] { readRan = true; });
        if (laneEndsFirst) {
            gate.open();
            while (f.executor->runningCount() > 1) std::this_thread::yield();
            read.request_stop();
        } else {
            read.request_stop();
            gate.open();
        }
        EXPECT_TRUE(f.executor->waitForIdle(20s));
        EXPECT_FALSE(readRan);
        f.queue->drain();
        EXPECT_EQ(f.ended, 2);
    }
}

// Giving up the waiting writes of one lane, or of every lane: each still
// runs, in order, seeing its write stop; the write running is untouched,
// and so are a read waiting in the lane and the writes of a lane not named.
// A job stopped before its turn still never runs. Once a lane's waiting
// writes were given up, the lane is told on (for the writes held beyond
// the executor): the named one, or every lane with a job.
TEST(LiveEffectExecutorTest, GivingUpALanesWaitingWritesRunsThemInOrderWithTheirStop) {
    for (const bool everyLane : {false, true}) {
        SCOPED_TRACE(everyLane ? "every lane" : "one lane");
        std::vector<std::string> told;
        std::stop_token waitingR1;
        Fixture f(LiveEffectExecutor::Limits(), {}, [&](const std::string& lane) {
            told.push_back(lane + (waitingR1.stop_requested() ? " after" : " before"));
        });
        Gate gate;
        std::mutex mutex;
        std::vector<std::string> ran;  // name, and "!" when its write stop was requested
        std::atomic<int> running{0};
        const auto job = [&](const std::string& name, const std::string& lane, bool write) {
            std::stop_source writeStop;
            const bool blocks = name.ends_with("running");
            std::stop_source stop = f.start(
                [&, name, blocks, token = writeStop.get_token()] {
                    if (blocks) {
                        ++running;
                        gate.wait();
                    }
                    std::lock_guard lock(mutex);
                    ran.push_back(name + (token.stop_requested() ? "!" : ""));
                },
                lane, 0ms, write ? std::optional(writeStop) : std::nullopt);
            return std::pair(stop, writeStop.get_token());
        };
        job("r running", "writes /r", true);
        waitingR1 = job("r1", "writes /r", true).second;
        job("r read", "writes /r", false);
        std::stop_source cancelled = job("r cancelled", "writes /r", true).first;
        job("r2", "writes /r", true);
        job("o running", "writes /o", true);
        job("o1", "writes /o", true);
        ASSERT_TRUE(f.pumpUntil([&] { return running == 2; }));
        cancelled.request_stop();

        if (everyLane) {
            f.executor->giveUpEveryWaiting();
            EXPECT_EQ(told, (std::vector<std::string>{"writes /o after", "writes /r after"}));
        } else {
            f.executor->giveUpWaiting("writes /r");
            EXPECT_EQ(told, std::vector<std::string>{"writes /r after"});
        }
        gate.open();
        ASSERT_TRUE(f.pumpUntil([&] { return f.ended == 7 && f.executor->runningCount() == 0; }));
        std::vector<std::string> inR;
        std::vector<std::string> inO;
        for (const auto& name : ran) (name.starts_with("r") ? inR : inO).push_back(name);
        EXPECT_EQ(inR, (std::vector<std::string>{"r running", "r1!", "r read", "r2!"}));
        EXPECT_EQ(inO, (std::vector<std::string>{"o running", everyLane ? "o1!" : "o1"}));
    }
}

TEST(LiveEffectExecutorTest, WorkersAreReusedAndABlockedPoolStillRunsAJobThatWaitedItsPatience) {
    Fixture f(LiveEffectExecutor::Limits{2, 20ms});
    for (int i = 0; i < 40; ++i) f.start([] {});
    ASSERT_TRUE(f.pumpUntil([&] { return f.ended == 40; }));
    EXPECT_LE(f.executor->workerCount(), 2u);

    // Both workers block (as a stream or a prompt would); a third job still
    // gets a thread of its own once it has waited.
    Gate gate;
    std::atomic<int> blocked{0};
    f.start([&] { ++blocked; gate.wait(); });
    f.start([&] { ++blocked; gate.wait(); });
    std::atomic<bool> third{false};
    f.start([&] { third = true; });
    ASSERT_TRUE(f.pumpUntil([&] { return third.load(); }));
    EXPECT_EQ(blocked.load(), 2);

    // Once nothing waits, the extra thread ends.
    gate.open();
    ASSERT_TRUE(f.pumpUntil([&] { return f.ended == 43 && f.executor->workerCount() <= 2; }));
}

TEST(LiveEffectExecutorTest, ATimerStartsFromTheMainQueueOnceDueAndNeverWhenStoppedBefore) {
    auto now = std::make_shared<std::atomic<std::int64_t>>(0);
    Fixture f(LiveEffectExecutor::Limits(), [now] {
        return core::MainQueue::Clock::time_point(std::chrono::milliseconds(now->load()));
    });
    std::atomic<int> fired{0};
    f.start([&] { ++fired; }, std::nullopt, 4000ms);
    std::stop_source replaced = f.start([&] { fired += 10; }, std::nullopt, 4000ms);
    EXPECT_EQ(f.queue->timerTimeout(), 4000);
    EXPECT_EQ(f.executor->runningCount(), 0u) << "a timer holds no worker while it waits";
    EXPECT_EQ(f.executor->workerCount(), 0u);

    *now = 3999;
    EXPECT_EQ(f.queue->runDueTimers(), 0u);
    replaced.request_stop();
    *now = 4000;
    ASSERT_TRUE(f.pumpUntil([&] { return f.ended == 2; }));
    EXPECT_EQ(fired.load(), 1);
    EXPECT_EQ(f.queue->timerTimeout(), -1);
}

}  // namespace
}  // namespace tarv::features
