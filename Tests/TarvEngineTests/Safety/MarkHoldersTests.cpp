// Waiting for the holders of an owner mark to end, on real processes: a
// holder that hands the mark to a child and ends first, one that closes it
// and lives on, a wait that is stopped.
#include "TarvEngine/Safety/MarkHolders.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include "Support/ProcessTestUtil.hpp"
#include "TarvEngineTests/Safety/LeftHolder.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"

namespace tarv::engine {
namespace {

using testing::LeftHolder;

// Runs awaitRelease on a thread of its own; `taken` tells whether the mark
// could be taken over right as the wait ended.
struct Waiter {
    std::stop_source stop;
    std::atomic<bool> done = false;
    bool released = false;
    bool taken = false;
    std::jthread thread;

    explicit Waiter(const std::string& mark)
        : thread([this, mark] {
              released = MarkHolders::awaitRelease(mark, stop.get_token());
              taken = OwnerMark::takeOver(mark).has_value();
              done = true;
          }) {}
    void join() { thread.join(); }
};

struct MarkRelease : ::testing::Test {
    tarv::testing::ProcessTempDir folder;
    const std::string mark = folder.file("work-owner");
};

TEST_F(MarkRelease, AMarkNobodyHoldsOrNoMarkAtAllIsFreeAtOnce) {
    EXPECT_TRUE(MarkHolders::awaitRelease(mark, {}));
    { OwnerMark(mark, "work").leaveMarked(); }
    EXPECT_TRUE(MarkHolders::awaitRelease(mark, {}));
}

// The holder hands the mark on to a child of its own and ends first: the
// wait goes on until the child has ended too, and the mark is free then.
TEST_F(MarkRelease, TheWaitLastsUntilTheLastHolderHasEnded) {
    LeftHolder holder(mark, "(cat <&3 >/dev/null) & exec cat >/dev/null");
    Waiter waiter(mark);
    testing::untilWaitingFor(holder.pid());

    holder.first.open();
    holder.reap();
    EXPECT_FALSE(waiter.done) << "the wait ended while the holder's child still held the mark";
    EXPECT_FALSE(MarkHolders::of(mark).empty());

    holder.second.open();
    waiter.join();
    EXPECT_TRUE(waiter.released);
    EXPECT_TRUE(waiter.taken);
}

// A holder that lets the mark go and goes on running (as another copy of
// the program does once its work is done) ends the wait.
TEST_F(MarkRelease, AHolderThatClosesTheMarkAndLivesOnEndsTheWait) {
    LeftHolder holder(mark, "read line; exec 9>&-; cat >/dev/null");
    Waiter waiter(mark);
    testing::untilWaitingFor(holder.pid());

    EXPECT_EQ(::write(holder.first.write, "\n", 1), 1);
    waiter.join();
    EXPECT_TRUE(waiter.released);
    EXPECT_TRUE(waiter.taken);
    EXPECT_EQ(::waitpid(holder.pid(), nullptr, WNOHANG), 0) << "the holder was to live on";
}

TEST_F(MarkRelease, AStoppedWaitEndsWhileTheMarkIsStillHeld) {
    LeftHolder holder(mark, "exec cat >/dev/null");
    Waiter waiter(mark);
    testing::untilWaitingFor(holder.pid());

    waiter.stop.request_stop();
    waiter.join();
    EXPECT_FALSE(waiter.released);
    EXPECT_FALSE(waiter.taken);
    const auto holders = MarkHolders::of(mark);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, holder.pid());
}

}  // namespace
}  // namespace tarv::engine
