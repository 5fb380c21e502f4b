// Whether a process is still there, on real processes, as the keeper of a
// writing git asks it (core::ProcessPresence, for a member of the program's
// group) and as the engine does when it names who holds a file
// (MarkHolders): the two agree on every row. The rows the system cannot
// show here (signals that cannot reach a process, an id taken again) are
// in the rule's own table, TarvCoreTests/Files/ProcessPresenceTests.cpp.
#include "TarvCore/Files/ProcessPresence.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Support/ProcessTestUtil.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"

namespace tarv::engine {
namespace {

namespace presence = core::ProcessPresence;
using presence::Presence;

const std::string threadOutlivesMain = std::string(TARV_BINARY_DIR) + "/test-programs/tarv_thread_outlives_main";

// A child of this test running `command`, ended and reaped when the scope
// ends (or when the test reaps it first). Once reaped its id may be
// another's at any moment (tests run side by side): it is still there to
// look at, but no signal goes to it any more.
class Child {
public:
    explicit Child(const std::vector<std::string>& command) {
        std::vector<char*> argv;
        for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~Child() {
        signal(SIGKILL);
        reap();
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // Sends `number` to the child, unless it was reaped (or never started).
    void signal(int number) const {
        if (pid_ > 0 && !reaped_) ::kill(pid_, number);
    }
    void reap() {
        if (pid_ <= 0 || reaped_) return;
        while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// The state letter of the main thread of `pid`; 0 once it is gone.
char mainThreadState(pid_t pid) { return tarv::testing::processThreadState(pid, std::to_string(pid)); }

std::string comm(pid_t pid) { return tarv::testing::processReadFile("/proc/" + std::to_string(pid) + "/comm"); }

void until(const std::function<bool()>& condition) {
    while (!condition()) std::this_thread::yield();
}

TEST(ProcessPresence, TheKeepersCheckAndTheEnginesAgreeOnEveryRow) {
    tarv::testing::ProcessTempDir folder;
    struct Row {
        const char* name;
        // The command, holding the file named last.
        std::vector<std::string> command;
        // Brings the child where the row looks at it.
        std::function<void(Child&)> ready;
        Presence expected;
    };
    const auto sleeping = [](Child& child) { until([&] { return comm(child.pid()) == "sleep\n"; }); };
    const std::string holdAndSleep = "exec sleep 3600 9>>\"$0\"";
    const Row rows[] = {
        {"running", {"/bin/sh", "-c", holdAndSleep}, sleeping, Presence::there},
        {"stopped",
         {"/bin/sh", "-c", holdAndSleep},
         [&](Child& child) {
             sleeping(child);
             child.signal(SIGSTOP);
             until([&] { return mainThreadState(child.pid()) == 'T'; });
         },
         Presence::there},
        {"main thread ended while another writes",
         {threadOutlivesMain},
         [](Child& child) { until([&] { return mainThreadState(child.pid()) == 'Z'; }); },
         Presence::there},
        {"every thread ended, not reaped",
         {"/bin/sh", "-c", "exec 9>>\"$0\"; exit 0"},
         [](Child& child) { until([&] { return mainThreadState(child.pid()) == 'Z'; }); },
         Presence::allEnded},
        {"reaped", {"/bin/sh", "-c", "exec 9>>\"$0\"; exit 0"}, [](Child& child) { child.reap(); }, Presence::gone},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = folder.file(row.name);
        auto command = row.command;
        command.push_back(file);
        Child child(command);
        row.ready(child);
        EXPECT_EQ(presence::of(child.pid(), {.group = ::getpgrp()}), row.expected) << "the keeper's check";
        const auto holders = MarkHolders::of(file);
        const auto named = std::find_if(holders.begin(), holders.end(), [&](const auto& h) { return h.pid == child.pid(); });
        EXPECT_EQ(named != holders.end(), row.expected == Presence::there) << "the engine's check";
        if (named != holders.end()) {
            EXPECT_EQ(named->stopped, std::string(row.name) == "stopped");
        }
    }
}

}  // namespace
}  // namespace tarv::engine
