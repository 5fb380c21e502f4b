// Enter on the open overlay: the selected row carried out, or the overlay's
// natural action, through the Store.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Support/AppStoreHarness.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/Branches/BranchRows.hpp"
#include "TarvFeatures/Palette/PaletteCommands.hpp"

namespace tarv::features {
namespace {

using core::AppCommand;
using tarv::testing::AppStoreHarness;
using Strings = std::vector<std::string>;

// The action that Enter sends for whatever overlay is open.
const AppAction activate = OverlayAction::ActivateSelection{};

// An open repository on "main" with a second local branch "topic" and a
// remote-only "origin/gone".
AppState workspaceState() {
    AppState state;
    // The workspace is at path "/r" with name "r", the path the repository calls below expect.
    WorkspaceState& w = state.workspace.emplace("/r", "r", std::nullopt);
    w.status.branch.head = "main";
    w.branches = {core::Branch{.name = "main", .isCurrent = true}, core::Branch{.name = "topic"},
                  core::Branch{.name = "origin/gone", .isRemote = true}};
    return state;
}

// The commit is "c-" plus the reference, so the restore call shows that the commit, not the
// reference, is what gets passed.
core::StashEntry stash(std::string reference) {
    core::StashEntry entry;
    entry.commit = "c-" + reference;
    entry.reference = std::move(reference);
    return entry;
}

core::Worktree worktree(std::string path) {
    core::Worktree tree;
    tree.path = std::move(path);
    return tree;
}

core::PullRequest pullRequest(std::int64_t number, std::string branch) {
    core::PullRequest request;
    request.number = number;
    request.headBranch = std::move(branch);
    return request;
}

AppState withOverlay(AppState state, Overlay overlay) {
    state.overlay = std::move(overlay);
    return state;
}

BranchPickerState branchPicker(BranchPickerState::Mode mode, std::int64_t selected) {
    BranchPickerState picker(mode);
    picker.list.selected = selected;
    return picker;
}

// The row of `name` in the branch picker of `state` without a filter.
std::int64_t branchRow(const AppState& state, const std::string& name) {
    // Uses the same unfiltered selectable rows the picker activates against, so the index matches
    // the row Enter acts on. A missing name gives rows.size(), one past the end.
    const auto rows = BranchRows::selectable(state.workspace->branches, "");
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const core::Branch& b) { return b.name == name; });
    return found - rows.begin();
}

// What `expected` does to the same state with the overlay already closed.
struct Outcome {
    // The state after the direct action.
    AppState state;
    // The ids of the jobs that the direct action queued.
    Strings jobIds;
};
// Drops the overlay, then sends the action the overlay would forward. Activating must then equal
// closing the overlay and sending that action yourself.
Outcome directly(AppState state, AppAction action) {
    state.overlay.reset();
    AppStoreHarness h(state);
    h.send(std::move(action));
    return {h.state(), h.lastJobIds()};
}

void expectSameOutcome(AppStoreHarness& h, const Outcome& expected) {
    AppState wanted = expected.state;
    // The clock differs between harnesses, so only now is copied before comparing the whole state.
    wanted.now = h.state().now;
    EXPECT_TRUE(h.state() == wanted);
    EXPECT_EQ(h.lastJobIds(), expected.jobIds);
}

TEST(ActivationTest, NoValidRowDoesNothingAndKeepsTheOverlayOpen) {
    PaletteState unmatched;
    unmatched.query = core::EditableText("zzzz", false);
    // One command with row 1 selected puts the selection past the last item.
    ContextMenuState pastTheEnd({AppCommand::renameBranch}, 3, 4, "topic");
    pastTheEnd.list.selected = 1;
    RepositoryPickerState noRepositories;
    BranchPickerState loading(BranchPickerState::Mode::switchBranch);
    loading.tab = BranchPickerState::Tab::pullRequests;
    // The pull-request tab has no activatable row while loading, failed, signed out, or loaded but
    // empty.
    loading.pullRequests = PullRequestList::loading();
    BranchPickerState failed = loading;
    failed.pullRequests = PullRequestList::failed(core::Text::raw("no"));
    BranchPickerState signedOut = loading;
    signedOut.pullRequests = PullRequestList::signedOut();
    BranchPickerState emptyLoaded = loading;
    emptyLoaded.pullRequests = PullRequestList::loaded({});
    TagPickerState noTags(std::vector<core::Tag>{});
    WorktreePickerState noWorktrees;
    StashPickerState noStashes({});
    StashPickerState negative({stash("stash@{0}")});
    // A selection of -1 is treated as no row, not counted from the end.
    negative.list.selected = -1;

    struct Case {
        const char* name;
        bool withWorkspace;
        Overlay overlay;
    };
    const Case cases[] = {
        {"palette whose query matches nothing", true, unmatched},
        {"context menu past its last item", true, pastTheEnd},
        {"repository picker without repositories", false, noRepositories},
        {"branch picker without a repository", false, branchPicker(BranchPickerState::Mode::switchBranch, 0)},
        {"branch picker past the last branch", true, branchPicker(BranchPickerState::Mode::switchBranch, 3)},
        {"pull requests loading", true, loading},
        {"pull requests failed", true, failed},
        {"pull requests signed out", true, signedOut},
        {"pull requests loaded but none", true, emptyLoaded},
        {"tag picker without tags", true, noTags},
        {"worktree picker without worktrees", true, noWorktrees},
        {"stash picker without stashes", true, noStashes},
        {"stash picker with a negative selection", true, negative},
        {"stash picker without a repository", false, StashPickerState({stash("stash@{0}")})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(withOverlay(c.withWorkspace ? workspaceState() : AppState(), c.overlay));
        AppState expected = h.state();
        h.send(activate);
        // Apart from the clock, the state must be exactly as it was, overlay still open.
        expected.now = h.state().now;
        EXPECT_TRUE(h.state() == expected);
        EXPECT_TRUE(h.lastJobIds().empty());
    }
}

TEST(ActivationTest, TheCurrentBranchOnlyClosesThePickerWhenNotDeleting) {
    // Choosing the current branch to switch to, merge or rebase only closes the picker: the state
    // equals the original without the overlay, and no job is queued.
    for (auto mode :
         {BranchPickerState::Mode::switchBranch, BranchPickerState::Mode::merge, BranchPickerState::Mode::rebase}) {
        SCOPED_TRACE(static_cast<int>(mode));
        AppState state = workspaceState();
        AppStoreHarness h(withOverlay(state, branchPicker(mode, branchRow(state, "main"))));
        h.send(activate);
        AppState expected = state;
        expected.now = h.state().now;
        EXPECT_TRUE(h.state() == expected);
        EXPECT_TRUE(h.lastJobIds().empty());
    }
}

TEST(ActivationTest, TheCurrentBranchChosenForDeletionIsRefusedWithAToast) {
    AppState state = workspaceState();
    // Deleting the current branch closes the picker and shows a toast. The toast's job is the only
    // one queued, and the repository is never called.
    AppStoreHarness h(withOverlay(state, branchPicker(BranchPickerState::Mode::deleteBranch, branchRow(state, "main"))));
    h.send(activate);
    EXPECT_FALSE(h.state().overlay);
    ASSERT_TRUE(h.state().toast);
    EXPECT_EQ(h.state().toast->text, core::Text::toastCannotDeleteCurrentBranch());
    EXPECT_EQ(h.lastJobIds(), Strings{"toast"});
    EXPECT_TRUE(h.fakes.repository->calls().empty());
}

// For another branch, each mode must match sending its workspace action directly with no overlay
// open.
TEST(ActivationTest, AnotherBranchGoesToTheWorkspaceOnceThePickerIsClosed) {
    struct Case {
        BranchPickerState::Mode mode;
        AppAction direct;
    };
    const Case cases[] = {
        {BranchPickerState::Mode::switchBranch, WorkspaceAction::SwitchBranch{"topic"}},
        {BranchPickerState::Mode::merge, WorkspaceAction::Merge{"topic"}},
        {BranchPickerState::Mode::rebase, WorkspaceAction::Rebase{"topic"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        const AppState state = withOverlay(workspaceState(), branchPicker(c.mode, 0));
        AppState picking = state;
        // Only the activated copy needs topic's row, since directly drops the overlay of the state
        // it is given.
        std::get<BranchPickerState>(picking.overlay->value).list.selected = branchRow(state, "topic");
        AppStoreHarness h(picking);
        h.send(activate);
        expectSameOutcome(h, directly(state, c.direct));
    }
}

TEST(ActivationTest, DeleteModeAsksToDeleteTheChosenBranch) {
    AppState state = workspaceState();
    AppStoreHarness h(withOverlay(state, branchPicker(BranchPickerState::Mode::deleteBranch, branchRow(state, "topic"))));
    h.send(activate);
    // Delete mode does not delete yet: it replaces the picker with a confirmation for the chosen
    // branch.
    EXPECT_TRUE(h.state().overlay == Overlay(DeleteBranchState{"topic", false}));
}

// Row 1 picks the second pull request. The expected state and job ids come from calling
// checkoutPullRequest on a copy of the same state with a separate reducer.
TEST(ActivationTest, APullRequestIsCheckedOutFromTheLoadedList) {
    const core::PullRequest first = pullRequest(7, "feature");
    const core::PullRequest second = pullRequest(9, "fix");
    BranchPickerState picker(BranchPickerState::Mode::switchBranch);
    picker.tab = BranchPickerState::Tab::pullRequests;
    picker.pullRequests = PullRequestList::loaded({first, second});
    picker.list.selected = 1;
    const AppState state = withOverlay(workspaceState(), picker);

    AppStoreHarness h(state);
    h.send(activate);

    tarv::testing::FakePorts fakes;
    const AppReducer reducer(fakes.dependencies());
    AppState expected = state;
    const AppEffect effect = reducer.checkoutPullRequest(expected, second);
    expected.now = h.state().now;
    EXPECT_TRUE(h.state() == expected);
    Strings ids;
    // Jobs without an id appear as "-", matching how the harness lists job ids.
    for (const auto& job : effect.jobs) ids.push_back(job.id.value_or("-"));
    EXPECT_EQ(h.lastJobIds(), ids);
}

TEST(ActivationTest, ThePaletteClosesThenRunsTheRowUnderItsQuery) {
    AppState state = workspaceState();
    // Rows of the palette under an empty query, the query a fresh PaletteState has.
    const auto rows = PaletteCommands::results(state, "");
    const auto branchPickerRow = std::find(rows.begin(), rows.end(), AppCommand::openBranchPicker) - rows.begin();
    PaletteState palette;
    palette.list.selected = branchPickerRow;
    AppStoreHarness h(withOverlay(state, palette));
    h.send(activate);
    // The branch picker the command opens is not closed by the palette's
    // closing.
    EXPECT_TRUE(h.state().overlay == Overlay(BranchPickerState(BranchPickerState::Mode::switchBranch)));

    PaletteState quitting;
    // With this query the first row is the quit command, so Enter closes the palette and sets
    // shouldQuit.
    quitting.query = core::EditableText("qit", false);
    AppStoreHarness other(withOverlay(state, quitting));
    other.send(activate);
    EXPECT_FALSE(other.state().overlay);
    EXPECT_TRUE(other.state().shouldQuit);
}

// While a commit waits, the palette still lists what changes the commit
// box; choosing it closes the palette, says why the box takes no change
// and leaves the box as it was.
TEST(ActivationTest, ThePalettesBoxCommandsAreTurnedDownWhileACommitWaits) {
    // Each command that changes the commit box is tried while a commit is in progress. cancelAmend
    // is tried while amending.
    const struct {
        AppCommand command;
        bool amending;
    } cases[] = {{AppCommand::addCoAuthor, false},
                 {AppCommand::amendCommit, false},
                 {AppCommand::clearCoAuthors, false},
                 {AppCommand::cancelAmend, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(core::identifier(c.command));
        AppState state = workspaceState();
        WorkspaceState& w = *state.workspace;
        w.status.branch.objectID = "111";
        w.summary.setText("Fix it");
        w.coAuthors = {core::CoAuthor{"Ann", "ann@example.com"}};
        w.isCommitting = true;
        w.isAmending = c.amending;
        w.committingAmend = c.amending;
        const auto rows = PaletteCommands::results(state, "");
        const auto row = std::find(rows.begin(), rows.end(), c.command);
        ASSERT_NE(row, rows.end());
        PaletteState palette;
        palette.list.selected = row - rows.begin();
        AppStoreHarness h(withOverlay(state, palette));
        h.send(activate);
        EXPECT_FALSE(h.state().overlay);
        ASSERT_TRUE(h.state().toast);
        EXPECT_EQ(h.state().toast->text, core::Text::messageKeptWhileCommitting());
        // The whole workspace equals the copy taken before, so the summary, co-authors and amend
        // flags are untouched.
        EXPECT_TRUE(*h.state().workspace == w);
        EXPECT_EQ(h.lastJobIds(), Strings{"toast"});
    }
}

TEST(ActivationTest, AContextMenuHandsItsTargetToTheCommand) {
    struct Case {
        const char* name;
        std::optional<std::string> target;
        AppCommand command;
        Overlay overlay;
    };
    const Case cases[] = {
        {"rename the row's branch", "topic", AppCommand::renameBranch, NewBranchState(std::nullopt, "topic")},
        // No target replaces the one left over, so the current branch is
        // renamed.
        {"rename without a row", std::nullopt, AppCommand::renameBranch, NewBranchState(std::nullopt, "main")},
        {"delete the row's branch", "topic", AppCommand::deleteBranch, DeleteBranchState{"topic", false}},
        {"delete without a row", std::nullopt, AppCommand::deleteBranch,
         BranchPickerState(BranchPickerState::Mode::deleteBranch)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = workspaceState();
        state.workspace->branchTarget = "leftover";
        // The menu lists help, then the command under test, and row 1 selects that command.
        ContextMenuState menu({AppCommand::help, c.command}, 1, 2, c.target);
        menu.list.selected = 1;
        AppStoreHarness h(withOverlay(state, menu));
        h.send(activate);
        // The rename prompt is prefilled with the row's branch, or with the current branch "main"
        // when the menu has none; the "leftover" target is never used.
        EXPECT_TRUE(h.state().overlay == c.overlay);
        // The branch target is cleared once the command has used it.
        EXPECT_FALSE(h.state().workspace->branchTarget);
    }
}

// A menu's row names the branch for the command chosen in it, and for no
// later one: a rename or delete from the keyboard afterwards acts on the
// current branch, as it would had the menu never been opened.
TEST(ActivationTest, AContextMenuTargetDoesNotOutliveItsCommand) {
    struct Case {
        const char* name;
        AppCommand later;
        Overlay overlay;
    };
    const Case cases[] = {
        {"a later rename", AppCommand::renameBranch, NewBranchState(std::nullopt, "main")},
        {"a later delete", AppCommand::deleteBranch, BranchPickerState(BranchPickerState::Mode::deleteBranch)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Row 0 is selected by default, so Enter runs the merge command, which opens the branch
        // picker.
        ContextMenuState menu({AppCommand::mergeBranch, AppCommand::renameBranch}, 1, 2, "topic");
        AppStoreHarness h(withOverlay(workspaceState(), menu));
        h.send(activate);
        ASSERT_EQ(h.state().overlay->kind(), Overlay::Kind::branches);
        EXPECT_FALSE(h.state().workspace->branchTarget);
        h.send(OverlayAction::Dismiss{});
        // After dismissing, the same command from the keyboard acts as if no menu had been opened.
        h.send(AppAction::Command{c.later});
        EXPECT_TRUE(h.state().overlay == c.overlay);
    }
}

TEST(ActivationTest, ARepositoryRowIsCheckedWhileThePickerStaysOpen) {
    // Enter on a repository row queues an existence check (an unnamed job) and keeps the picker
    // open until it answers.
    AppState state;
    core::RepositoryEntry entry;
    entry.path = "/a";
    entry.name = "a";
    state.repositories = {entry};
    AppStoreHarness h(withOverlay(state, RepositoryPickerState()));
    h.send(activate);
    EXPECT_EQ(h.lastJobIds(), Strings{"-"});
    ASSERT_TRUE(h.state().overlay);
    EXPECT_EQ(h.state().overlay->kind(), Overlay::Kind::repositories);
    h.runJob("-");
    EXPECT_EQ(h.fakes.repository->calls("repositoryExists"), Strings{"repositoryExists /a"});
}

// Enter in the worktree picker closes it first (its list read stopped with
// it); the worktree open is left as it is; another one's folder is checked,
// and only one that is there opens: one whose folder is gone is said over
// the repository open (and registered), a locked one naming git's unlock.
TEST(ActivationTest, AWorktreeRowClosesThePickerAndOpensThatFolderUnlessItIsOpenOrGone) {
    // The worktree at "/r" is the one open, "/r-topic" exists, and "/r-gone" and "/r-stick" are
    // reported missing, the latter also locked.
    core::Worktree lockedGone = worktree("/r-stick");
    lockedGone.isMissing = true;
    lockedGone.isLocked = true;
    const std::vector<core::Worktree> worktrees = {worktree("/r"), worktree("/r-topic"), worktree("/r-gone"),
                                                   lockedGone};
    struct Case {
        const char* name;
        std::int64_t selected;
        std::string openAfter;
        std::optional<core::Text> toast;
    };
    const Case cases[] = {
        {"the open one", 0, "/r", std::nullopt},
        {"one that is there", 1, "/r-topic", std::nullopt},
        {"one whose folder is gone", 2, "/r", core::Text::worktreeFolderGone()},
        {"a locked one whose folder is gone", 3, "/r", core::Text::worktreeFolderGoneLocked()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorktreePickerState picker(worktrees);
        picker.list.selected = c.selected;
        AppState state = withOverlay(workspaceState(), picker);
        state.repositories = {core::RepositoryEntry{"/r", "r", std::nullopt, 1, std::nullopt}};
        AppStoreHarness h(std::move(state));
        h.fakes.repository->answers.missingRepositories = {"/r-gone", "/r-stick"};
        h.send(activate);
        EXPECT_FALSE(h.state().overlay);
        // Closing the picker cancels both of its worktree-list jobs.
        EXPECT_EQ(h.lastCancelledIDs(), (Strings{"worktrees", "worktreesFollow"}));
        // Choosing the worktree already open queues nothing.
        if (c.selected == 0) {
            EXPECT_TRUE(h.lastJobIds().empty());
        } else {
            // The check runs with the repository as it was.
            EXPECT_EQ(h.lastJobIds(), Strings{"-"});
            EXPECT_EQ(h.state().workspace->path, "/r");
            ASSERT_TRUE(h.runJob("-"));
            h.drain();
            EXPECT_EQ(h.fakes.repository->calls("repositoryExists"), Strings{"repositoryExists " + worktrees[c.selected].path});
        }
        ASSERT_TRUE(h.state().workspace);
        // Only a worktree whose folder exists replaces the open repository. A missing one leaves
        // "/r" open and shows a toast, which names git's unlock when the worktree is locked.
        EXPECT_EQ(h.state().workspace->path, c.openAfter);
        EXPECT_FALSE(h.state().overlay);
        EXPECT_EQ(h.state().toast ? std::optional(h.state().toast->text) : std::nullopt, c.toast);
        // The registered list still starts with "/r" in every case.
        EXPECT_EQ(h.state().repositories.front().path, "/r");
    }
}

// Enter closes the picker and queues a "stash" job that restores the selected entry by its commit.
// The job reports StashOperationDone on success and StashOperationFailed otherwise, never both.
TEST(ActivationTest, AStashRowIsRestoredAndThePickerCloses) {
    StashPickerState picker({stash("stash@{0}"), stash("stash@{1}")});
    picker.list.selected = 1;
    for (bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failing" : "succeeding");
        AppStoreHarness h(withOverlay(workspaceState(), picker));
        if (fails) h.fakes.repository->fail("restoreStash", core::GitError::invalidArgument("conflict"));
        h.send(activate);
        EXPECT_EQ(h.lastJobIds(), Strings{"stash"});
        EXPECT_FALSE(h.state().overlay);
        ASSERT_TRUE(h.runJob("stash"));
        EXPECT_EQ(h.fakes.repository->calls("restoreStash"), Strings{"restoreStash /r c-stash@{1}"});
        h.drain();
        const auto actions = h.reducedActions();
        const bool reportedDone =
            std::any_of(actions.begin(), actions.end(), [](const AppAction& a) {
                const auto* w = std::get_if<WorkspaceAction>(&a.value);
                return w && std::holds_alternative<WorkspaceAction::StashOperationDone>(w->value);
            });
        const bool reportedFailure =
            std::any_of(actions.begin(), actions.end(), [](const AppAction& a) {
                const auto* w = std::get_if<WorkspaceAction>(&a.value);
                return w && std::holds_alternative<WorkspaceAction::StashOperationFailed>(w->value);
            });
        EXPECT_EQ(reportedDone, !fails);
        EXPECT_EQ(reportedFailure, fails);
    }
}

// A confirmation prompt is answered "yes" whatever was typed. Password and user-name prompts send
// the text exactly as typed, blanks and empty text included. The answer goes to the credentials
// port under prompt id 4 through one unnamed job.
TEST(ActivationTest, CredentialPromptsAreAnsweredByTheirKind) {
    struct Case {
        const char* name;
        core::CredentialPrompt::Kind kind;
        const char* typed;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"a host-key question is confirmed", core::CredentialPrompt::Kind::confirmation, "", "yes"},
        {"a password is the typed text, blanks kept", core::CredentialPrompt::Kind::password, " s3cret ",
         " s3cret "},
        {"an empty user name is still an answer", core::CredentialPrompt::Kind::username, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CredentialPromptState prompt(core::CredentialPrompt{4, c.kind, "Question", std::nullopt});
        prompt.input = core::EditableText(c.typed, false);
        AppStoreHarness h(withOverlay(workspaceState(), prompt));
        h.send(activate);
        EXPECT_FALSE(h.state().overlay);
        EXPECT_EQ(h.lastJobIds(), Strings{"-"});
        h.runJob("-");
        EXPECT_EQ(h.fakes.credentials->responses(), (std::vector<std::pair<std::int64_t, std::optional<std::string>>>{
                                                        {4, c.answer}}));
    }
}

TEST(ActivationTest, ConfirmationsAreConfirmedAndPromptsSubmitted) {
    // Help and message overlays have nothing to carry out, so Enter only closes them.
    AppStoreHarness help(withOverlay(workspaceState(), Overlay::Help{}));
    help.send(activate);
    EXPECT_FALSE(help.state().overlay);

    AppStoreHarness message(withOverlay(workspaceState(), Overlay::message(core::Text::raw("t"), core::Text::raw("b"))));
    message.send(activate);
    EXPECT_FALSE(message.state().overlay);

    AppStoreHarness deletion(withOverlay(workspaceState(), DeleteBranchState{"topic", true}));
    deletion.send(activate);
    // A delete confirmation must match sending DeleteBranch with the same branch and flag
    // directly.
    expectSameOutcome(deletion, directly(workspaceState(), WorkspaceAction::DeleteBranch{"topic", true}));

    CoAuthorPromptState coAuthor;
    // The text is split at the angle brackets into name and e-mail, and the pair is added to the
    // workspace's co-authors.
    coAuthor.input = core::EditableText("Ann <ann@example.com>", false);
    AppStoreHarness prompt(withOverlay(workspaceState(), coAuthor));
    prompt.send(activate);
    EXPECT_FALSE(prompt.state().overlay);
    EXPECT_EQ(prompt.state().workspace->coAuthors, (std::vector<core::CoAuthor>{{"Ann", "ann@example.com"}}));
}

}  // namespace
}  // namespace tarv::features
