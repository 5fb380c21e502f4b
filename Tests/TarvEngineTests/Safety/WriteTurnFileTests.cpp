// The write turn's file removed or replaced while a write waits for it:
// the wait neither spins nor ends holding a file nobody else locks.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Support/ProcessTestUtil.hpp"
#include "TarvEngine/Safety/WriteTurn.hpp"
#include "TarvEngineTests/Safety/LeftHolder.hpp"

namespace tarv::engine {
namespace {

double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TEST(WriteTurnFile, ARemovedOrReplacedFileIsWaitedForWithoutSpinningAndNeverHeldBesideTheNewOne) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        tarv::testing::ProcessTempDir folder;
        const std::string turn = folder.file(std::string(WriteTurn::fileName));
        std::optional<testing::LeftHolder> first(std::in_place, turn, "exec cat >/dev/null");
        std::optional<testing::LeftHolder> second;

        std::mutex mutex;
        std::condition_variable told;
        std::vector<std::pair<double, std::vector<int>>> looks;  // thread CPU time, holders
        struct stat held {};
        std::jthread waiting([&] {
            const WriteTurn taken = WriteTurn::take(folder.path(), {}, [&](const auto& holders) {
                std::vector<int> pids;
                for (const auto& holder : holders) pids.push_back(holder.pid);
                std::lock_guard lock(mutex);
                looks.emplace_back(threadSeconds(), pids);
                told.notify_all();
            });
            ::fstat(taken.descriptors().front(), &held);
        });
        const auto awaitLooks = [&](std::size_t count) {
            std::unique_lock lock(mutex);
            told.wait(lock, [&] { return looks.size() >= count; });
            return looks.back();
        };
        EXPECT_EQ(awaitLooks(1).second, std::vector<int>{first->pid()});
        std::filesystem::remove(turn);
        if (replaced) second.emplace(turn, "exec cat >/dev/null");
        // Two looks apart, two seconds or more of waiting: a wait that spun
        // would have burnt most of them. The looks themselves read /proc,
        // which costs a loaded machine a good part of a second.
        const double before = awaitLooks(2).first;
        const double after = awaitLooks(4).first;
        EXPECT_LT(after - before, 1.0) << "CPU seconds spent waiting";

        first->first.open();
        first->reap();
        if (second) {
            std::size_t seen = 0;
            {
                std::lock_guard lock(mutex);
                seen = looks.size();
            }
            // The old file's lock is had, the new one's is not: still waiting.
            EXPECT_EQ(awaitLooks(seen + 1).second, std::vector<int>{second->pid()});
            second->first.open();
            second->reap();
        }
        waiting.join();
        struct stat named {};
        ASSERT_EQ(::stat(turn.c_str(), &named), 0);
        EXPECT_EQ(held.st_ino, named.st_ino) << "the turn taken is not the file named";
    }
}

}  // namespace
}  // namespace tarv::engine
