// Opening an entry of the registry: the folder is checked first; an entry
// whose folder is gone is dropped instead of opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "Support/AppStoreHarness.hpp"
#include "TarvCore/Errors/GitError.hpp"

namespace tarv::features {
namespace {

using testing::AppStoreHarness;
using Ids = std::vector<std::string>;
using Entries = std::vector<core::RepositoryEntry>;

core::RepositoryEntry entry(const std::string& name, std::int64_t lastOpened) {
    return core::RepositoryEntry{"/work/" + name, name, std::nullopt, lastOpened, std::nullopt};
}

core::RegistryChange removal(const std::string& name) {
    return core::RegistryChange::Remove{{"/work/" + name}};
}

TEST(RegistryFlowTest, AnEntryIsCheckedBeforeItOpens) {
    AppStoreHarness h;
    h.send(AppAction::OpenRepository{"/work/a"});
    EXPECT_EQ(h.lastJobIds(), Ids{"-"});
    EXPECT_FALSE(h.state().workspace);
    ASSERT_TRUE(h.runJob("-"));
    h.drain();
    EXPECT_EQ(h.fakes.repository->calls(), Ids{"repositoryExists /work/a"});
    EXPECT_EQ(h.lastOutcome().action, AppAction(AppAction::RepositoryChecked{"/work/a", true}));
    ASSERT_TRUE(h.state().workspace);
    EXPECT_EQ(h.state().workspace->path, "/work/a");
}

TEST(RegistryFlowTest, AVanishedEntryIsDroppedSavedAndToldAndThePickerSelectionStaysInTheShorterList) {
    AppState state;
    state.repositories = {entry("app-a", 4), entry("app-b", 3), entry("app-c", 2)};
    // With a filter the picker shows no recent group: its rows are app-a,
    // app-b, app-c, and the last is selected.
    RepositoryPickerState picker;
    picker.filter = core::EditableText("app");
    picker.list = core::ListScroll{0, 2};
    state.overlay = Overlay(picker);
    AppStoreHarness h(std::move(state));
    h.fakes.registry->answers.entries = h.state().repositories;
    h.fakes.repository->answers.missingRepositories = {"/work/app-c"};

    h.send(AppAction::OpenRepository{"/work/app-c"});
    ASSERT_TRUE(h.runJob("-"));
    h.drain();
    const Entries remaining{entry("app-a", 4), entry("app-b", 3)};
    EXPECT_FALSE(h.state().workspace);
    EXPECT_EQ(h.state().repositories, remaining);
    EXPECT_EQ(h.lastJobIds(), (Ids{"registry", "toast"}));
    ASSERT_TRUE(h.runJob("registry"));
    h.drain();
    EXPECT_EQ(h.fakes.registry->changes(), std::vector<core::RegistryChange>{removal("app-c")});
    EXPECT_EQ(h.state().repositories, remaining);
    ASSERT_TRUE(h.state().toast);
    EXPECT_EQ(h.state().toast->text, core::Text::toastRepositoriesMissing({"app-c"}));
    EXPECT_FALSE(h.state().toast->isError);
    const auto* open = std::get_if<RepositoryPickerState>(&h.state().overlay->value);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->list.selected, 1);
}

// The check cannot tell (a folder it may not read, a git that fails): the
// entry is kept, as the prune at launch keeps it, and the open goes ahead.
TEST(RegistryFlowTest, AnEntryWhoseCheckFailsIsKeptAndOpened) {
    AppState state;
    state.repositories = {entry("a", 4), entry("b", 3)};
    AppStoreHarness h(std::move(state));
    h.fakes.repository->fail("repositoryExists", core::GitError::invalidArgument("permission denied"));
    h.send(AppAction::OpenRepository{"/work/b"});
    ASSERT_TRUE(h.runJob("-"));
    h.drain();
    std::vector<std::string> kept;
    for (const auto& known : h.state().repositories) kept.push_back(known.path);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (Ids{"/work/a", "/work/b"}));
    EXPECT_FALSE(h.state().toast);
    ASSERT_TRUE(h.state().workspace);
    EXPECT_EQ(h.state().workspace->path, "/work/b");
}

TEST(RegistryFlowTest, AMissingPathThatIsNotInTheRegistryChangesNothing) {
    AppState state;
    state.repositories = {entry("a", 4)};
    AppStoreHarness h(std::move(state));
    h.send(AppAction::RepositoryChecked{"/work/a/", false});
    EXPECT_EQ(h.state().repositories, Entries{entry("a", 4)});
    EXPECT_TRUE(h.lastJobIds().empty());
    EXPECT_FALSE(h.state().toast);
}

// The open repository's folder disappears (a worktree removed from a shell):
// whichever job meets git's report of it, the repository closes, its entry
// leaves the registry with a toast that says why, and the welcome screen's
// list of repositories is what is left.
TEST(RegistryFlowTest, ARepositoryWhoseFolderIsGoneClosesToTheRepositoryList) {
    struct Case {
        const char* name;
        const char* failing;
        AppAction action;
        const char* job;
        // What the workspace needs for the action to start its job.
        std::function<void(WorkspaceState&)> prepare = [](WorkspaceState&) {};
    };
    core::FileChange file;
    file.path = "f.txt";
    const Case cases[] = {
        {"commit", "commit", WorkspaceAction::Commit{}, "commit"},
        {"switch", "switchBranch", WorkspaceAction::SwitchBranch{"main"}, "branch"},
        {"merge", "merge", WorkspaceAction::Merge{"topic"}, "merge"},
        {"status", "status", WorkspaceAction::FilesChanged{}, "status"},
        {"fetch", "fetch", WorkspaceAction::Sync{core::SyncAction::fetch}, "sync"},
        {"pull", "pull", WorkspaceAction::Sync{core::SyncAction::pull}, "sync"},
        {"push", "push", WorkspaceAction::Sync{core::SyncAction::push}, "sync",
         [](WorkspaceState& workspace) { workspace.status.branch.head = "main"; }},
        {"discard", "discard", WorkspaceAction::DiscardConfirmed{{file}}, "discard"},
        {"undo of a discard", "restoreSnapshot", WorkspaceAction::Undo{}, "undo",
         [](WorkspaceState& workspace) {
             workspace.lastDiscard = DiscardRecord{"refs/tarv/snapshots/1-abc", {"f.txt"}};
         }},
        {"undo of a commit", "undoLastCommit", WorkspaceAction::Undo{}, "undo",
         [](WorkspaceState& workspace) { workspace.status.branch.objectID = "abc"; }},
        {"stash", "stash", AppAction::Command{core::AppCommand::stashChanges}, "stash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.repositories = {entry("a", 4), entry("gone", 3)};
        state.workspace.emplace("/work/gone", "gone", std::nullopt);
        state.workspace->openingRestRead = true;
        state.workspace->status.files = {file};
        state.workspace->summary.setText("fix");
        c.prepare(*state.workspace);
        state.overlay = Overlay::message(core::Text::errorTitle(), core::Text::raw("an older message"));
        AppStoreHarness h(std::move(state));
        h.fakes.registry->answers.entries = h.state().repositories;
        h.fakes.repository->fail(c.failing, core::GitError::folderGone("/work/gone"));

        h.send(c.action);
        ASSERT_TRUE(h.runJob(c.job));
        h.drain();
        EXPECT_EQ(h.lastOutcome().action, AppAction(AppAction::RepositoryChecked{"/work/gone", false}));
        EXPECT_FALSE(h.state().workspace);
        EXPECT_FALSE(h.state().overlay);
        EXPECT_EQ(h.state().repositories, Entries{entry("a", 4)});
        ASSERT_TRUE(h.state().toast);
        EXPECT_EQ(h.state().toast->text, core::Text::toastRepositoriesMissing({"gone"}));
        for (const char* ended : {"watcher", "autofetch"}) {
            EXPECT_NE(std::find(h.lastCancelledIDs().begin(), h.lastCancelledIDs().end(), ended),
                      h.lastCancelledIDs().end())
                << ended;
        }
        ASSERT_TRUE(h.runJob("registry"));
        EXPECT_EQ(h.fakes.registry->changes(), std::vector<core::RegistryChange>{removal("gone")});
        EXPECT_EQ(h.fakes.registry->answers.entries, Entries{entry("a", 4)});
    }
}

// Another failure of the same jobs is still reported where it was.
TEST(RegistryFlowTest, OtherFailuresOfARepositoryKeepItOpen) {
    AppState state;
    state.repositories = {entry("a", 4)};
    state.workspace.emplace("/work/a", "a", std::nullopt);
    state.workspace->openingRestRead = true;
    AppStoreHarness h(std::move(state));
    h.fakes.repository->fail("switchBranch", core::GitError::notARepository("/work/a"));
    h.send(AppAction(WorkspaceAction::SwitchBranch{"main"}));
    ASSERT_TRUE(h.runJob("branch"));
    h.drain();
    ASSERT_TRUE(h.state().workspace);
    EXPECT_EQ(h.state().repositories, Entries{entry("a", 4)});
    ASSERT_TRUE(h.state().overlay);
    EXPECT_EQ(std::get<Overlay::Message>(h.state().overlay->value).title, core::Text::errorTitle());
}

// Two running copies share the stored registry. Copy B stored r2 after this
// copy loaded it; adding r3 here stores r3 beside r2 (never this copy's own
// list over the file), and the list shown is the stored one.
TEST(RegistryFlowTest, AChangeKeepsWhatAnotherCopyStoredAndTheStateFollowsTheStoredList) {
    AppState state;
    state.repositories = {entry("r1", 1)};
    AppStoreHarness h(std::move(state));
    h.fakes.registry->answers.entries = {entry("r1", 1), entry("r2", 2)};
    h.fakes.clock->setNow(std::chrono::system_clock::time_point(std::chrono::seconds(3)));
    h.send(AppAction::RepositoryChecked{"/work/r3", true});
    EXPECT_EQ(h.state().repositories, (Entries{entry("r1", 1), entry("r3", 3)}));
    ASSERT_TRUE(h.runJob("registry"));
    h.drain();
    EXPECT_EQ(h.fakes.registry->changes(),
              (std::vector<core::RegistryChange>{core::RegistryChange::Record{"/work/r3", "r3", std::nullopt, 3}}));
    const Entries stored{entry("r1", 1), entry("r2", 2), entry("r3", 3)};
    EXPECT_EQ(h.fakes.registry->answers.entries, stored);
    EXPECT_EQ(h.state().repositories, stored);
}

// A change that cannot be stored sends nothing: the list in memory, with
// the change made, holds for this run.
TEST(RegistryFlowTest, AChangeThatCannotBeStoredKeepsTheListInMemory) {
    AppState state;
    state.repositories = {entry("a", 1), entry("b", 2)};
    AppStoreHarness h(std::move(state));
    h.fakes.registry->answers.entries = {entry("a", 1), entry("b", 2), entry("c", 3)};
    h.fakes.repository->answers.missingRepositories = {"/work/b"};
    h.fakes.registry->fail("apply", core::GitError::invalidArgument("disk full"));
    h.send(AppAction::OpenRepository{"/work/b"});
    h.settle({"credentials", "toast"});
    EXPECT_EQ(h.fakes.registry->calls("apply"), Ids{"apply remove /work/b"});
    EXPECT_EQ(h.state().repositories, Entries{entry("a", 1)});
}

// The picker shows the stored list when it opens: other copies may have
// added or removed entries since. A selection beyond the list read is
// brought back within it; a read that fails leaves the list in memory.
TEST(RegistryFlowTest, ThePickerReadsTheStoredRegistryWhenItOpens) {
    struct Case {
        const char* name;
        Entries stored;
        bool readFails;
        Entries shown;
    };
    const Entries inMemory{entry("a", 0), entry("b", 0), entry("c", 0)};
    const Case cases[] = {
        {"another copy added one", {entry("a", 0), entry("b", 0), entry("c", 0), entry("d", 0)}, false,
         {entry("a", 0), entry("b", 0), entry("c", 0), entry("d", 0)}},
        {"another copy pruned two", {entry("a", 0)}, false, {entry("a", 0)}},
        {"the read fails", {}, true, inMemory},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.repositories = inMemory;
        AppStoreHarness h(std::move(state));
        h.fakes.registry->answers.entries = c.stored;
        if (c.readFails) h.fakes.registry->fail("load", core::GitError::invalidArgument("permission denied"));
        h.send(AppAction::Command{core::AppCommand::openRepositoryPicker});
        EXPECT_EQ(h.lastJobIds(), Ids{"registryRead"});
        auto* picker = std::get_if<RepositoryPickerState>(&h.state().overlay->value);
        ASSERT_NE(picker, nullptr);
        // The user moves to the last row while the read runs.
        h.send(AppAction(OverlayAction::MoveSelection{2}));
        ASSERT_TRUE(h.runJob("registryRead"));
        h.drain();
        EXPECT_EQ(h.state().repositories, c.shown);
        picker = std::get_if<RepositoryPickerState>(&h.state().overlay->value);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->list.selected, std::min<std::int64_t>(2, static_cast<std::int64_t>(c.shown.size()) - 1));
    }
}

// The picker's read waits for the changes being stored, and so shows them.
TEST(RegistryFlowTest, ThePickersReadWaitsForTheChangesBeingStored) {
    AppStoreHarness h;
    h.fakes.registry->answers.entries = {entry("other", 1)};
    h.fakes.clock->setNow(std::chrono::system_clock::time_point(std::chrono::seconds(5)));
    h.send(AppAction::RepositoryChecked{"/work/mine", true});
    h.send(AppAction::Command{core::AppCommand::openRepositoryPicker});
    const auto read = h.jobsWithID("registryRead");
    ASSERT_EQ(read.size(), 1u);
    EXPECT_TRUE(h.executor().waitsForLane(read[0]));
    ASSERT_TRUE(h.runJob("registry"));
    h.drain();
    ASSERT_TRUE(h.runJob("registryRead"));
    h.drain();
    EXPECT_EQ(h.fakes.registry->calls(), (Ids{"apply record /work/mine", "load"}));
    EXPECT_EQ(h.state().repositories, (Entries{entry("other", 1), entry("mine", 5)}));
}

}  // namespace
}  // namespace tarv::features
