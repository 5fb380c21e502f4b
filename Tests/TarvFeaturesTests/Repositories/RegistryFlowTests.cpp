// Opening an entry of the registry: the folder is checked first; an entry
// whose folder is gone is dropped instead of opened.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "Support/AppStoreHarness.hpp"
#include "Support/FileLockHolder.hpp"
#include "Support/LiveStore.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/RegistryLockError.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvStorage/Stores/JSONRepositoryRegistry.hpp"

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
        EXPECT_TRUE(h.state().overlay == Overlay::message(core::Text::errorTitle(), core::Text::raw("an older message")))
            << "a message not yet read stays";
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

// A change that cannot be stored leaves the list in memory, with the change
// made, for this run.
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
        std::optional<std::int64_t> selected;
    };
    const Entries inMemory{entry("a", 0), entry("b", 0), entry("c", 0)};
    const Case cases[] = {
        {"another copy added one", {entry("a", 0), entry("b", 0), entry("c", 0), entry("d", 0)}, false,
         {entry("a", 0), entry("b", 0), entry("c", 0), entry("d", 0)}, 2},
        {"another copy pruned two, the one chosen with them", {entry("a", 0)}, false, {entry("a", 0)}, std::nullopt},
        {"the read fails", {}, true, inMemory, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.repositories = inMemory;
        AppStoreHarness h(std::move(state));
        h.fakes.registry->answers.entries = c.stored;
        if (c.readFails) h.fakes.registry->fail("load", core::GitError::invalidArgument("permission denied"));
        h.send(AppAction::Command{core::AppCommand::openRepositoryPicker});
        EXPECT_EQ(h.lastJobIds(), (Ids{"registryRead", "registryFollow"}));
        auto* picker = std::get_if<RepositoryPickerState>(&h.state().overlay->value);
        ASSERT_NE(picker, nullptr);
        // The user moves to the last row while the read runs.
        h.send(AppAction(OverlayAction::MoveSelection{2}));
        ASSERT_TRUE(h.runJob("registryRead"));
        h.drain();
        EXPECT_EQ(h.state().repositories, c.shown);
        picker = std::get_if<RepositoryPickerState>(&h.state().overlay->value);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->list.selected, c.selected);
        // A read that fails says so, once.
        EXPECT_EQ(h.state().toast ? std::optional(h.state().toast->text) : std::nullopt,
                  c.readFails ? std::optional(core::Text::repositoryListUnread()) : std::nullopt);
    }
}

// Another copy adds and removes repositories while the picker is open: the
// repository selected stays selected, by its path, wherever its row goes
// (an entry shown as a recent one and in its group stays at the same
// showing); Enter opens it. (When it is gone nothing is selected: see
// PickerGoneEntryTests.)
TEST(RegistryFlowTest, AnOpenPickerKeepsTheChosenRepositoryThroughTheStoredListsRead) {
    struct Case {
        const char* name;
        Entries before;
        std::int64_t selected;
        Entries stored;
        std::int64_t expected;  // the row selected after
        std::string opened;
    };
    const Entries four{entry("r20", 0), entry("r40", 0), entry("r60", 0), entry("r80", 0)};
    const Case cases[] = {
        {"added above", four, 1, {entry("r10", 0), entry("r20", 0), entry("r40", 0), entry("r60", 0), entry("r80", 0)},
         2, "/work/r40"},
        {"removed above", four, 2, {entry("r60", 0), entry("r80", 0)}, 0, "/work/r60"},
        {"added above and removed below", four, 1, {entry("r10", 0), entry("r20", 0), entry("r40", 0)}, 2,
         "/work/r40"},
        // Rows: recent r60, then r20, r40, r60, r80; r60 in its group is
        // chosen. Another copy opens r10: recent r10, r60, then the five.
        {"a recent one chosen in its group", {entry("r20", 0), entry("r40", 0), entry("r60", 5), entry("r80", 0)}, 3,
         {entry("r10", 9), entry("r20", 0), entry("r40", 0), entry("r60", 5), entry("r80", 0)}, 5, "/work/r60"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.repositories = c.before;
        RepositoryPickerState picker;
        picker.list.selected = c.selected;
        state.overlay = Overlay(picker);
        AppStoreHarness h(std::move(state));
        h.send(AppAction::RegistryRefreshed{c.stored, 0});
        EXPECT_EQ(h.state().repositories, c.stored);
        const auto* open = std::get_if<RepositoryPickerState>(&h.state().overlay->value);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->list.selected, c.expected);
        h.send(AppAction(OverlayAction::ActivateSelection{}));
        ASSERT_TRUE(h.runJob("-"));
        h.drain();
        EXPECT_EQ(h.fakes.repository->calls(), Ids{"repositoryExists " + c.opened});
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

// What a registry write or read reports, on a state that asked three
// changes, the last of which (`unsaved`) are not known stored: the changes
// that stay unsaved, the list in memory (the stored list with them made
// over it) and the notice, said once per run of failures in a message
// dialog (its reason and the kept file are read whole, never cut).
TEST(RegistryFlowTest, ResultsKeepTheChangesNotYetStoredAndSayAFailureOnce) {
    using Reason = core::RegistryFailure::Reason;
    using Record = core::RegistryChange::Record;
    const core::RegistryFailure held{Reason::lockHeld, 42, "/s/repositories.json.lock"};
    const core::RegistryFailure full{Reason::noSpace, std::nullopt, "/s"};
    const core::RegistryChange addC = Record{"/work/c", "c", std::nullopt, 9};
    const core::RegistryChange dropA = removal("a");
    const Entries stored{entry("a", 1), entry("b", 2)};
    const core::RepositoryEntry c9 = entry("c", 9);
    const core::RepositoryEntry other = entry("other", 5);
    struct Case {
        const char* name;
        std::vector<core::RegistryChange> unsaved;
        std::optional<core::RegistryFailure> saidBefore;
        AppAction action;
        Entries repositories;
        std::size_t unsavedLeft;
        std::optional<core::Text> notice;
        std::optional<core::RegistryFailure> said;
    };
    const Case cases[] = {
        {"a failed write keeps its change and says why", {addC}, std::nullopt, AppAction::RegistryNotSaved{held, 3},
         {entry("a", 1), entry("b", 2), c9}, 1, core::Text::repositoryListNotSaved(held, false), held},
        {"a second failure in a row is not said again, its reason is kept for the quit", {addC, dropA}, held,
         AppAction::RegistryNotSaved{full, 3}, {entry("b", 2), c9}, 2, std::nullopt, full},
        {"the next write stores the earlier changes with its own", {addC, dropA}, held,
         AppAction::RegistrySaved{{entry("b", 2), c9, other}, 3, std::nullopt}, {entry("b", 2), c9, other}, 0,
         std::nullopt, std::nullopt},
        {"a write of the first of two leaves the second made over it", {addC, dropA}, std::nullopt,
         AppAction::RegistrySaved{{entry("a", 1), entry("b", 2), c9, other}, 2, std::nullopt},
         {entry("b", 2), c9, other}, 1, std::nullopt, std::nullopt},
        {"a write already overtaken changes nothing", {dropA}, std::nullopt,
         AppAction::RegistrySaved{{entry("a", 1), entry("b", 2), c9}, 2, std::nullopt}, {entry("b", 2)}, 1,
         std::nullopt, std::nullopt},
        {"the failure of changes since stored says nothing", {dropA}, std::nullopt,
         AppAction::RegistryNotSaved{held, 2}, {entry("b", 2)}, 1, std::nullopt, std::nullopt},
        {"a stored list read keeps the unsaved changes over it", {addC}, held,
         AppAction::RegistryRefreshed{{entry("a", 1), other}, 2}, {entry("a", 1), other, c9}, 1, std::nullopt, held},
        {"a list read before a change was stored is dropped", {addC}, std::nullopt,
         AppAction::RegistryRefreshed{{entry("a", 1)}, 1}, {entry("a", 1), entry("b", 2), c9}, 1, std::nullopt,
         std::nullopt},
        {"an unreadable list kept aside is said", {addC}, std::nullopt,
         AppAction::RegistrySaved{{entry("a", 1), entry("b", 2), c9}, 3, "/s/repositories.json.unreadable-7"},
         {entry("a", 1), entry("b", 2), c9}, 0, core::Text::repositoryListKeptAside("/s/repositories.json.unreadable-7"),
         std::nullopt},
        {"the list loaded at launch keeps the unsaved changes over it", {addC}, std::nullopt,
         AppAction::RegistryLoaded{{other}, 0}, {other, c9}, 1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.repositories = stored;
        for (const auto& change : c.unsaved) state.repositories = change.appliedTo(std::move(state.repositories));
        state.registryChangesAsked = 3;
        state.registryUnsaved = c.unsaved;
        state.registryFailure = c.saidBefore;
        AppStoreHarness h(std::move(state));
        h.send(c.action);
        EXPECT_EQ(h.state().repositories, c.repositories);
        EXPECT_EQ(h.state().registryUnsaved.size(), c.unsavedLeft);
        EXPECT_EQ(h.state().registryFailure, c.said);
        EXPECT_FALSE(h.state().toast);
        if (c.notice) {
            const core::Text title = c.said ? core::Text::errorTitle() : core::Text::repositoriesTitle();
            EXPECT_TRUE(h.state().overlay == Overlay::message(title, *c.notice));
        } else {
            EXPECT_FALSE(h.state().overlay);
        }
    }
}

// A notice never takes the place of a dialog the user is in: one that comes
// while the picker is open shows once the picker is gone, after any that
// came before it.
TEST(RegistryFlowTest, ANoticeWaitsForTheOpenDialogToClose) {
    using Reason = core::RegistryFailure::Reason;
    const core::RegistryFailure held{Reason::lockHeld, 123456, "/s/repositories.json.lock"};
    AppState state;
    state.repositories = {entry("a", 1)};
    state.registryChangesAsked = 2;
    state.registryUnsaved = {removal("a")};
    state.overlay = RepositoryPickerState();
    AppStoreHarness h(std::move(state));
    h.send(AppAction::RegistryNotSaved{held, 2});
    h.send(AppAction::RegistrySaved{{entry("b", 2)}, 2, "/s/repositories.json.unreadable-7"});
    EXPECT_EQ(h.state().overlay ? std::optional(h.state().overlay->kind()) : std::nullopt,
              Overlay::Kind::repositories);
    EXPECT_EQ(h.state().messagesWaiting.size(), 2u);
    EXPECT_FALSE(h.state().toast);

    h.send(AppAction(OverlayAction::Dismiss{}));
    EXPECT_TRUE(h.state().overlay ==
                Overlay::message(core::Text::errorTitle(), core::Text::repositoryListNotSaved(held, false)));
    h.send(AppAction(OverlayAction::Dismiss{}));
    EXPECT_TRUE(h.state().overlay ==
                Overlay::message(core::Text::repositoriesTitle(),
                                 core::Text::repositoryListKeptAside("/s/repositories.json.unreadable-7")));
    h.send(AppAction(OverlayAction::Dismiss{}));
    EXPECT_FALSE(h.state().overlay);
    EXPECT_TRUE(h.state().messagesWaiting.empty());
}

// Why a write failed, as the notice says it: the file store's errors by
// their error number, anything else in its own words.
TEST(RegistryFlowTest, AFailedWriteIsSaidByItsReason) {
    using Reason = core::RegistryFailure::Reason;
    const auto fileError = [](int error) {
        return std::make_exception_ptr(std::filesystem::filesystem_error(
            "write file", std::filesystem::path("/s/repositories.json"), std::error_code(error, std::generic_category())));
    };
    const struct {
        const char* name;
        std::exception_ptr error;
        core::RegistryFailure expected;
    } cases[] = {
        {"no space", fileError(ENOSPC), {Reason::noSpace, std::nullopt, "/s"}},
        {"over the quota", fileError(EDQUOT), {Reason::noSpace, std::nullopt, "/s"}},
        {"a read-only file system", fileError(EROFS), {Reason::readOnly, std::nullopt, "/s"}},
        {"no permission", fileError(EACCES), {Reason::readOnly, std::nullopt, "/s"}},
        {"a lock held", std::make_exception_ptr(core::RegistryLockError({Reason::lockHeld, 7, "/s/l"})),
         {Reason::lockHeld, 7, "/s/l"}},
        {"anything else, in the describer's words", std::make_exception_ptr(std::runtime_error("disk on fire")),
         {Reason::other, std::nullopt, ErrorText::describe(std::make_exception_ptr(std::runtime_error("disk on fire")))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h;
        h.fakes.registry->failWith("apply", c.error);
        h.send(AppAction::RepositoryChecked{"/work/p3", true});
        ASSERT_TRUE(h.runJob("registry"));
        h.drain();
        EXPECT_TRUE(h.state().overlay ==
                    Overlay::message(core::Text::errorTitle(), core::Text::repositoryListNotSaved(c.expected, false)));
        EXPECT_EQ(h.state().registryUnsaved.size(), 1u);
    }
}

// Another running copy holds the registry's lock (a forked process, as
// stuck as a copy can be): adding p3 opens it and the change is not stored,
// said once in a message that names the holder; the picker, which reads the
// stored list when it opens, still lists p3; a second change while the
// lock is held is kept too and not said again. Once the lock is free, the
// next change stores all three.
TEST(RegistryFlowTest, ChangesNotStoredUnderAHeldLockStayListedAndAreStoredWithTheNextOne) {
    char folder[] = "/tmp/tarv-registry-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string state = folder;
    auto registry = std::make_shared<storage::JSONRepositoryRegistry>(
        state, storage::JSONRepositoryRegistry::Patience{std::chrono::milliseconds(50), std::chrono::milliseconds(50)});
    testing::FakePorts fakes;
    features::Dependencies dependencies = fakes.dependencies();
    dependencies.registry = registry;
    AppStoreHarness h(std::move(fakes), dependencies);
    registry->apply({core::RegistryChange::Record{"/work/p1", "p1", std::nullopt, 1}}, {}, {});
    h.send(AppAction::RegistryLoaded{registry->load({}), 0});

    testing::FileLockHolder holder(registry->path() + ".lock");
    ASSERT_TRUE(holder.held());

    const auto listed = [&] {
        Ids paths;
        for (const auto& known : h.state().repositories) paths.push_back(known.path);
        return paths;
    };
    h.fakes.clock->setNow(std::chrono::system_clock::time_point(std::chrono::seconds(3)));
    h.send(AppAction::RepositoryChecked{"/work/p3", true});
    ASSERT_TRUE(h.runJob("registry"));
    h.drain();
    const core::Text said = core::Text::repositoryListNotSaved(
        core::RegistryFailure{core::RegistryFailure::Reason::lockHeld, holder.pid(), registry->path() + ".lock"}, false);
    EXPECT_TRUE(h.state().overlay == Overlay::message(core::Text::errorTitle(), said));
    h.send(AppAction(OverlayAction::Dismiss{}));

    h.send(AppAction::Command{core::AppCommand::openRepositoryPicker});
    ASSERT_TRUE(h.runJob("registryRead"));
    h.drain();
    EXPECT_EQ(listed(), (Ids{"/work/p1", "/work/p3"}));

    h.send(AppAction::RepositoryChecked{"/work/p4", true});
    ASSERT_TRUE(h.runJob("registry"));
    h.drain();
    EXPECT_FALSE(h.state().toast);
    EXPECT_TRUE(h.state().messagesWaiting.empty()) << "said once";
    EXPECT_EQ(listed(), (Ids{"/work/p1", "/work/p3", "/work/p4"}));
    EXPECT_EQ(registry->load({}).size(), 1u);

    holder.release();
    h.send(AppAction::RepositoryChecked{"/work/p5", true});
    ASSERT_TRUE(h.runJob("registry"));
    h.drain();
    Ids stored;
    for (const auto& known : registry->load({})) stored.push_back(known.path);
    EXPECT_EQ(stored, (Ids{"/work/p1", "/work/p3", "/work/p4", "/work/p5"}));
    EXPECT_EQ(listed(), stored);
    EXPECT_TRUE(h.state().registryUnsaved.empty());
    EXPECT_FALSE(h.state().registryFailure);
    std::filesystem::remove_all(state);
}


// The stored registry in a folder of its own, changed by the flows through
// the real registry (short waits for another copy's lock), and another copy
// of the program that changes it too.
struct StoredRegistry {
    std::string folder;
    std::shared_ptr<storage::JSONRepositoryRegistry> registry;
    storage::JSONRepositoryRegistry otherCopy;
    AppStoreHarness h;

    static std::string made() {
        char folder[] = "/tmp/tarv-registry-XXXXXX";
        if (::mkdtemp(folder) == nullptr) throw std::runtime_error("mkdtemp failed");
        return folder;
    }
    static features::Dependencies with(testing::FakePorts& fakes,
                                       std::shared_ptr<storage::JSONRepositoryRegistry> registry) {
        features::Dependencies dependencies = fakes.dependencies();
        dependencies.registry = std::move(registry);
        return dependencies;
    }
    explicit StoredRegistry(testing::FakePorts fakes = testing::FakePorts())
        : folder(made()),
          registry(std::make_shared<storage::JSONRepositoryRegistry>(
              folder, storage::JSONRepositoryRegistry::Patience{std::chrono::milliseconds(50),
                                                                std::chrono::milliseconds(50)})),
          otherCopy(folder),
          h(fakes, with(fakes, registry)) {}
    ~StoredRegistry() { std::filesystem::remove_all(folder); }

    std::string lock() const { return registry->path() + ".lock"; }
    // Opens `name` at `second` (recorded in the list), and runs the write.
    void opens(const std::string& name, std::int64_t second) {
        h.fakes.clock->setNow(std::chrono::system_clock::time_point(std::chrono::seconds(second)));
        h.send(AppAction::RepositoryChecked{"/work/" + name, true});
    }
    Entries stored() { return otherCopy.load({}); }
    static Ids paths(const Entries& entries) {
        Ids found;
        for (const auto& known : entries) found.push_back(known.path);
        return found;
    }
};

// Each write sends its own change, and a change is stored once: a write
// made while an earlier one waits does not make the earlier change again
// when it runs, so what another copy did in between stays (a record rolled
// back, an entry removed again).
TEST(RegistryFlowTest, AWriteMadeWhileAnEarlierWaitsDoesNotMakeTheEarlierChangeAgain) {
    StoredRegistry world;
    auto& h = world.h;
    world.opens("p1", 3);
    world.opens("p2", 4);
    const auto writes = h.jobsWithID("registry");
    ASSERT_EQ(writes.size(), 2u);
    h.executor().runJob(writes[0]);
    h.drain();
    // Another copy opens p1 later, under another name.
    world.otherCopy.apply({core::RegistryChange::Record{"/work/p1", "renamed", std::nullopt, 50}}, {}, {});
    h.executor().runJob(writes[1]);
    h.drain();
    const Entries expected{{"/work/p1", "renamed", std::nullopt, 50, std::nullopt}, entry("p2", 4)};
    EXPECT_EQ(world.stored(), expected);
    EXPECT_EQ(h.state().repositories, expected);
    EXPECT_TRUE(h.state().registryUnsaved.empty());
}

// A stored list that cannot be read never replaces this copy's list: the
// picker keeps it and says, once, that the stored list could not be read;
// the next change writes this copy's entries back with itself, and the
// damaged file is kept aside.
TEST(RegistryFlowTest, ADamagedListReadByThePickerKeepsThisCopysListAndTheNextChangeWritesItBack) {
    StoredRegistry world;
    auto& h = world.h;
    world.registry->apply({core::RegistryChange::Record{"/work/p1", "p1", std::nullopt, 1},
                           core::RegistryChange::Record{"/work/p2", "p2", std::nullopt, 2}},
                          {}, {});
    h.send(AppAction::RegistryLoaded{world.registry->load({}), 0});
    const std::string damaged = R"({"version": 1, "repositories": [{"path": "/work/p1", "na)";
    { std::ofstream(world.registry->path(), std::ios::binary | std::ios::trunc) << damaged; }

    h.send(AppAction::Command{core::AppCommand::openRepositoryPicker});
    ASSERT_TRUE(h.runJob("registryRead"));
    h.drain();
    EXPECT_EQ(StoredRegistry::paths(h.state().repositories), (Ids{"/work/p1", "/work/p2"}));
    ASSERT_TRUE(h.state().toast);
    EXPECT_EQ(h.state().toast->text, core::Text::repositoryListUnread());
    const std::int64_t said = h.state().toast->id;
    // The picker's next read finds it damaged still: not said again.
    h.send(AppAction::RegistryFollow{});
    ASSERT_TRUE(h.runJob("registryRead"));
    h.drain();
    EXPECT_EQ(h.state().toast->id, said);
    EXPECT_EQ(StoredRegistry::paths(h.state().repositories), (Ids{"/work/p1", "/work/p2"}));

    world.opens("p3", 3);
    ASSERT_TRUE(h.runJob("registry"));
    h.drain();
    EXPECT_EQ(StoredRegistry::paths(world.stored()), (Ids{"/work/p1", "/work/p2", "/work/p3"}));
    // Where the damaged file was kept is a notice read whole: shown now, or
    // waiting for the picker to close.
    std::vector<Overlay::Message> notices = h.state().messagesWaiting;
    if (h.state().overlay) {
        if (const auto* shown = std::get_if<Overlay::Message>(&h.state().overlay->value)) notices.push_back(*shown);
    }
    const core::Text::RepositoryListKeptAside* keptAside = nullptr;
    for (const auto& notice : notices) {
        if (!keptAside) keptAside = std::get_if<core::Text::RepositoryListKeptAside>(&notice.body.value);
    }
    ASSERT_NE(keptAside, nullptr);
    std::ifstream aside(keptAside->path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), damaged);
}

// A change given up on a held lock is tried once more at quit (or hangup):
// the reason kept is the one read then, never a holder that has gone (here
// the lock passed to a process whose taker has ended, which is not named);
// once the lock is free, the change is stored and nothing is left to say.
TEST(RegistryFlowTest, AChangeGivenUpOnAHeldLockIsTriedAgainAtQuitWithTheReasonReadThen) {
    using Reason = core::RegistryFailure::Reason;
    using Holder = testing::FileLockHolder::Holder;
    StoredRegistry world;
    auto& h = world.h;
    auto first = std::make_unique<testing::FileLockHolder>(world.lock());
    ASSERT_TRUE(first->held());
    world.opens("p1", 3);
    ASSERT_TRUE(h.runJob("registry"));
    h.drain();
    EXPECT_EQ(h.state().registryFailure, (core::RegistryFailure{Reason::lockHeld, first->pid(), world.lock()}));

    // Nothing unsaved: nothing to try.
    {
        AppStoreHarness idle;
        idle.send(AppAction::StoreUnsavedRegistry{});
        EXPECT_TRUE(idle.lastJobIds().empty());
    }

    first.reset();
    testing::FileLockHolder second(world.lock(), Holder::childOfEndedTaker);
    ASSERT_TRUE(second.held());
    h.send(AppAction::StoreUnsavedRegistry{});
    ASSERT_TRUE(h.runJob("registry"));
    h.drain();
    EXPECT_EQ(h.state().registryFailure, (core::RegistryFailure{Reason::lockHeld, std::nullopt, world.lock()}));
    EXPECT_EQ(h.state().registryUnsaved.size(), 1u);

    second.release();
    h.send(AppAction::StoreUnsavedRegistry{});
    EXPECT_EQ(h.lastJobIds(), Ids{"registry"});
    ASSERT_TRUE(h.runJob("registry"));
    h.drain();
    EXPECT_EQ(StoredRegistry::paths(world.stored()), Ids{"/work/p1"});
    EXPECT_TRUE(h.state().registryUnsaved.empty());
    EXPECT_FALSE(h.state().registryFailure);
}

// While the picker is open, the stored list is read again every
// `registryFollowInterval`, so that it follows what other copies store;
// once the picker goes, its reads and its timer stop, and a tick that
// comes late reads nothing.
TEST(RegistryFlowTest, AnOpenPickerReadsTheStoredListAgainUntilItCloses) {
    AppStoreHarness h;
    h.fakes.registry->answers.entries = {entry("a", 1)};
    h.send(AppAction::Command{core::AppCommand::openRepositoryPicker});
    ASSERT_TRUE(h.runJob("registryRead"));
    h.drain();
    EXPECT_EQ(h.state().repositories, Entries{entry("a", 1)});

    h.fakes.registry->answers.entries = {entry("a", 1), entry("b", 2)};  // another copy
    ASSERT_TRUE(h.runJob("registryFollow"));
    h.drain();
    EXPECT_EQ(h.lastJobIds(), (Ids{"registryRead", "registryFollow"}));
    ASSERT_TRUE(h.runJob("registryRead"));
    h.drain();
    EXPECT_EQ(h.state().repositories, (Entries{entry("a", 1), entry("b", 2)}));

    h.send(AppAction(OverlayAction::Dismiss{}));
    const Ids cancelled = h.lastCancelledIDs();
    EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), "registryRead"), cancelled.end());
    EXPECT_NE(std::find(cancelled.begin(), cancelled.end(), "registryFollow"), cancelled.end());
    h.send(AppAction::RegistryFollow{});
    EXPECT_TRUE(h.lastJobIds().empty());
}

// The picker beside another copy that writes the stored list: what the
// other copy stores shows in the open picker without a key pressed, this
// copy's change not yet stored kept on top.
TEST(RegistryFlowTest, AnOpenPickerShowsWhatAnotherCopyStores) {
    char made[] = "/tmp/tarv-registry-XXXXXX";
    ASSERT_NE(::mkdtemp(made), nullptr);
    const std::string folder = made;
    auto registry = std::make_shared<storage::JSONRepositoryRegistry>(folder);
    storage::JSONRepositoryRegistry otherCopy(folder);
    otherCopy.apply({core::RegistryChange::Record{"/work/a", "a", std::nullopt, 1}}, {}, {});
    {
        testing::LiveStore live;
        testing::FakePorts fakes;
        features::Dependencies dependencies = fakes.dependencies();
        dependencies.registry = registry;
        AppState state;
        state.registryChangesAsked = 1;
        state.registryUnsaved = {core::RegistryChange::Record{"/work/mine", "mine", std::nullopt, 9}};
        live.open(std::move(state), dependencies);
        live.store->send(AppAction::Command{core::AppCommand::openRepositoryPicker});
        const auto listed = [&](const Ids& expected) {
            return [&live, expected] { return StoredRegistry::paths(live.state().repositories) == expected; };
        };
        ASSERT_TRUE(live.pumpUntil(listed({"/work/a", "/work/mine"})));
        otherCopy.apply({core::RegistryChange::Record{"/work/b", "b", std::nullopt, 2}}, {}, {});
        EXPECT_TRUE(live.pumpUntil(listed({"/work/a", "/work/b", "/work/mine"})));
        otherCopy.apply({core::RegistryChange::Remove{{"/work/a"}}}, {}, {});
        EXPECT_TRUE(live.pumpUntil(listed({"/work/b", "/work/mine"})));
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace tarv::features
