// The repository's own exclude file, and the user's own excludes file, are
// followed as a .gitignore is, through the real watcher, git and executor: a
// file one newly leaves out leaves the list of changes with no other change
// made. Git runs in the test's home, XDG folders and global configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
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

    // Opens the repository and waits until its status is read and its watch
    // is live (a file written then is listed): a change made before would
    // be in no status nor seen by the watch, as with any program.
    bool openWatched(const std::string& path) {
        store->send(AppAction::OpenRepository{path});
        if (!pumpUntil([&] { return state().workspace && state().workspace->isStatusLoaded; })) return false;
        std::ofstream(path + "/watched.txt") << "x\n";
        return pumpUntil([&] { return lists("watched.txt"); });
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
        ASSERT_TRUE(world.openWatched(opened));
        ASSERT_TRUE(world.lists("notes.tmp"));
        std::filesystem::create_directories(world.repo.path() + "/.git/info");
        std::ofstream(world.repo.path() + "/.git/info/exclude", std::ios::app) << "*.tmp\n";
        EXPECT_TRUE(world.pumpUntil([&] { return !world.lists("notes.tmp"); }));
    }
}

// The user's own excludes file: git's default one (made later, with its
// folder), one a global key names through a link into a dotfiles folder
// (its target edited), and a key changed to name another file that leaves
// the file out already, then unset again.
TEST(ExcludeFileIntegrationTest, AFileTheUsersExcludesFileLeavesOutLeavesTheList) {
    struct Case {
        const char* name;
        std::function<void(Excluding&)> before;
        std::function<void(Excluding&)> leaveOut;
    };
    const auto home = [](Excluding& w) { return w.repo.home(); };
    const Case cases[] = {
        {"git's default file, made later", [](Excluding&) {},
         [&](Excluding& w) {
             std::filesystem::create_directories(w.repo.environment().at("XDG_CONFIG_HOME") + "/git");
             std::ofstream(w.repo.environment().at("XDG_CONFIG_HOME") + "/git/ignore") << "*.tmp\n";
         }},
        {"a link into dotfiles, its target edited",
         [&](Excluding& w) {
             std::filesystem::create_directories(home(w) + "/dotfiles");
             std::ofstream(home(w) + "/dotfiles/ignore") << "*.log\n";
             std::filesystem::create_symlink("dotfiles/ignore", home(w) + "/.gitignore_global");
             w.repo.git({"config", "--global", "core.excludesFile", "~/.gitignore_global"});
         },
         [&](Excluding& w) { std::ofstream(home(w) + "/dotfiles/ignore", std::ios::app) << "*.tmp\n"; }},
        {"the key changed to another file",
         [&](Excluding& w) {
             std::ofstream(home(w) + "/first") << "*.log\n";
             std::ofstream(home(w) + "/second") << "*.tmp\n";
             w.repo.git({"config", "--global", "core.excludesFile", "~/first"});
         },
         [](Excluding& w) { w.repo.git({"config", "--global", "core.excludesFile", "~/second"}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Excluding world;
        c.before(world);
        std::ofstream(world.repo.path() + "/notes.tmp") << "scratch\n";
        ASSERT_TRUE(world.openWatched(world.repo.path()));
        ASSERT_TRUE(world.lists("notes.tmp"));
        c.leaveOut(world);
        EXPECT_TRUE(world.pumpUntil([&] { return !world.lists("notes.tmp"); }));
    }
}

// Unsetting the key brings back git's default file, which leaves nothing
// out: the file is listed again.
TEST(ExcludeFileIntegrationTest, AKeyUnsetBringsBackWhatItsFileLeftOut) {
    Excluding world;
    std::ofstream(world.repo.home() + "/mine") << "*.tmp\n";
    world.repo.git({"config", "--global", "core.excludesFile", "~/mine"});
    std::ofstream(world.repo.path() + "/notes.tmp") << "scratch\n";
    ASSERT_TRUE(world.openWatched(world.repo.path()));
    EXPECT_FALSE(world.lists("notes.tmp"));
    world.repo.git({"config", "--global", "--unset", "core.excludesFile"});
    EXPECT_TRUE(world.pumpUntil([&] { return world.lists("notes.tmp"); }));
}

}  // namespace
}  // namespace tarv::features
