// Waiting for the holders of an owner mark to end, on real processes: a
// holder that hands the mark to a child and ends first, one that closes it
// and lives on, a wait that is stopped; and which holders are other copies
// of this program.
#include "TarvEngine/Safety/MarkHolders.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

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

// A holder's name keeps its bytes, ESC among them: the screen shows it by
// the rule it has for every text from outside, never as a program that is
// literally named so.
TEST_F(MarkRelease, AHoldersNameKeepsItsControlCharacters) {
    const std::string name = "c\x1b[2Jat";
    const std::string link = folder.file(name);
    std::filesystem::create_symlink("/bin/cat", link);
    LeftHolder holder(mark, "exec '" + link + "' >/dev/null");
    holder.awaitExec(name);
    const auto holders = MarkHolders::of(mark);
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].name, name);
    EXPECT_EQ(holders[0].command, link);
}

// Starts `command` with its output going nowhere; its id once it runs the
// program `exe` names (its exec done).
pid_t startRunning(const std::vector<std::string>& command, const std::string& exe) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int nowhere = ::open("/dev/null", O_RDWR);
        ::dup2(nowhere, 1);
        ::dup2(nowhere, 2);
        std::vector<char*> argv;
        for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    for (std::error_code error; std::filesystem::read_symlink(link, error).string() != exe;) std::this_thread::yield();
    return pid;
}

// A holder is another copy of this program when it runs the same file, a
// file of the same bytes under another name, or one of the same name that
// an upgrade has replaced since it started; another program never is.
TEST(MarkHolderKinds, AnotherCopyOfThisProgramIsToldFromOtherPrograms) {
    tarv::testing::ProcessTempDir folder;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string renamed = folder.file("another-name");
    const std::string sameName = folder.file(std::filesystem::path(self).filename().string());
    std::filesystem::copy_file(self, renamed);
    // Another program under this one's name: only the name tells it.
    std::filesystem::copy_file("/usr/bin/sleep", sameName);
    const std::vector<std::string> idle{"--gtest_filter=-*", "--gtest_repeat=-1"};
    struct Case {
        const char* name;
        std::string exe;
        std::vector<std::string> arguments;
        bool replaced;
        bool isThisProgram;
    };
    const Case cases[] = {
        {"the same file", self, idle, false, true},
        {"the same bytes under another name", renamed, idle, false, true},
        {"the same name, replaced since it started", sameName, {"600"}, true, true},
        {"another program", "/usr/bin/sleep", {"600"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> command{c.exe};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const pid_t pid = startRunning(command, c.exe);
        if (c.replaced) {
            std::filesystem::remove(c.exe);
            std::ofstream(c.exe) << "a newer release";
        }
        EXPECT_EQ(MarkHolders::runsThisProgram(pid), c.isThisProgram);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

}  // namespace
}  // namespace tarv::engine
