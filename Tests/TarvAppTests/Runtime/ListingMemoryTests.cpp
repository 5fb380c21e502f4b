#include "TarvApp/Runtime/ListingMemory.hpp"

#include <gtest/gtest.h>

#include <string>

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
    ListingMemory memory;
    for (const auto& step : steps) {
        if (step.files) {
            if (!state.workspace) state.workspace.emplace("/r", "r", std::nullopt);
            state.workspace->status = listing(*step.files);
        }
        if (step.closed) state.workspace.reset();
        EXPECT_EQ(memory.afterReduce(state), step.givesBack) << step.name;
    }
}

}  // namespace
}  // namespace tarv::app
