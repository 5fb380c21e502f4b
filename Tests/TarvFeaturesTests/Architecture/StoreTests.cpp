/*
 * Tests a Store that reduces string actions with a scripted reducer and hands the reducer's
 * effects to an executor. ManualStore pairs a store with a ManualExecutor, so each test starts
 * jobs and drains the queued actions itself. Those tests check the order of reduction, replacement
 * by id, cancellation, lanes, timers, throwing jobs and a store that is already destroyed. The
 * LiveEffectExecutor tests pump a MainQueue on the test thread instead, and check that actions are
 * reduced there and that waiting timers hold no worker. Every reduced action is appended to
 * LogState, and most assertions compare that log.
 */
#include "TarvFeatures/Architecture/Store.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <stdexcept>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Support/MainQueuePump.hpp"
#include "Support/ManualExecutor.hpp"
#include "TarvCore/Concurrency/MainQueue.hpp"
#include "TarvFeatures/Architecture/LiveEffectExecutor.hpp"

namespace tarv::features {
namespace {

using testing::ManualExecutor;

// Holds one entry per reduced action in both vectors: log keeps the action text in reduction
// order, and reducedOn keeps the thread that reduced it at the same index.
struct LogState {
    std::vector<std::string> log;
    std::vector<std::thread::id> reducedOn;
};

// A reducer whose effects the test supplies: every action is logged, then
// `effects` decides what work follows.
struct ScriptedReducer {
    using State = LogState;
    using Action = std::string;
    // May be left empty, in which case reduce returns no work for any action.
    std::function<Effect<std::string>(const std::string&)> effects;

    // Logs the action before asking for its effects, so an action appears in the log even when the
    // work it starts is later stopped or dropped.
    Effect<std::string> reduce(State& state, Action action) const {
        state.log.push_back(action);
        state.reducedOn.push_back(std::this_thread::get_id());
        return effects ? effects(action) : Effect<std::string>::none();
    }
};

using TestEffect = Effect<std::string>;

// Builds one job that sends its message exactly once and ignores its stop token. With std::nullopt
// the job has no id, so it neither replaces nor is replaced by another job.
TestEffect sendsOnce(std::optional<std::string> id, std::string message) {
    return TestEffect::run(std::move(id), [message](TestEffect::Send send, std::stop_token) { send(message); });
}

// The executor is declared before the store so that it is constructed first and can be passed to
// the store's constructor, because members initialize in declaration order.
struct ManualStore {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    Store<ScriptedReducer> store;
    explicit ManualStore(std::function<TestEffect(const std::string&)> effects)
        : store(LogState{}, ScriptedReducer{std::move(effects)}, executor) {}
};

// Checks that merge flattens nested effects and that map changes only what jobs send. Cancelled
// ids keep their order ("a" then "c"), none contributes nothing, and an effect with only cancels
// stays jobless after map.
TEST(EffectTest, MergeMapAndEmptiness) {
    EXPECT_TRUE(TestEffect::merge(std::vector<TestEffect>{}).isEmpty());
    EXPECT_TRUE(TestEffect::none().isEmpty());

    auto x = TestEffect::merge(TestEffect::cancel("a"), sendsOnce("b", "m"), TestEffect::cancel("c"));
    auto merged = TestEffect::merge(TestEffect::none(), x);
    // The inner merge holds a single job, "b", and none adds no job, so exactly one job survives.
    ASSERT_EQ(merged.jobs.size(), 1u);
    EXPECT_EQ(merged.jobs[0].id, std::optional<std::string>("b"));
    EXPECT_EQ(merged.cancelledIDs, (std::vector<std::string>{"a", "c"}));

    auto onlyCancels = TestEffect::cancel("x").map<int>([](std::string s) { return static_cast<int>(s.size()); });
    EXPECT_TRUE(onlyCancels.jobs.empty());
    EXPECT_EQ(onlyCancels.cancelledIDs, std::vector<std::string>{"x"});

    auto mapped = sendsOnce(std::nullopt, "four").map<int>([](std::string s) { return static_cast<int>(s.size()); });
    ASSERT_EQ(mapped.jobs.size(), 1u);
    EXPECT_FALSE(mapped.jobs[0].id.has_value());
    std::vector<int> sent;
    // Runs the mapped job directly with a default stop_token. The job sends "four", and the map
    // turns it into its size, 4.
    mapped.jobs[0].work([&](int v) { sent.push_back(v); }, std::stop_token{});
    EXPECT_EQ(sent, std::vector<int>{4});
}

// Counts onChange calls. Each send reduces once: tick, tick, go, and later done, for 4 changes.
TEST(StoreTest, OnChangeOncePerSendAndActionsComeBackLater) {
    ManualStore s([](const std::string& a) { return a == "go" ? sendsOnce(std::nullopt, "done") : TestEffect::none(); });
    int changes = 0;
    s.store.setOnChange([&] { ++changes; });
    s.store.send("tick");
    s.store.send("tick");
    EXPECT_EQ(changes, 2);

    s.store.send("go");
    EXPECT_EQ(s.store.activeEffectCount(), 1u);
    // Running the job only queues its "done" on the executor, so nothing is reduced until drain.
    s.executor->runJob(0);
    // The job's action is not reduced inside the job or the send that started it.
    EXPECT_EQ(s.store.state().log.back(), "go");
    s.executor->drain();
    EXPECT_EQ(s.store.state().log, (std::vector<std::string>{"tick", "tick", "go", "done"}));
    // The finished job's entry leaves the table only when the queued items are drained, not when
    // runJob returns.
    EXPECT_EQ(s.store.activeEffectCount(), 0u);
    EXPECT_EQ(changes, 4);
}

// Both loads use the id "status". The second send requests a stop on job 0 and leaves a single
// entry in the table.
TEST(StoreTest, JobWithSameIdReplacesAndCancelsTheRunningOne) {
    ManualStore s([](const std::string& a) { return (a == "load1" || a == "load2") ? sendsOnce("status", a + "-result") : TestEffect::none(); });
    s.store.send("load1");
    s.store.send("load2");
    ASSERT_EQ(s.executor->jobCount(), 2u);
    EXPECT_TRUE(s.executor->isStopRequested(0));
    EXPECT_FALSE(s.executor->isStopRequested(1));
    EXPECT_EQ(s.store.activeEffectCount(), 1u);

    // The replaced job finishes late: its action is dropped, and it does
    // not remove its successor's entry.
    s.executor->runJob(0);
    // Draining delivers job 0's "load1-result", which is dropped, and its end, which must not
    // erase job 1's entry, so the count stays 1.
    s.executor->drain();
    EXPECT_EQ(s.store.state().log.back(), "load2");
    EXPECT_EQ(s.store.activeEffectCount(), 1u);

    // Only the entry's current owner, job 1, removes it when it ends.
    s.executor->runJob(1);
    s.executor->drain();
    EXPECT_EQ(s.store.activeEffectCount(), 0u);
}

// Within one merged effect the cancel takes effect before the new job starts. So the cancel stops
// job 0 and not job 1, which is started under the same id.
TEST(StoreTest, CancelThenStartUnderTheSameIdInOneEffect) {
    ManualStore s([](const std::string& a) {
        if (a == "first") return sendsOnce("diff", "x");
        if (a == "again") return TestEffect::merge(TestEffect::cancel("diff"), sendsOnce("diff", "y"));
        return TestEffect::none();
    });
    s.store.send("first");
    s.store.send("again");
    EXPECT_TRUE(s.executor->isStopRequested(0));
    EXPECT_FALSE(s.executor->isStopRequested(1));
    EXPECT_EQ(s.store.activeEffectCount(), 1u);
    s.executor->runJob(1);
    s.executor->drain();
    EXPECT_EQ(s.store.activeEffectCount(), 0u);
}

// Two jobs with id "k" in one effect: the second replaces the first, so job 0 is stopped. The two
// anonymous jobs replace nothing, so 3 entries remain.
TEST(StoreTest, TwoJobsWithOneIdInOneEffectAndTwoAnonymousJobs) {
    ManualStore s([](const std::string& a) {
        if (a == "same") return TestEffect::merge(sendsOnce("k", "a"), sendsOnce("k", "b"));
        if (a == "anon") return TestEffect::merge(sendsOnce(std::nullopt, "c"), sendsOnce(std::nullopt, "d"));
        return TestEffect::none();
    });
    s.store.send("same");
    EXPECT_TRUE(s.executor->isStopRequested(0));
    EXPECT_EQ(s.store.activeEffectCount(), 1u);

    s.store.send("anon");
    EXPECT_EQ(s.store.activeEffectCount(), 3u);
    EXPECT_FALSE(s.executor->isStopRequested(2));
    EXPECT_FALSE(s.executor->isStopRequested(3));
    s.executor->runAllJobs();
    s.executor->drain();
    EXPECT_EQ(s.store.activeEffectCount(), 0u);
    // "a" was replaced by "b" in the same effect: what it sends is dropped.
    EXPECT_EQ(s.store.state().log, (std::vector<std::string>{"same", "anon", "b", "c", "d"}));
}

// Cancelling an id that has no entry changes nothing and adds no job.
TEST(StoreTest, UnknownCancelIdIsIgnored) {
    ManualStore s([](const std::string&) { return TestEffect::cancel("nothing"); });
    s.store.send("x");
    EXPECT_EQ(s.store.activeEffectCount(), 0u);
}

// cancelEffects empties the table at once. Job 0, run afterwards, sees its stop and sends
// "saw-cancel", but that action is dropped, so the log keeps only "start".
TEST(StoreTest, CancelEffectsEmptiesTableAndNothingACancelledJobSendsIsReduced) {
    ManualStore s([](const std::string& a) {
        if (a == "start") {
            return TestEffect::run("long", [](TestEffect::Send send, std::stop_token stop) {
                send(stop.stop_requested() ? "saw-cancel" : "not-cancelled");
            });
        }
        return TestEffect::none();
    });
    s.store.send("start");
    s.store.cancelEffects();
    EXPECT_EQ(s.store.activeEffectCount(), 0u);
    s.executor->runJob(0);
    s.executor->drain();
    EXPECT_EQ(s.store.state().log, std::vector<std::string>{"start"});
    EXPECT_EQ(s.store.activeEffectCount(), 0u);
}

// A job of lane "L" sending `message`; a write when `write`.
TestEffect inLane(std::string id, std::string message, bool write) {
    // Reads are built by hand from the Job fields in the order used here: id, work, lane "L", a
    // flag left false, and zero delay.
    TestEffect::Work work = [message](TestEffect::Send send, std::stop_token) { send(message); };
    if (write) return TestEffect::write(std::move(id), "L", std::move(work));
    TestEffect effect;
    effect.jobs.push_back(TestEffect::Job{std::move(id), std::move(work), "L", false, std::chrono::milliseconds(0)});
    return effect;
}

// w1 and w2 are writes with distinct ids. r1 and r2 are reads that share the id "read", so r2
// replaces r1. All four jobs queue in lane "L" behind job 0.
TEST(StoreTest, ALaneRunsItsJobsInOrderOneAtATimeAndAReadStoppedWhileItWaitsNeverStarts) {
    ManualStore s([](const std::string& a) {
        if (a == "w1" || a == "w2") return inLane(a, a + "-done", true);
        if (a == "r1" || a == "r2") return inLane("read", a + "-done", false);
        return TestEffect::none();
    });
    for (const char* action : {"w1", "w2", "r1", "r2"}) s.store.send(action);
    ASSERT_EQ(s.executor->jobCount(), 4u);
    EXPECT_FALSE(s.executor->waitsForLane(0));
    EXPECT_TRUE(s.executor->waitsForLane(1));
    // Job 1 still waits for the lane, and running it out of turn throws.
    EXPECT_THROW(s.executor->runJob(1), std::logic_error);
    EXPECT_TRUE(s.executor->isStopRequested(2)) << "r2 replaced r1";

    s.executor->runJob(0);
    s.executor->runJob(1);
    // Job 2 had its stop requested while it waited, so at its turn it is skipped and never
    // reports.
    EXPECT_TRUE(s.executor->job(2).skipped) << "r1 was stopped before its turn: it never starts";
    s.executor->runJob(3);
    s.executor->drain();
    EXPECT_EQ(s.store.state().log,
              (std::vector<std::string>{"w1", "w2", "r1", "r2", "w1-done", "w2-done", "r2-done"}));
    EXPECT_EQ(s.store.activeEffectCount(), 0u);
}

// Writes keep running through replacement and cancellation: neither "switch b", cancel("branch")
// nor cancelEffects requests a stop on jobs 0 or 1. Both results are still reduced, although the
// table is empty.
TEST(StoreTest, AWriteIsNeverStoppedAndReportsAfterItWasReplacedOrCancelled) {
    ManualStore s([](const std::string& a) { return a == "cancel" ? TestEffect::cancel("branch") : inLane("branch", a + "-done", true); });
    s.store.send("switch a");
    s.store.send("switch b");
    s.store.send("cancel");
    s.store.cancelEffects();
    EXPECT_FALSE(s.executor->isStopRequested(0));
    EXPECT_FALSE(s.executor->isStopRequested(1));
    EXPECT_EQ(s.store.activeEffectCount(), 0u);
    s.executor->runAllJobs();
    s.executor->drain();
    EXPECT_EQ(s.store.state().log,
              (std::vector<std::string>{"switch a", "switch b", "cancel", "switch a-done", "switch b-done"}));
}

// Giving up a lane's waiting writes before the effect's own jobs start:
// each waiting write still runs, in order, and sees its stop, so it says it
// was given up. The write running, a read of the lane, another lane's
// write and the write the same effect starts are left alone; a write
// interrupted while it waited still never runs.
TEST(StoreTest, GivingUpALanesWaitingWritesLetsEachSayItWasGivenUp) {
    // The sent text depends on the stop seen when the write runs: "given up" if stopped, else
    // "done".
    const auto writeIn = [](const std::string& id, std::string lane) {
        return TestEffect::write(id, std::move(lane), [id](TestEffect::Send send, std::stop_token stop) {
            send(id + (stop.stop_requested() ? " given up" : " done"));
        });
    };
    // Jobs are created in send order: running 0, w1 1, read 2, interrupted 3, w2 4, m1 5, m2 6.
    // "interrupt" stops job 3 while it waits. "give up" stops lane L's waiting writes and then
    // adds "after".
    ManualStore s([&](const std::string& a) {
        if (a == "give up") return TestEffect::merge(TestEffect::giveUpWaiting("L"), writeIn("after", "L"));
        if (a == "interrupt") return TestEffect::interrupt("interrupted");
        if (a == "read") return inLane(a, "read done", false);
        if (a.starts_with("m")) return writeIn(a, "M");
        return writeIn(a, "L");
    });
    for (const char* action : {"running", "w1", "read", "interrupted", "w2", "m1", "m2", "interrupt", "give up"}) {
        s.store.send(action);
    }
    s.executor->runAllJobs();
    s.executor->drain();
    // Job 3 was interrupted while waiting, so it is skipped and sends nothing.
    EXPECT_TRUE(s.executor->job(3).skipped);
    // Skips the nine sent actions, so that only job results remain.
    const std::vector<std::string> log(s.store.state().log.begin() + 9, s.store.state().log.end());
    EXPECT_EQ(log, (std::vector<std::string>{"running done", "w1 given up", "read done", "w2 given up", "m1 done",
                                             "m2 done", "after done"}));
}

// Job 0 runs and queues "open a-remote". "open b" then replaces the "remote" entry before the
// drain, so that queued action is dropped.
TEST(StoreTest, AnActionOfAJobStoppedWhileTheActionWaitsInTheQueueIsDropped) {
    ManualStore s([](const std::string& a) { return a.starts_with("open") ? sendsOnce("remote", a + "-remote") : TestEffect::none(); });
    s.store.send("open a");
    s.executor->runJob(0);  // its action is queued, not yet reduced
    s.store.send("open b");
    s.executor->runJob(1);
    s.executor->drain();
    EXPECT_EQ(s.store.state().log, (std::vector<std::string>{"open a", "open b", "open b-remote"}));
}

// Each non-dismiss action starts a 4 s timer under "toast", so "second" replaces "first". Job 1
// has not started before runAllJobs, and job 0 is skipped.
TEST(StoreTest, ATimerStartsWhenItsTimeHasComeAndNeverOnceReplaced) {
    ManualStore s([](const std::string& a) {
        if (a.starts_with("dismiss")) return TestEffect::none();
        return TestEffect::after("toast", std::chrono::seconds(4),
                                 [a](TestEffect::Send send, std::stop_token) { send("dismiss " + a); });
    });
    s.store.send("first");
    s.store.send("second");
    ASSERT_EQ(s.executor->jobCount(), 2u);
    EXPECT_EQ(s.executor->job(1).delay, std::chrono::seconds(4));
    EXPECT_FALSE(s.executor->job(1).started);
    s.executor->runAllJobs();
    EXPECT_TRUE(s.executor->job(0).skipped);
    s.executor->drain();
    EXPECT_EQ(s.store.state().log, (std::vector<std::string>{"first", "second", "dismiss second"}));
}

// The executor outlives the store through its shared_ptr. The job runs after the store is
// destroyed.
TEST(StoreTest, ActionsAfterTheStoreIsGoneAreDropped) {
    auto executor = std::make_shared<ManualExecutor>();
    {
        Store<ScriptedReducer> store(LogState{}, ScriptedReducer{[](const std::string&) {
                                         return sendsOnce(std::nullopt, "late");
                                     }},
                                     executor);
        store.send("go");
    }
    executor->runJob(0);
    // drain returns the number of queued items it handled, here 2.
    EXPECT_EQ(executor->drain(), 2u);  // the action and the end: both do nothing
}

// The job throws 42. Its end is still delivered and clears the entry, and nothing is sent.
TEST(StoreTest, ThrowingJobEndsQuietly) {
    ManualStore s([](const std::string& a) {
        return a == "go" ? TestEffect::run(std::nullopt, [](TestEffect::Send, std::stop_token) { throw 42; })
                         : TestEffect::none();
    });
    s.store.send("go");
    s.executor->runJob(0);
    s.executor->drain();
    EXPECT_EQ(s.store.activeEffectCount(), 0u);
}

// Pumps the main queue on this thread until `done` holds or time runs out.
bool pumpUntil(core::MainQueue& queue, const std::function<bool()>& done,
               std::chrono::seconds limit = std::chrono::seconds(20)) {
    // Returns whether done held before the limit ran out, so an ASSERT_TRUE on it fails on timeout
    // instead of hanging.
    return testing::pumpMainQueue(queue, done, limit);
}

// "job" sends "first", signals started and then spins until stopped, after which it sends 50 late
// actions. Waiting on startedFuture makes sure "first" is posted before the cancel.
TEST(LiveExecutorStoreTest, ActionsArriveInOrderOnTheMainThreadAndNoneOfACancelledJob) {
    auto queue = std::make_shared<core::MainQueue>();
    auto executor = std::make_shared<LiveEffectExecutor>(queue);
    std::promise<void> started;
    auto startedFuture = started.get_future();
    std::atomic<bool> sawStop{false};

    Store<ScriptedReducer> store(
        LogState{},
        ScriptedReducer{[&](const std::string& a) {
            if (a == "count") {
                return TestEffect::run("count", [](TestEffect::Send send, std::stop_token) {
                    for (int i = 0; i < 50; ++i) send("n-" + std::to_string(i));
                });
            }
            if (a != "start") return TestEffect::none();
            return TestEffect::run("job", [&](TestEffect::Send send, std::stop_token stop) {
                send("first");
                started.set_value();
                while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                sawStop = true;
                for (int i = 0; i < 50; ++i) send("late-" + std::to_string(i));
            });
        }},
        executor);

    const auto mainThread = std::this_thread::get_id();
    store.send("start");
    startedFuture.wait();
    store.send("cancel-now");
    store.cancelEffects();
    EXPECT_EQ(store.activeEffectCount(), 0u);
    store.send("count");

    // Expects 53 entries: the three sent actions plus n-0 to n-49. It also waits until no job
    // runs, so that nothing is still being posted.
    ASSERT_TRUE(pumpUntil(*queue, [&] { return store.state().log.size() == 53 && executor->runningCount() == 0; }));
    // Flushes whatever remains queued, such as the late sends and job ends, which must all be
    // dropped.
    queue->drain();
    EXPECT_TRUE(sawStop);
    std::vector<std::string> expected{"start", "cancel-now", "count"};
    // "first" was posted before the cancel but reduced after it: dropped too.
    for (int i = 0; i < 50; ++i) expected.push_back("n-" + std::to_string(i));
    EXPECT_EQ(store.state().log, expected);
    // The reducer runs only while the queue is pumped on this thread, so every id matches.
    for (auto id : store.state().reducedOn) EXPECT_EQ(id, mainThread);
    EXPECT_EQ(store.activeEffectCount(), 0u);
}

TEST(LiveExecutorStoreTest, TimersHoldNoWorkerWhileTheyWaitAndReplacedOnesNeverRun) {
    // Sets a fake clock in milliseconds that the queue reads. Timers become due only when the test
    // advances now.
    auto now = std::make_shared<std::atomic<std::int64_t>>(0);
    auto queue = std::make_shared<core::MainQueue>(
        [now] { return core::MainQueue::Clock::time_point(std::chrono::milliseconds(now->load())); });
    auto executor = std::make_shared<LiveEffectExecutor>(queue);
    std::atomic<int> bodies{0};
    Store<ScriptedReducer> store(LogState{}, ScriptedReducer{[&](const std::string& a) {
                                     if (a.starts_with("dismiss")) return TestEffect::none();
                                     return TestEffect::after("toast", std::chrono::seconds(4),
                                                              [&, a](TestEffect::Send send, std::stop_token) {
                                                                  ++bodies;
                                                                  send("dismiss " + a);
                                                              });
                                 }},
                                 executor);
    // Each show replaces "toast", yet all 100 timers stay in the queue while no worker thread
    // exists.
    for (int i = 0; i < 100; ++i) store.send("show " + std::to_string(i));
    EXPECT_EQ(queue->timerCount(), 100u);
    EXPECT_EQ(executor->workerCount(), 0u) << "a waiting timer holds a thread";
    EXPECT_EQ(executor->runningCount(), 0u);

    *now = 4000;
    ASSERT_TRUE(pumpUntil(*queue, [&] { return store.state().log.size() == 101 && store.activeEffectCount() == 0; }));
    EXPECT_EQ(store.state().log.back(), "dismiss show 99");
    EXPECT_EQ(bodies.load(), 1) << "a replaced timer ran";
    EXPECT_LE(executor->workerCount(), 1u);
    EXPECT_EQ(queue->timerCount(), 0u);
}

// The gate holds the job until after the store is destroyed. It then sends "after" and ends.
TEST(LiveExecutorStoreTest, JobThatOutlivesTheStoreIsHarmless) {
    auto queue = std::make_shared<core::MainQueue>();
    auto executor = std::make_shared<LiveEffectExecutor>(queue);
    std::promise<void> release;
    auto gate = release.get_future().share();
    {
        Store<ScriptedReducer> store(LogState{}, ScriptedReducer{[gate](const std::string&) {
                                         return TestEffect::run(std::nullopt, [gate](TestEffect::Send send, std::stop_token) {
                                             gate.wait();
                                             send("after");
                                         });
                                     }},
                                     executor);
        store.send("go");
    }
    release.set_value();
    ASSERT_TRUE(executor->waitForIdle(std::chrono::seconds(20)));
    // The late action and the job's end are the 2 items drained, both of them delivered to a store
    // that no longer exists.
    EXPECT_EQ(queue->drain(), 2u);
}

}  // namespace
}  // namespace tarv::features
