// The open worktree picker follows every worktree, however many there are,
// through the real watcher, git and executor: a change made from outside
// to a worktree the watcher does not follow one by one still reaches the
// picker.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Support/LiveStore.hpp"
#include "TarvCore/Ports/FileWatching.hpp"

namespace tarv::features {
namespace {

// A repository with `count` linked worktrees "w<i>" on branches "b<i>",
// beside each a branch "other<i>" nothing has checked out.
struct ManyWorktrees : testing::LiveStore {
    std::vector<std::string> names;  // in the order the git folder lists them

    explicit ManyWorktrees(int count) {
        repo.writeFile("README.md", "hello\n");
        repo.commitAll("First");
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            repo.git({"branch", "other" + n});
            repo.git({"worktree", "add", "-q", "-b", "b" + n, folder("w" + n)});
        }
        for (const auto& entry : std::filesystem::directory_iterator(repo.path() + "/.git/worktrees")) {
            names.push_back(entry.path().filename());
        }
        connect();
        open(AppState(), liveGit());
    }

    std::string folder(const std::string& name) const { return repo.root() + "/" + name; }

    // The picker's row whose path ends with "/`name`"; none while there is
    // no such row (or no picker).
    std::optional<core::Worktree> row(const std::string& name) const {
        const auto* picker = state().overlay ? std::get_if<WorktreePickerState>(&state().overlay->value) : nullptr;
        if (!picker) return std::nullopt;
        for (const auto& worktree : picker->worktrees) {
            if (worktree.path.ends_with("/" + name)) return worktree;
        }
        return std::nullopt;
    }
};

// 40 worktrees, more than the watcher follows one by one: each change is
// made, alone, to one of the worktrees the git folder lists last (those the
// watcher leaves out), and the open picker shows it.
TEST(WorktreeFollowIntegrationTest, AnOpenPickerFollowsChangesToEveryOneOfManyWorktrees) {
    const int followed = static_cast<int>(core::FileWatching::worktreesFollowedSingly);
    ManyWorktrees world(followed + 8);
    world.store->send(AppAction::OpenRepository{world.repo.path()});
    ASSERT_TRUE(world.pumpUntil([&] { return world.state().workspace && world.state().workspace->isStatusLoaded; }));
    world.store->send(AppAction::Command{core::AppCommand::showWorktrees});
    ASSERT_TRUE(world.pumpUntil([&] { return world.row(world.names.back()).has_value(); }));

    struct Change {
        const char* name;
        std::function<void(const std::string& worktree)> make;
        // Whether the picker shows it for the worktree (renamed: now under
        // this name).
        std::function<bool(const std::optional<core::Worktree>&)> shown;
        std::optional<std::string> renamed = std::nullopt;
    };
    const auto& repo = world.repo;
    std::vector<Change> changes;
    for (int round = 0; round < 2; ++round) {
        changes.push_back({"a branch switched", [&](const std::string& w) {
                               repo.git({"switch", "-q", "other" + w.substr(1)}, world.folder(w));
                           },
                           [](const std::optional<core::Worktree>& row) {
                               return row && row->branch && row->branch->starts_with("other");
                           }});
        changes.push_back({"a detach", [&](const std::string& w) {
                               repo.git({"switch", "-q", "--detach"}, world.folder(w));
                           },
                           [](const std::optional<core::Worktree>& row) { return row && !row->branch; }});
        changes.push_back({"git worktree move", [&](const std::string& w) {
                               repo.git({"worktree", "move", world.folder(w), world.folder("moved-" + w)});
                           },
                           [](const std::optional<core::Worktree>& row) { return row.has_value(); }, "moved-"});
        changes.push_back({"the folder deleted by hand",
                           [&](const std::string& w) { std::filesystem::remove_all(world.folder(w)); },
                           [](const std::optional<core::Worktree>& row) { return row && row->isMissing; }});
    }
    ASSERT_LE(changes.size(), world.names.size() - static_cast<std::size_t>(followed));
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& change = changes[i];
        const std::string& name = world.names[world.names.size() - 1 - i];
        SCOPED_TRACE(std::string(change.name) + " in " + name);
        change.make(name);
        const std::string shownAs = change.renamed ? *change.renamed + name : name;
        EXPECT_TRUE(world.pumpUntil([&] { return change.shown(world.row(shownAs)); }));
    }
}

}  // namespace
}  // namespace tarv::features
