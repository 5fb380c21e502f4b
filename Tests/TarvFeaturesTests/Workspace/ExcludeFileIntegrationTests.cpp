// The repository's own exclude file is followed as a .gitignore is, through
// the real watcher, git and executor: a file it newly leaves out leaves the
// list of changes with no other change made.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "Support/LiveStore.hpp"

namespace tarv::features {
namespace {

struct Excluding : testing::LiveStore {
    Excluding() {
        repo.writeFile("README.md", "hello\n");
        repo.commitAll("First");
        connect();
        open(AppState(), liveGit());
    }

    bool lists(const std::string& path) const {
        const auto& files = state().workspace->status.files;
        return std::any_of(files.begin(), files.end(), [&](const core::FileChange& file) { return file.path == path; });
    }
};

// From the main worktree and from a linked one, whose exclude file is the
// one in the git folder the worktrees share.
TEST(ExcludeFileIntegrationTest, AFileNewlyExcludedLeavesTheList) {
    for (const bool fromLinked : {false, true}) {
        SCOPED_TRACE(fromLinked ? "a linked worktree" : "the main worktree");
        Excluding world;
        std::string opened = world.repo.path();
        if (fromLinked) {
            opened = world.repo.root() + "/linked";
            world.repo.git({"worktree", "add", "-q", "--detach", opened});
        }
        std::ofstream(opened + "/notes.tmp") << "scratch\n";
        world.store->send(AppAction::OpenRepository{opened});
        ASSERT_TRUE(world.pumpUntil([&] {
            return world.state().workspace && world.state().workspace->isStatusLoaded && world.lists("notes.tmp");
        }));
        std::filesystem::create_directories(world.repo.path() + "/.git/info");
        std::ofstream(world.repo.path() + "/.git/info/exclude", std::ios::app) << "*.tmp\n";
        EXPECT_TRUE(world.pumpUntil([&] { return !world.lists("notes.tmp"); }));
    }
}

}  // namespace
}  // namespace tarv::features
