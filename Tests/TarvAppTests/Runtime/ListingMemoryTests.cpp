#include "TarvApp/Runtime/ListingMemory.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TarvApp/Runtime/BackgroundTrim.hpp"

namespace tarv::app {
namespace {

core::WorkingTreeStatus listing(std::size_t files) {
    core::WorkingTreeStatus status;
    for (std::size_t i = 0; i < files; ++i) status.files.push_back(core::FileChange{"f" + std::to_string(i)});
    return status;
}

// Memory goes back to the system only when a listing was replaced and
// either side of the replacement was large.
TEST(ListingMemory, GivesBackOnlyAfterALargeListingIsReplaced) {
    const std::size_t large = ListingMemory::largeListing;
    struct Step {
        const char* name;
        std::optional<std::size_t> files;  // a new status with this many files; none: the same state again
        bool closed = false;               // the workspace closed instead
        bool givesBack = false;
    };
    const Step steps[] = {
        {"no workspace yet", std::nullopt, false, false},
        {"a small listing", 3, false, false},
        {"the same listing, other actions", std::nullopt, false, false},
        {"a large listing replaces it", large, false, true},
        {"nothing changed", std::nullopt, false, false},
        {"a large one again", large + 1, false, true},
        {"a small one after the large one", 2, false, true},
        {"another small one", 2, false, false},
        {"a large one", large, false, true},
        {"the workspace closed", std::nullopt, true, true},
    };
    features::AppState state;
    int asked = 0;
    ListingMemory memory([&] { ++asked; });
    for (const auto& step : steps) {
        if (step.files) {
            if (!state.workspace) state.workspace.emplace("/r", "r", std::nullopt);
            state.workspace->status = listing(*step.files);
        }
        if (step.closed) state.workspace.reset();
        const int before = asked;
        EXPECT_EQ(memory.afterReduce(state), step.givesBack) << step.name;
        EXPECT_EQ(asked - before, step.givesBack ? 1 : 0) << step.name;
    }
}

// The trim runs on a thread of its own, never the caller's (the thread that
// draws); requests made while one runs make exactly one more after it.
TEST(BackgroundTrim, TrimsOffTheCallersThreadAndFoldsRequestsMadeMeanwhile) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread::id> trimmedOn;
    bool release = false;
    {
        BackgroundTrim trim([&] {
            std::unique_lock lock(mutex);
            trimmedOn.push_back(std::this_thread::get_id());
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
        trim.request();
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return trimmedOn.size() == 1; });
        }
        // The first trim is under way: these fold into one.
        trim.request();
        trim.request();
        {
            std::lock_guard lock(mutex);
            release = true;
            changed.notify_all();
        }
        while (trim.completed() < 2) std::this_thread::yield();
        // Its end (joining the thread) runs no trim of its own.
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(trimmedOn.size(), 2u);
    EXPECT_NE(trimmedOn[0], std::this_thread::get_id());
    EXPECT_EQ(trimmedOn[0], trimmedOn[1]);
}

}  // namespace
}  // namespace tarv::app
