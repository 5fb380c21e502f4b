// Worktrees: the picker's refreshed list keeping its selection in range,
// adding one beside the repository, removing the selected one (never the
// main worktree nor the open one, whatever the spelling of its path), and
// what a change reloads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "../Stash/DirectReducer.hpp"
#include "../Workspace/WorkspaceFixtures.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Ports/FileWatching.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using Actions = std::vector<AppAction>;

core::Worktree worktree(std::string path, bool isMain = false) {
    return core::Worktree{std::move(path), "topic", "abc", isMain};
}

std::vector<core::Worktree> worktrees(int count) {
    std::vector<core::Worktree> list;
    for (int i = 0; i < count; ++i) list.push_back(worktree("/w/" + std::to_string(i), i == 0));
    return list;
}

const WorktreePickerState* openPicker(const AppState& state) {
    return state.overlay ? std::get_if<WorktreePickerState>(&state.overlay->value) : nullptr;
}

TEST(WorktreesLoadedTest, ARefreshedListKeepsTheSelectionInRange) {
    struct Case {
        const char* name;
        int before;
        std::optional<std::int64_t> selected;
        int after;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"the same length keeps the row", 3, 1, 3, 1},
        {"shorter than the selection: its worktree left, none", 4, 3, 2, std::nullopt},
        {"empty: nothing selected", 3, 2, 0, std::nullopt},
        {"no selection before: the first row", 0, std::nullopt, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.overlay = WorktreePickerState(worktrees(c.before), core::ListScroll{.offset = 4, .selected = c.selected});
        tarv::testing::AppStoreHarness h(std::move(state));
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::WorktreesLoaded{worktrees(c.after)}), Ids{});
        ASSERT_TRUE(openPicker(h.state()));
        EXPECT_EQ(openPicker(h.state())->worktrees, worktrees(c.after));
        EXPECT_EQ(openPicker(h.state())->list.offset, 0);
        EXPECT_EQ(openPicker(h.state())->list.selected, c.expected);
    }
}

// Another program adds and removes worktrees around the one selected: the
// selection stays on its path; when it is gone, nothing is selected.
TEST(WorktreesLoadedTest, TheSelectedWorktreeStaysSelectedByItsPath) {
    using Paths = std::vector<std::string>;
    struct Case {
        const char* name;
        Paths after;
        std::optional<std::string> expected;
    };
    const Paths before{"/w/a", "/w/b", "/w/c", "/w/d"};
    const Case cases[] = {
        {"added above", {"/w/0", "/w/a", "/w/b", "/w/c", "/w/d"}, "/w/c"},
        {"removed above", {"/w/c", "/w/d"}, "/w/c"},
        {"added above, removed below", {"/w/0", "/w/1", "/w/a", "/w/b", "/w/c"}, "/w/c"},
        {"it is gone: none", {"/w/a", "/w/b", "/w/d"}, std::nullopt},
    };
    const auto listOf = [](const Paths& paths) {
        std::vector<core::Worktree> list;
        for (const auto& path : paths) list.push_back(worktree(path, path == "/w/a"));
        return list;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.overlay = WorktreePickerState(listOf(before), core::ListScroll{.offset = 0, .selected = 2});
        tarv::testing::AppStoreHarness h(std::move(state));
        sendWorkspace(h, WorkspaceAction::WorktreesLoaded{listOf(c.after)});
        const WorktreePickerState* picker = openPicker(h.state());
        ASSERT_TRUE(picker);
        std::optional<std::string> chosen;
        if (picker->list.selected) chosen = picker->worktrees[static_cast<std::size_t>(*picker->list.selected)].path;
        EXPECT_EQ(chosen, c.expected);
    }
}

TEST(WorktreesLoadedTest, AListArrivingWithAnotherOverlayOpenChangesNothing) {
    AppState state = withWorkspace();
    state.overlay = TagPickerState(std::vector<core::Tag>{});
    tarv::testing::AppStoreHarness h(std::move(state));
    sendWorkspace(h, WorkspaceAction::WorktreesLoaded{worktrees(2)});
    EXPECT_EQ(h.state().overlay->kind(), Overlay::Kind::tags);
}

TEST(WorktreeListTest, TheListingJobReportsTheListOrItsFailure) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failed" : "listed");
        DirectReducer d;
        d.fakes.repository->answers.worktrees = worktrees(2);
        if (fails) d.fakes.repository->fail("worktrees", core::GitError::invalidOutput("salida"));
        const AppEffect effect = d.reducer.reloadWorktrees("/r");
        EXPECT_EQ(DirectReducer::ids(effect), Ids{"worktrees"});
        const AppAction expected = fails ? AppAction(WorkspaceAction::WorktreesFailed{"salida"})
                                         : AppAction(WorkspaceAction::WorktreesLoaded{worktrees(2)});
        EXPECT_EQ(DirectReducer::run(effect), Actions{expected});
    }
}

AppState withPicker(std::vector<core::Worktree> rows, std::optional<std::int64_t> selected,
                    std::optional<std::string> failure = std::nullopt) {
    AppState state = withWorkspace();
    WorktreePickerState picker(std::move(rows));
    picker.list.selected = selected;
    picker.failure = std::move(failure);
    state.overlay = std::move(picker);
    return state;
}

// The delay of the effect's job `id`; none when it has no such job, zero
// when that job is no timer.
std::optional<std::chrono::milliseconds> delayOf(const AppEffect& effect, const std::string& id) {
    for (const auto& job : effect.jobs) {
        if (job.id == id) return job.delay;
    }
    return std::nullopt;
}

const std::string reason =
    "git worktree list failed (exit 128): fatal: not a git repository\n  (or any parent up to mount point /)";

// What a failed read leaves in the open picker: git's whole reason in place
// of the rows, none of which stays to open or remove (what it showed may no
// longer be so); n still opens the new-worktree dialog, which needs no row;
// the timer and a change of the repository read the list again, and a read
// that works shows the rows; with the picker closed nothing opens.
TEST(WorktreeListTest, AFailedReadLeavesNothingToActOnUntilAReadWorks) {
    struct Case {
        const char* name;
        AppState given;
        AppAction action;
        // The overlay after (none: closed), the picker's failure and rows.
        std::optional<Overlay::Kind> overlay;
        std::optional<std::string> failure;
        std::size_t rows;
        std::optional<std::int64_t> selected;
        Ids jobs;
    };
    const AppState failed = withPicker({}, std::nullopt, reason);
    const Case cases[] = {
        {"a failed read: the rows shown before go, the list is read again on the timer", withPicker(worktrees(3), 2),
         WorkspaceAction::WorktreesFailed{reason}, Overlay::Kind::worktrees, reason, 0, std::nullopt,
         {"worktreesFollow"}},
        {"a failed first read: read again on the timer", withPicker({}, std::nullopt),
         WorkspaceAction::WorktreesFailed{reason}, Overlay::Kind::worktrees, reason, 0, std::nullopt,
         {"worktreesFollow"}},
        {"a failed read with no picker open", withWorkspace(), WorkspaceAction::WorktreesFailed{reason}, std::nullopt,
         std::nullopt, 0, std::nullopt, {}},
        {"Enter opens nothing", failed, OverlayAction::ActivateSelection{}, Overlay::Kind::worktrees, reason, 0,
         std::nullopt, {}},
        {"d removes nothing", failed, OverlayAction::DropSelection{}, Overlay::Kind::worktrees, reason, 0, std::nullopt,
         {}},
        {"n opens the new-worktree dialog", failed, AppAction::Command{core::AppCommand::newWorktree},
         Overlay::Kind::newWorktree, std::nullopt, 0, std::nullopt, {}},
        {"a change reads the list again", failed, WorkspaceAction::FilesChanged{std::chrono::steady_clock::now(), true},
         Overlay::Kind::worktrees, reason, 0, std::nullopt, {"status", "branches", "remote", "worktrees"}},
        {"a read that works shows the rows", failed, WorkspaceAction::WorktreesLoaded{worktrees(2)},
         Overlay::Kind::worktrees, std::nullopt, 2, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectReducer d(c.given);
        const AppEffect effect = d.reducer.reduce(d.state, c.action);
        ASSERT_EQ(d.state.overlay ? std::optional(d.state.overlay->kind()) : std::nullopt, c.overlay);
        if (const WorktreePickerState* picker = openPicker(d.state)) {
            EXPECT_EQ(picker->failure, c.failure);
            EXPECT_EQ(picker->worktrees.size(), c.rows);
            EXPECT_EQ(picker->list.selected, c.selected);
        }
        EXPECT_EQ(DirectReducer::ids(effect), c.jobs);
        EXPECT_TRUE(d.fakes.repository->calls().empty());
    }
}

// The file watcher follows a bounded number of worktrees one by one; a
// picker listing more reads its list again on a timer for as long as it is
// open, a read that fails included, so a change to any worktree shows
// within about two seconds. A list that could not be read, whatever its
// length, is read again so until a read shows it. Closing the picker stops the timer with its
// read.
TEST(WorktreeListTest, AListLongerThanTheWatcherFollowsIsReadAgainOnATimer) {
    constexpr int followed = static_cast<int>(core::FileWatching::worktreesFollowedSingly);
    struct Case {
        const char* name;
        AppState given;
        AppAction action;
        bool timer;
        Ids cancelled;
    };
    AppState following = withPicker(worktrees(followed + 8), 0);
    std::get<WorktreePickerState>(following.overlay->value).readOnTimer = true;
    const Case cases[] = {
        {"as many as the watcher follows", withPicker({}, std::nullopt),
         WorkspaceAction::WorktreesLoaded{worktrees(followed)}, false, {}},
        {"more than the watcher follows", withPicker({}, std::nullopt),
         WorkspaceAction::WorktreesLoaded{worktrees(followed + 1)}, true, {}},
        {"100 worktrees", withPicker({}, std::nullopt), WorkspaceAction::WorktreesLoaded{worktrees(100)}, true, {}},
        {"a list read on a timer that became short", following, WorkspaceAction::WorktreesLoaded{worktrees(3)}, false,
         {}},
        {"a list read on a timer whose read failed", following, WorkspaceAction::WorktreesFailed{reason}, true, {}},
        {"a list that fits whose read failed", withPicker(worktrees(3), 0), WorkspaceAction::WorktreesFailed{reason},
         true, {}},
        {"a list that failed to read, read again and failed again", withPicker({}, std::nullopt, reason),
         WorkspaceAction::WorktreesFailed{reason}, true, {}},
        {"a list that failed to read, then fits", withPicker({}, std::nullopt, reason),
         WorkspaceAction::WorktreesLoaded{worktrees(3)}, false, {}},
        {"no picker open", withWorkspace(), WorkspaceAction::WorktreesLoaded{worktrees(100)}, false, {}},
        {"the picker closed", following, OverlayAction::Dismiss{}, false, {"worktrees", "worktreesFollow"}},
        // One read at a time: the change's read stands for the timer's,
        // which is set again once it is in.
        {"a change while the timer waits", following,
         WorkspaceAction::FilesChanged{std::chrono::steady_clock::now(), false}, false, {"worktreesFollow"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectReducer d(c.given);
        d.fakes.repository->answers.worktrees = worktrees(followed + 8);
        const AppEffect effect = d.reducer.reduce(d.state, c.action);
        const auto delay = delayOf(effect, "worktreesFollow");
        ASSERT_EQ(delay.has_value(), c.timer);
        EXPECT_EQ(effect.cancelledIDs, c.cancelled);
        if (!delay) continue;
        EXPECT_GT(*delay, std::chrono::milliseconds(0));
        EXPECT_LE(*delay, std::chrono::seconds(1));
        // Its time come, the timer reads the list.
        AppEffect timer = effect;
        std::erase_if(timer.jobs, [](const auto& job) { return job.id != "worktreesFollow"; });
        EXPECT_EQ(DirectReducer::run(timer), Actions{WorkspaceAction::WorktreesLoaded{worktrees(followed + 8)}});
    }
}

// The list read feeds the picker alone: however the picker goes, the read
// ("worktrees") and its timer ("worktreesFollow") are cancelled, which stops
// their git; closing another dialog
// leaves it alone.
TEST(WorktreeListTest, ThePickerGoingCancelsItsListRead) {
    struct Case {
        const char* name;
        Overlay before;
        AppAction action;
        Ids cancelled;
    };
    const Case cases[] = {
        {"Esc", WorktreePickerState(worktrees(2)), OverlayAction::Dismiss{}, {"worktrees", "worktreesFollow"}},
        {"n opens the new-worktree dialog in its place", WorktreePickerState(worktrees(2)),
         AppAction::Command{core::AppCommand::newWorktree}, {"worktrees", "worktreesFollow"}},
        {"the list moving keeps it", WorktreePickerState(worktrees(2)), OverlayAction::MoveSelection{1}, {}},
        {"another dialog closing", TagPickerState(std::vector<core::Tag>{}), OverlayAction::Dismiss{}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.overlay = c.before;
        tarv::testing::AppStoreHarness h(std::move(state));
        h.send(c.action);
        EXPECT_EQ(h.lastCancelledIDs(), c.cancelled);
    }
}

// The open repository is at "/r"; "/links/r" is a symbolic link to it.
TEST(WorktreeRemoveTest, TheMainAndTheOpenWorktreeAreRefusedWhateverTheSpellingOfTheirPath) {
    struct Case {
        const char* name;
        core::Worktree selected;
        Ids jobs;
        // What the job sends; nothing when no job.
        std::optional<AppAction> reported;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"the main worktree", worktree("/main", true), {"toast"}, std::nullopt, {}},
        {"the open worktree", worktree("/r"), {"toast"}, std::nullopt, {}},
        {"the open worktree with a trailing slash", worktree("/r/"), {"toast"}, std::nullopt, {}},
        {"the open worktree through \"..\"", worktree("/x/../r"), {"toast"}, std::nullopt, {}},
        {"the open worktree through a link", worktree("/links/r"), {"worktreeChange"},
         AppAction::Notice{core::Text::worktreeCannotRemove(), true}, {}},
        {"another worktree", worktree("/r-topic"), {"worktreeChange"},
         WorkspaceAction::WorktreeChanged{core::Text::toastWorktreeRemoved("/r-topic")},
         {"removeWorktree /r /r-topic"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.overlay = WorktreePickerState({worktree("/main", true), c.selected}, core::ListScroll{0, 1});
        DirectReducer d(std::move(state));
        d.fakes.files->addLink("/links/r", "/r");
        const AppEffect effect = d.reducer.removeSelectedWorktree(d.state, *openPicker(d.state));
        EXPECT_EQ(DirectReducer::ids(effect), c.jobs);
        if (c.jobs == Ids{"toast"}) {
            EXPECT_EQ(d.state.toast->text, core::Text::worktreeCannotRemove());
            EXPECT_TRUE(d.state.toast->isError);
        }
        const Actions sent = DirectReducer::run(effect);
        EXPECT_EQ(sent, c.reported ? Actions{*c.reported} : Actions{});
        EXPECT_EQ(d.fakes.repository->calls(), c.calls);
    }
}

// A worktree whose folder is gone goes to git as any other; when git
// refuses it (in git's own words) it is told as its row says, a locked one
// naming git's unlock before its prune.
TEST(WorktreeRemoveTest, AMissingWorktreeGitRefusesIsToldAsItsRowSays) {
    struct Case {
        const char* name;
        bool locked;
        bool fails;
        AppAction reported;
    };
    const Case cases[] = {
        {"removed by git", false, false, WorkspaceAction::WorktreeChanged{core::Text::toastWorktreeRemoved("/r-gone")}},
        {"refused by git", false, true, AppAction::Notice{core::Text::worktreeFolderGone(), true}},
        {"locked, refused by git", true, true, AppAction::Notice{core::Text::worktreeFolderGoneLocked(), true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::Worktree gone = worktree("/r-gone");
        gone.isMissing = true;
        gone.isLocked = c.locked;
        AppState state = withWorkspace();
        state.overlay = WorktreePickerState({worktree("/main", true), gone}, core::ListScroll{0, 1});
        DirectReducer d(std::move(state));
        if (c.fails) {
            d.fakes.repository->fail("removeWorktree",
                                     core::GitError::commandFailed("git worktree remove", 128,
                                                                   "fatal: '/r-gone' is not a working tree"));
        }
        const AppEffect effect = d.reducer.removeSelectedWorktree(d.state, *openPicker(d.state));
        EXPECT_EQ(DirectReducer::ids(effect), Ids{"worktreeChange"});
        EXPECT_EQ(DirectReducer::run(effect), Actions{c.reported});
    }
}

TEST(WorktreeRemoveTest, NothingHappensWithoutARepositoryOrASelectedRow) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> selected;
        bool workspace;
    };
    const Case cases[] = {
        {"nothing selected", std::nullopt, true},
        {"selection past the end", 2, true},
        {"no repository open", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        if (!c.workspace) state.workspace.reset();
        state.overlay = WorktreePickerState(worktrees(2), core::ListScroll{0, c.selected});
        DirectReducer d(std::move(state));
        EXPECT_TRUE(d.reducer.removeSelectedWorktree(d.state, *openPicker(d.state)).isEmpty());
        EXPECT_FALSE(d.state.toast);
    }
}

TEST(WorktreeAddTest, AddsTheTrimmedBranchInTheFolderBesideTheRepository) {
    struct Case {
        const char* name;
        bool fails;
        AppAction reported;
    };
    const Case cases[] = {
        {"added", false, WorkspaceAction::WorktreeChanged{core::Text::toastWorktreeCreated("/work/app-feature-login")}},
        {"refused", true, WorkspaceAction::BranchOperationFailed{"ya existe"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectReducer d;
        if (c.fails) d.fakes.repository->fail("addWorktree", core::GitError::invalidArgument("ya existe"));
        const NewWorktreeState prompt(core::EditableText("  feature/login ", false), "/work/app/");
        const AppEffect effect = d.reducer.addWorktree(d.state, prompt);
        EXPECT_EQ(DirectReducer::ids(effect), Ids{"worktreeChange"});
        EXPECT_EQ(DirectReducer::run(effect), Actions{c.reported});
        EXPECT_EQ(d.fakes.repository->calls(),
                  (std::vector<std::string>{"addWorktree /work/app/ /work/app-feature-login feature/login"}));
    }
}

// The worktree chosen in the picker (while "/r" is open) checked: one that
// is there opens; one whose folder is gone is said (a locked one with git's
// unlock first), and the repository the user works in stays open and
// registered, a picker opened again meanwhile showing the list read again
// (git marks the worktree prunable); an answer about a choice made in
// another repository changes nothing.
TEST(WorktreeCheckedTest, OnlyAWorktreeThatIsThereOpensAndAMissingOneKeepsTheRepositoryOpen) {
    struct Case {
        const char* name;
        WorkspaceAction::WorktreeChecked checked;
        bool pickerOpen;
        std::string openPath;
        bool pickerAfter;
        std::optional<core::Text> toast;
        Ids jobs;
    };
    const Case cases[] = {
        {"there: it opens", {"/r-topic", "/r", true}, true, "/r-topic", false, std::nullopt, {}},
        {"gone: said, the list read again", {"/r-gone", "/r", false}, true, "/r", true,
         core::Text::worktreeFolderGone(), {"toast", "worktrees"}},
        {"gone, the picker closed meanwhile: said", {"/r-gone", "/r", false}, false, "/r", false,
         core::Text::worktreeFolderGone(), {"toast"}},
        {"gone and locked: unlock, then prune", {"/r-stick", "/r", false, true}, false, "/r", false,
         core::Text::worktreeFolderGoneLocked(), {"toast"}},
        {"chosen in another repository", {"/r-topic", "/elsewhere", true}, true, "/r", true, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.repositories = {core::RepositoryEntry{"/r", "r", std::nullopt, 1, std::nullopt}};
        if (c.pickerOpen) state.overlay = WorktreePickerState(worktrees(2));
        tarv::testing::AppStoreHarness h(std::move(state));
        const Ids jobs = sendWorkspace(h, c.checked);
        ASSERT_TRUE(h.state().workspace);
        EXPECT_EQ(h.state().workspace->path, c.openPath);
        EXPECT_EQ(openPicker(h.state()) != nullptr, c.pickerAfter);
        EXPECT_EQ(h.state().toast ? std::optional(h.state().toast->text) : std::nullopt, c.toast);
        if (c.toast) {
            EXPECT_TRUE(h.state().toast->isError);
        }
        if (c.openPath == "/r") {
            EXPECT_EQ(jobs, c.jobs);
        }
        const auto& entries = h.state().repositories;
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.path == "/r"; }));
    }
}

// The worktree list is read again only for a picker that shows it.
TEST(WorktreeChangedTest, AChangeShowsItsToastAndReloadsBranchesAndAShownList) {
    for (const bool pickerOpen : {true, false}) {
        SCOPED_TRACE(pickerOpen ? "picker open" : "no picker");
        AppState state = withWorkspace();
        if (pickerOpen) state.overlay = WorktreePickerState(worktrees(2));
        tarv::testing::AppStoreHarness h(std::move(state));
        const Ids expected = pickerOpen ? Ids{"toast", "worktrees", "branches"} : Ids{"toast", "branches"};
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::WorktreeChanged{core::Text::toastWorktreeRemoved("/w")}), expected);
        EXPECT_EQ(h.state().toast->text, core::Text::toastWorktreeRemoved("/w"));
        EXPECT_FALSE(h.state().toast->isError);
    }
}

}  // namespace
}  // namespace tarv::features
