// Commands: what each does to the state, and the jobs it starts.
#include <gtest/gtest.h>

#include "Support/AppStoreHarness.hpp"
#include "Support/ModelFixtures.hpp"
#include "TarvCore/Errors/PlatformError.hpp"
#include "TarvFeatures/App/AppReducer.hpp"

namespace tarv::features {
namespace {

using core::AppCommand;
using tarv::testing::AppStoreHarness;
using tarv::testing::commitWithID;
using Strings = std::vector<std::string>;

// Builds a change with only path and kind set; the kind defaults to modified.
core::FileChange file(std::string path, core::ChangeKind kind = core::ChangeKind::modified) {
    core::FileChange change;
    change.path = std::move(path);
    change.kind = kind;
    return change;
}

// A workspace on branch "main" (upstream "origin/main") with two changed
// files, "a.txt" selected, and two commits with the second one selected.
AppState workspaceState() {
    AppState state;
    // Workspace at /r named r with an SSH-style remote for o/r; the web commands turn it into the
    // o/r repository page on GitHub.
    WorkspaceState& w = state.workspace.emplace("/r", "r", std::optional<std::string>("git@github.com:o/r.git"));
    w.status.branch.head = "main";
    w.status.branch.upstream = "origin/main";
    // c.txt is conflicted, so the ignore and resolve commands have one file of each kind to work
    // on.
    w.status.files = {file("a.txt"), file("c.txt", core::ChangeKind::conflicted)};
    w.isStatusLoaded = true;
    w.changes.selectedPath = "a.txt";
    w.history.commits = {commitWithID("111"), commitWithID("222")};
    // Index 1 makes commit 222 the selected one that the SHA, tag, branch and commit-page commands
    // use.
    w.history.list.selected = 1;
    // The file selected in the History tab; copying a path there gives /r/h.txt.
    w.history.selectedFilePath = "h.txt";
    // origin/gone is remote only, used to show that deleting a remote-only name does nothing.
    w.branches = {core::Branch{.name = "main", .isCurrent = true}, core::Branch{.name = "topic"},
                  core::Branch{.name = "origin/gone", .isRemote = true}};
    return state;
}

// Commands reach the store wrapped in a command action, as the palette sends them.
void send(AppStoreHarness& h, AppCommand command) { h.send(AppAction::Command{command}); }

TEST(CommandTest, ThePaletteClosesBeforeAnyCommand) {
    AppState state = workspaceState();
    PaletteState typed;
    typed.query = core::EditableText("zz", false);
    typed.list.selected = 3;
    state.overlay = typed;
    AppStoreHarness h(state);
    // Asking for the palette while it is open gives a fresh one: the query zz and the selection 3
    // are both dropped.
    send(h, AppCommand::commandPalette);
    EXPECT_TRUE(h.state().overlay == Overlay(PaletteState()));

    // Any other command first closes the palette and then runs; here the split diff is turned on.
    h.send(AppAction::Command{AppCommand::toggleSplitDiff});
    EXPECT_FALSE(h.state().overlay);
    EXPECT_TRUE(h.state().workspace->splitDiff);

    state.overlay = Overlay::Help{};
    AppStoreHarness other(state);
    send(other, AppCommand::refresh);
    // Help is a different overlay, so a command leaves it open.
    EXPECT_TRUE(other.state().overlay == Overlay(Overlay::Help{}));  // only the palette closes
}

TEST(CommandTest, WithoutARepositoryTheRepositoryCommandsOnlyCloseThePalette) {
    // Each of these needs an open repository; with none, each only closes the palette and starts
    // nothing.
    const AppCommand commands[] = {AppCommand::showHistory,  AppCommand::commit,   AppCommand::refresh,
                                   AppCommand::copyPath,     AppCommand::copySHA,  AppCommand::toggleSplitDiff,
                                   AppCommand::showTags,     AppCommand::undo,     AppCommand::discardAll,
                                   AppCommand::deleteBranch, AppCommand::openOnWeb};
    for (AppCommand command : commands) {
        SCOPED_TRACE(std::string(core::identifier(command)));
        AppState state;
        state.overlay = PaletteState();
        AppStoreHarness h(state);
        AppState expected = state;
        expected.overlay.reset();
        send(h, command);
        // now is taken from the result so the equality compares every other field.
        expected.now = h.state().now;
        EXPECT_TRUE(h.state() == expected);
        EXPECT_TRUE(h.lastJobIds().empty());
    }
}

TEST(CommandTest, CommandsThatOpenAnOverlay) {
    struct Case {
        AppCommand command;
        bool needsRepository;
        std::optional<Overlay> overlay;
        Strings jobIds;
    };
    AppState base = workspaceState();
    // The stash list of the workspace has not been read yet.
    StashPickerState unreadStashes({});
    unreadStashes.isLoading = true;
    const Case cases[] = {
        {AppCommand::openRepositoryPicker, false, Overlay(RepositoryPickerState()), {"registryRead", "registryFollow"}},
        {AppCommand::addRepository, false, Overlay(PathPromptState(false)), {}},
        {AppCommand::createRepository, false, Overlay(PathPromptState(true)), {}},
        {AppCommand::help, false, Overlay(Overlay::Help{}), {}},
        {AppCommand::openBranchPicker, true, Overlay(BranchPickerState(BranchPickerState::Mode::switchBranch)),
         {"branches"}},
        {AppCommand::mergeBranch, true, Overlay(BranchPickerState(BranchPickerState::Mode::merge)), {"branches"}},
        {AppCommand::rebaseBranch, true, Overlay(BranchPickerState(BranchPickerState::Mode::rebase)), {"branches"}},
        {AppCommand::deleteBranch, true, Overlay(BranchPickerState(BranchPickerState::Mode::deleteBranch)),
         {"branches"}},
        {AppCommand::newBranch, true, Overlay(NewBranchState()), {}},
        {AppCommand::renameBranch, true, Overlay(NewBranchState(std::nullopt, "main")), {}},
        {AppCommand::addCoAuthor, true, Overlay(CoAuthorPromptState()), {}},
        {AppCommand::newWorktree, true, Overlay(NewWorktreeState(core::EditableText("", false), "/r")), {}},
        {AppCommand::showStashes, true, Overlay(unreadStashes), {"stashes"}},
        {AppCommand::discardSelected, true, Overlay(Overlay::ConfirmDiscard{{file("a.txt")}}), {}},
        {AppCommand::discardAll, true, Overlay(Overlay::ConfirmDiscard{base.workspace->status.files}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(core::identifier(c.command)));
        AppStoreHarness h(base);
        send(h, c.command);
        EXPECT_TRUE(h.state().overlay == c.overlay);
        EXPECT_EQ(h.lastJobIds(), c.jobIds);
        // The same command on a store with no workspace opens no overlay.
        if (c.needsRepository) {
            AppStoreHarness empty;
            send(empty, c.command);
            EXPECT_FALSE(empty.state().overlay);
        }
    }
}

// A submodule's changes are inside it: a discard of submodules alone is
// refused before any confirmation (which would promise a copy and an undo),
// in the words the discard itself refuses with. Beside other files the
// confirmation opens, and the discard then leaves the submodules out.
TEST(CommandTest, ADiscardOfSubmodulesAloneIsRefusedBeforeItIsConfirmed) {
    core::FileChange dirty = file("sub");
    // A submodule with changes inside it.
    dirty.isSubmodule = true;
    core::FileChange moved = file("sub2");
    moved.isSubmodule = true;
    // A submodule whose recorded commit changed.
    moved.submoduleCommitChanged = true;
    // The refusal uses the error title with the same words the discard itself refuses with.
    const Overlay refused = Overlay::message(core::Text::errorTitle(), core::Text::discardSubmodule());
    struct Case {
        const char* name;
        std::vector<core::FileChange> files;
        std::string selected;
        AppCommand command;
        Overlay overlay;
    };
    const Case cases[] = {
        {"the selected dirty submodule", {file("a.txt"), dirty}, "sub", AppCommand::discardSelected, refused},
        {"the selected submodule on another commit", {moved}, "sub2", AppCommand::discardSelected, refused},
        {"all of submodules alone", {dirty, moved}, "sub", AppCommand::discardAll, refused},
        {"the selected file beside a submodule", {file("a.txt"), dirty}, "a.txt", AppCommand::discardSelected,
         Overlay(Overlay::ConfirmDiscard{{file("a.txt")}})},
        {"all of a file and a submodule", {file("a.txt"), dirty}, "a.txt", AppCommand::discardAll,
         Overlay(Overlay::ConfirmDiscard{{file("a.txt"), dirty}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = workspaceState();
        state.workspace->status.files = c.files;
        state.workspace->changes.selectedPath = c.selected;
        AppStoreHarness h(state);
        send(h, c.command);
        EXPECT_TRUE(h.state().overlay == c.overlay);
        // Neither a refusal nor a confirmation starts a job; the discard only runs after Confirm.
        EXPECT_TRUE(h.lastJobIds().empty());
    }
}

// A tracked file deleted and a folder made in its place: its discard takes
// the folder whole, so the confirmation names the rows the list shows inside
// it, and the discard is given exactly those. A row that appears inside
// before the confirmation is confirmed is named first: the confirmation asks
// again, and only then does the discard run.
TEST(CommandTest, TheConfirmationNamesTheRowsInsideAFolderTheDiscardRemoves) {
    // src/m.py was a tracked file and is now a folder holding the untracked a.
    const core::FileChange deleted = file("src/m.py", core::ChangeKind::deleted);
    const core::FileChange a = file("src/m.py/a", core::ChangeKind::untracked);
    const core::FileChange b = file("src/m.py/b", core::ChangeKind::untracked);
    AppState state = workspaceState();
    state.workspace->status.files = {file("a.txt"), deleted, a};
    state.workspace->changes.selectedPath = "src/m.py";
    AppStoreHarness h(state);
    send(h, AppCommand::discardSelected);
    // a.txt lies outside the folder, so only the deleted path and a are named.
    EXPECT_TRUE(h.state().overlay == Overlay(Overlay::ConfirmDiscard{{deleted, a}}));

    WorkspaceState grown = *h.state().workspace;
    grown.status.files.push_back(b);
    // A status reload adds b inside the folder while the confirmation is still open.
    h.send(AppAction(WorkspaceAction::StatusLoaded{grown.status}));
    // This Confirm meets a row the confirmation did not name, so it asks again with b added and
    // runs nothing.
    h.send(AppAction(OverlayAction::Confirm{}));
    EXPECT_TRUE(h.state().overlay == Overlay(Overlay::ConfirmDiscard{{deleted, a, b}}));
    EXPECT_TRUE(h.lastJobIds().empty());

    // The second Confirm names nothing new, so it closes the overlay and queues the discard.
    h.send(AppAction(OverlayAction::Confirm{}));
    EXPECT_FALSE(h.state().overlay);
    ASSERT_TRUE(h.runJob("discard"));
    // The discard gets exactly the three confirmed paths, joined by commas in the fake's call log.
    EXPECT_EQ(h.fakes.repository->calls("discard"), Strings{"discard /r src/m.py,src/m.py/a,src/m.py/b"});
}

TEST(CommandTest, CommitCommitsContinuesOrFocusesTheSummary) {
    struct Case {
        const char* name;
        const char* summary;
        std::optional<core::RepositoryOperation> operation;
        WorkspaceFocus focus;
        WorkspaceTab tab;
        bool commits;
        // a.txt in conflict: refused with the commit button's words, no git.
        bool conflicted = false;
    };
    // Every case starts in the History tab with the history list and the filter focused: a blank
    // or whitespace summary outside a rebase or revert moves focus to the summary on the Changes
    // tab; a commit or a continue leaves tab and focus as they were.
    const Case cases[] = {
        {"blank summary", "   ", std::nullopt, WorkspaceFocus::summary, WorkspaceTab::changes, false},
        {"summary", "Fix", std::nullopt, WorkspaceFocus::historyList, WorkspaceTab::history, true},
        {"merge commits", "Merge", core::RepositoryOperation::merge, WorkspaceFocus::historyList,
         WorkspaceTab::history, true},
        {"merge with a blank summary", "", core::RepositoryOperation::merge, WorkspaceFocus::summary,
         WorkspaceTab::changes, false},
        {"rebase continues", "", core::RepositoryOperation::rebase, WorkspaceFocus::historyList,
         WorkspaceTab::history, false},
        {"revert continues", "Fix", core::RepositoryOperation::revert, WorkspaceFocus::historyList,
         WorkspaceTab::history, false},
        {"a rebase's conflict left", "", core::RepositoryOperation::rebase, WorkspaceFocus::historyList,
         WorkspaceTab::history, false, true},
        {"a merge's conflict left", "Merge", core::RepositoryOperation::merge, WorkspaceFocus::historyList,
         WorkspaceTab::history, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = workspaceState();
        WorkspaceState& w = *state.workspace;
        // Only a.txt changes, conflicted or modified, so the conflict check depends on this one
        // file.
        w.status.files = {file("a.txt", c.conflicted ? core::ChangeKind::conflicted : core::ChangeKind::modified)};
        w.changes.isFilterFocused = true;
        w.summary = core::EditableText(c.summary, false);
        // A merge still commits with its summary, while a rebase or revert in progress continues
        // without a commit job.
        w.status.operation = c.operation;
        w.tab = WorkspaceTab::history;
        w.focus = WorkspaceFocus::historyList;
        AppStoreHarness h(state);
        send(h, AppCommand::commit);
        EXPECT_EQ(h.state().workspace->focus, c.focus);
        EXPECT_EQ(h.state().workspace->tab, c.tab);
        // The filter loses its focus exactly when the summary takes it.
        EXPECT_EQ(h.state().workspace->changes.isFilterFocused, c.focus != WorkspaceFocus::summary);
        const Strings ids = h.lastJobIds();
        // Counting keeps the check to the commit job alone, whatever else the command starts.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), "commit"), c.commits ? 1 : 0);
        if (c.conflicted) {
            // A conflict left behind starts only the toast job, with no git work at all.
            EXPECT_EQ(ids, Strings{"toast"});
            ASSERT_TRUE(h.state().toast.has_value());
            EXPECT_EQ(h.state().toast->text, core::Text::resolveConflictsFirst());
        }
    }
}

TEST(CommandTest, SelectionCommandsNeedTheirTabAndSelection) {
    struct Case {
        const char* name;
        AppCommand command;
        WorkspaceTab tab;
        std::optional<std::string> selectedPath;
        bool commitSelected;
        Strings jobIds;
    };
    // Squash needs the History tab; tag needs a selected commit; ignore needs a non-conflicted
    // file on the Changes tab; resolve needs a conflicted one; discard needs a selection.
    const Case cases[] = {
        {"squash in the Changes tab", AppCommand::squashCommit, WorkspaceTab::changes, "a.txt", true, {}},
        {"tag without a commit", AppCommand::createTagOnCommit, WorkspaceTab::history, "a.txt", false, {}},
        {"ignore a conflicted file", AppCommand::ignoreFile, WorkspaceTab::changes, "c.txt", true, {}},
        {"ignore a changed file", AppCommand::ignoreFile, WorkspaceTab::changes, "a.txt", true, {"ignore"}},
        {"ignore from the History tab", AppCommand::ignoreFile, WorkspaceTab::history, "a.txt", true, {}},
        {"resolve a file without conflict", AppCommand::resolveMine, WorkspaceTab::changes, "a.txt", true, {}},
        {"resolve a conflicted file", AppCommand::resolveTheirs, WorkspaceTab::changes, "c.txt", true, {"conflict"}},
        {"discard without a selection", AppCommand::discardSelected, WorkspaceTab::changes, std::nullopt, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = workspaceState();
        state.workspace->tab = c.tab;
        state.workspace->changes.selectedPath = c.selectedPath;
        // Clearing the history selection leaves the tag command with no commit.
        if (!c.commitSelected) state.workspace->history.list.selected.reset();
        AppStoreHarness h(state);
        send(h, c.command);
        EXPECT_EQ(h.lastJobIds(), c.jobIds);
        // A refused command opens no overlay either.
        if (c.jobIds.empty()) { EXPECT_FALSE(h.state().overlay); }
    }

    AppState state = workspaceState();
    state.workspace->tab = WorkspaceTab::history;
    AppStoreHarness h(state);
    send(h, AppCommand::createTagOnCommit);
    // With commit 222 selected, the tag form opens on it with an empty name.
    EXPECT_TRUE(h.state().overlay == Overlay(NewTagState(core::EditableText("", false), "222")));
    send(h, AppCommand::branchFromCommit);
    // The branch-from-commit form replaces the tag form and starts from 222.
    EXPECT_TRUE(h.state().overlay == Overlay(NewBranchState("222", std::nullopt)));
}

TEST(CommandTest, PlatformJobsGetTheFullPathTheCommitOrTheWebPage) {
    struct Case {
        const char* name;
        AppCommand command;
        WorkspaceTab tab;
        Strings calls;
        bool copiedToast;
    };
    // Paths are joined to the workspace root /r, commit 222 gives the commit page, and the pull
    // request compares the head branch main.
    const Case cases[] = {
        {"copy path", AppCommand::copyPath, WorkspaceTab::changes, {"copyToClipboard /r/a.txt"}, true},
        {"copy path of a commit file", AppCommand::copyPath, WorkspaceTab::history, {"copyToClipboard /r/h.txt"}, true},
        {"copy SHA from Changes", AppCommand::copySHA, WorkspaceTab::changes, {"copyToClipboard 222"}, true},
        {"editor", AppCommand::openInEditor, WorkspaceTab::changes, {"openInEditor /r/a.txt"}, false},
        {"reveal", AppCommand::revealInFinder, WorkspaceTab::changes, {"reveal /r/a.txt"}, false},
        {"web page", AppCommand::openOnWeb, WorkspaceTab::changes, {"openURL https://github.com/o/r"}, false},
        {"commit page", AppCommand::openOnWeb, WorkspaceTab::history,
         {"openURL https://github.com/o/r/commit/222"}, false},
        {"pull request", AppCommand::createPullRequest, WorkspaceTab::changes,
         {"openURL https://github.com/o/r/compare/main?expand=1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = workspaceState();
        state.workspace->tab = c.tab;
        AppStoreHarness h(state);
        send(h, c.command);
        // Only the two copies raise a toast, and they raise it before the platform job runs.
        EXPECT_EQ(h.state().toast.has_value(), c.copiedToast);
        // Runs the queued platform jobs so the fake records its calls.
        h.settle();
        EXPECT_EQ(h.fakes.platform->calls(), c.calls);
        // None of these commands changes the workspace.
        EXPECT_TRUE(h.state().workspace == state.workspace);
    }
}

TEST(CommandTest, CommandsThatDoNothingWhenTheyCannotApply) {
    struct Case {
        const char* name;
        AppCommand command;
        // Puts the state into a shape where the command cannot apply.
        void (*given)(AppState&);
    };
    const Case cases[] = {
        {"web page without a remote", AppCommand::openOnWeb, [](AppState& s) { s.workspace->remoteURL.reset(); }},
        {"web page of a local folder", AppCommand::openOnWeb, [](AppState& s) { s.workspace->remoteURL = "/srv/r.git"; }},
        {"pull request when detached", AppCommand::createPullRequest,
         [](AppState& s) { s.workspace->status.branch.head.reset(); }},
        {"editor without a path", AppCommand::openInEditor, [](AppState& s) { s.workspace->changes.selectedPath.reset(); }},
        {"terminal editor already asked for", AppCommand::openInVim,
         [](AppState& s) { s.externalRequest = core::ExternalRequest::terminalEditor("/r/x"); }},
        {"sign out while signed out", AppCommand::signOutGitHub, [](AppState&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = workspaceState();
        c.given(state);
        AppStoreHarness h(state);
        send(h, c.command);
        state.now = h.state().now;
        // Apart from now, the state is unchanged, and no job starts.
        EXPECT_TRUE(h.state() == state);
        EXPECT_TRUE(h.lastJobIds().empty());
    }
}

TEST(CommandTest, PullRequestOfAnUnpublishedBranchAsksToPublishIt) {
    AppState state = workspaceState();
    // Without an upstream there is nothing to compare on the web, so the pull request is refused.
    state.workspace->status.branch.upstream.reset();
    AppStoreHarness h(state);
    send(h, AppCommand::createPullRequest);
    ASSERT_TRUE(h.state().toast);
    EXPECT_EQ(h.state().toast->text, core::Text::toastPublishBranchFirst());
    // The only job is the toast; no page is opened.
    EXPECT_EQ(h.lastJobIds(), Strings{"toast"});
}

TEST(CommandTest, TerminalEditorIsAskedOfTheShell) {
    AppStoreHarness h(workspaceState());
    send(h, AppCommand::openInVim);
    // The request carries the full path /r/a.txt for the shell to act on; the store starts no job
    // for it.
    EXPECT_TRUE(h.state().externalRequest == core::ExternalRequest::terminalEditor("/r/a.txt"));
    EXPECT_TRUE(h.lastJobIds().empty());
}

// A copy, an editor or the file manager that could not work says why, in
// place of the "copied" toast or of nothing at all.
TEST(CommandTest, ACopyOrAnEditorThatFailsShowsWhy) {
    struct Case {
        const char* name;
        AppCommand command;
        WorkspaceTab tab;
        const char* operation;
        core::PlatformError error;
        core::Text expected;
    };
    const Case cases[] = {
        {"copy path without a tool", AppCommand::copyPath, WorkspaceTab::changes, "copyToClipboard",
         core::PlatformError::noClipboardTool(), core::Text::clipboardToolMissing()},
        {"copy SHA with a failing tool", AppCommand::copySHA, WorkspaceTab::history, "copyToClipboard",
         core::PlatformError::toolFailed("xclip", "Error: Can't open display: (null)"),
         core::Text::raw("xclip: Error: Can't open display: (null)")},
        {"editor without a desktop", AppCommand::openInEditor, WorkspaceTab::changes, "openInEditor",
         core::PlatformError::noDesktop(), core::Text::openInEditorNoDesktop()},
        {"editor without xdg-open", AppCommand::openInEditor, WorkspaceTab::changes, "openInEditor",
         core::PlatformError::noOpener(), core::Text::openInEditorNoOpener()},
        {"file manager without a desktop", AppCommand::revealInFinder, WorkspaceTab::changes, "reveal",
         core::PlatformError::noDesktop(), core::Text::revealNoDesktop()},
        {"file manager without xdg-open", AppCommand::revealInFinder, WorkspaceTab::history, "reveal",
         core::PlatformError::noOpener(), core::Text::revealNoOpener()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = workspaceState();
        state.workspace->tab = c.tab;
        AppStoreHarness h(state);
        // The fake platform fails the named operation with the given error.
        h.fakes.platform->fail(c.operation, c.error);
        send(h, c.command);
        // The platform job is queued under the id -; drain then handles what follows from its
        // failure.
        h.runJob("-");
        h.drain();
        ASSERT_TRUE(h.state().toast);
        // toolFailed shows the tool name, a colon and the tool's own message.
        EXPECT_EQ(h.state().toast->text, c.expected);
        EXPECT_TRUE(h.state().toast->isError);
    }
}

// With an editor chosen and no desktop, `o` runs the editor on this terminal
// as `v` does, and a failure to start it names the editor, not vim.
TEST(CommandTest, AChosenEditorWithoutADesktopRunsOnTheTerminal) {
    AppStoreHarness h(workspaceState());
    // The platform reports a chosen terminal editor together with its arguments.
    h.fakes.platform->answers.terminalEditor = {"nano", "-w"};
    send(h, AppCommand::openInEditor);
    // The file path is appended after the editor's own arguments.
    EXPECT_TRUE(h.state().externalRequest == core::ExternalRequest::command({"nano", "-w", "/r/a.txt"}));
    EXPECT_TRUE(h.lastJobIds().empty());
    h.settle();
    // The fake platform records no call; the command is left to the shell.
    EXPECT_TRUE(h.fakes.platform->calls().empty());

    // Finishing the external run clears the request, and with this report the toast is
    // openInEditorUnavailable.
    h.send(AppAction::ExternalFinished{true});
    EXPECT_FALSE(h.state().externalRequest);
    ASSERT_TRUE(h.state().toast);
    EXPECT_EQ(h.state().toast->text, core::Text::openInEditorUnavailable());
}

TEST(CommandTest, SignOutForgetsTheSession) {
    AppState state = workspaceState();
    state.session = core::GitHubSession{"me", std::nullopt, "token"};
    // A rejected token is forgotten together with the session.
    state.gitTokenRejected = true;
    AppStoreHarness h(state);
    send(h, AppCommand::signOutGitHub);
    EXPECT_FALSE(h.state().session);
    EXPECT_FALSE(h.state().gitTokenRejected);
    // Sign-out raises a toast and queues an accounts job under -.
    EXPECT_EQ(h.lastJobIds(), (Strings{"toast", "-"}));
    h.runJob("-");
    // Running that job makes exactly one remove call on the accounts fake.
    EXPECT_EQ(h.fakes.accounts->calls(), Strings{"remove"});
}

TEST(CommandTest, BranchCommandsUseTheBranchTarget) {
    struct Case {
        const char* name;
        AppCommand command;
        std::optional<std::string> target;
        std::optional<std::string> head;
        std::optional<Overlay> overlay;
        bool toast;
    };
    // A detached head is renamed as HEAD; a target other than the current branch is renamed or
    // confirmed for deletion; the current branch is refused with a toast; a remote-only name opens
    // nothing.
    const Case cases[] = {
        {"rename detached", AppCommand::renameBranch, std::nullopt, std::nullopt,
         Overlay(NewBranchState(std::nullopt, "HEAD")), false},
        {"rename the target", AppCommand::renameBranch, "topic", "main", Overlay(NewBranchState(std::nullopt, "topic")),
         false},
        {"delete the target", AppCommand::deleteBranch, "topic", "main", Overlay(DeleteBranchState{"topic", false}),
         false},
        {"delete the current branch", AppCommand::deleteBranch, "main", "main", std::nullopt, true},
        {"delete a remote-only name", AppCommand::deleteBranch, "origin/gone", "main", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = workspaceState();
        state.workspace->branchTarget = c.target;
        state.workspace->status.branch.head = c.head;
        AppStoreHarness h(state);
        send(h, c.command);
        EXPECT_TRUE(h.state().overlay == c.overlay);
        // The branch target is used once: every case clears it, whether or not anything opened.
        EXPECT_FALSE(h.state().workspace->branchTarget);
        EXPECT_EQ(h.state().toast.has_value(), c.toast);
        if (c.toast) { EXPECT_EQ(h.state().toast->text, core::Text::toastCannotDeleteCurrentBranch()); }
    }
}

TEST(CommandTest, ListsReloadUnderTheirIds) {
    AppState state = workspaceState();
    WorktreePickerState open;
    open.list.selected = 2;
    state.overlay = open;
    AppStoreHarness h(state);
    send(h, AppCommand::showWorktrees);
    // An open worktree picker is kept with its selection 2, and only reloaded.
    EXPECT_TRUE(h.state().overlay == Overlay(open));  // kept, only reloaded

    send(h, AppCommand::refresh);
    const Strings ids = h.lastJobIds();
    // Refresh starts several jobs, and the check needs at least the two it looks for at the end.
    ASSERT_GE(ids.size(), 2u);
    // History and branches are queued last, in that order.
    EXPECT_EQ(Strings(ids.end() - 2, ids.end()), (Strings{"history", "branches"}));
    // Status is among the reloads, wherever it falls.
    EXPECT_NE(std::find(ids.begin(), ids.end(), "status"), ids.end());
}

TEST(CommandTest, SplitDiffTogglesBothDiffViews) {
    AppStoreHarness h(workspaceState());
    send(h, AppCommand::toggleSplitDiff);
    EXPECT_TRUE(h.state().workspace->splitDiff);
    // Both the Changes and History diff views are rebuilt in the split layout.
    EXPECT_TRUE(h.state().workspace->changes.diff == DiffViewState(true));
    EXPECT_TRUE(h.state().workspace->history.diff == DiffViewState(true));
    send(h, AppCommand::toggleSplitDiff);
    // A second toggle turns the split off again.
    EXPECT_FALSE(h.state().workspace->splitDiff);
}

TEST(CommandTest, CancelAmendClearsTheMessage) {
    AppState state = workspaceState();
    state.workspace->isAmending = true;
    state.workspace->summary = core::EditableText("old", false);
    state.workspace->description = core::EditableText("body", true);
    state.workspace->focus = WorkspaceFocus::description;
    state.workspace->coAuthors = {core::CoAuthor{"A", "a@x"}};
    AppStoreHarness h(state);
    send(h, AppCommand::cancelAmend);
    // Co-authors are cleared by their own command, sent after cancelAmend.
    send(h, AppCommand::clearCoAuthors);
    const WorkspaceState& w = *h.state().workspace;
    EXPECT_FALSE(w.isAmending);
    EXPECT_TRUE(w.summary == core::EditableText("", false));
    EXPECT_TRUE(w.description == core::EditableText("", true));
    // Focus moves from the description, now emptied, to the file list.
    EXPECT_EQ(w.focus, WorkspaceFocus::files);
    EXPECT_TRUE(w.coAuthors.empty());
}

TEST(CommandTest, QuitAsksTheShellToEnd) {
    AppStoreHarness h;
    send(h, AppCommand::quit);
    // The store only marks the state; ending is left to the shell.
    EXPECT_TRUE(h.state().shouldQuit);
}

}  // namespace
}  // namespace tarv::features
