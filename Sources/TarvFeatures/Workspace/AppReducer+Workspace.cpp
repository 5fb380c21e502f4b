// The workspace arm of the root reducer: one exhaustive dispatch of every
// workspace action to the member that handles it. Short arms that only set
// a field or open a message are written here; everything with rules of its
// own lives with its feature (Status, Loading, Navigation, Changes, Commit,
// LineStaging, Conflicts, History), and the arms of branches and operations
// and of sync belong to their groups.
#include <algorithm>
#include <utility>
#include <variant>

#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/Workspace/WritesUnderWay.hpp"

namespace tarv::features {

namespace {

using WA = WorkspaceAction;

// The message overlay every failed operation of this group opens.
AppEffect showError(AppState& state, const std::string& message) {
    AppReducer::showNotice(state, core::Text::errorTitle(), core::Text::raw(message));
    return AppEffect::none();
}

// The diff pane of the visible tab.
DiffViewState& activeDiff(WorkspaceState& workspace) {
    return workspace.tab == WorkspaceTab::history ? workspace.history.diff : workspace.changes.diff;
}

// A reduction that shows a toast and asks for a status read (a write's
// outcome: "Stash restored", "Committed: …") holds the toast until that read
// (or a later one) is in, so that the toast lands with the list it
// describes rather than over the list from before the write. The toast
// shown before stays meanwhile. `toastsBefore` and `readsBefore` are the
// toast count and the status reads asked for before the reduction: only a
// toast it showed, with a read it asked for, is held. A toast already held
// stays held before it.
void holdToastForStatus(AppState& state, std::int64_t toastsBefore, std::int64_t readsBefore,
                        std::optional<Toast> shownBefore, AppEffect& effect) {
    if (!state.workspace || !state.toast || state.toast->id <= toastsBefore) return;
    WorkspaceState& workspace = *state.workspace;
    if (workspace.statusReadsAsked == readsBefore) return;
    workspace.toastsAfterStatus.push_back({std::move(*state.toast), workspace.statusReadsAsked});
    state.toast = std::move(shownBefore);
    std::erase_if(effect.jobs, [](const AppEffect::Job& job) { return job.id == "toast"; });
}

// The held toasts that the status read `read` (none: the newest) lets go,
// oldest first: those waiting for it or for an earlier read.
std::vector<Toast> toastsDueAfterRead(WorkspaceState& workspace, std::optional<std::int64_t> read) {
    std::vector<Toast> due;
    auto& held = workspace.toastsAfterStatus;
    const auto waits = [&](const WorkspaceState::HeldToast& each) { return read && each.read > *read; };
    for (auto& each : held) {
        if (!waits(each)) due.push_back(std::move(each.toast));
    }
    std::erase_if(held, [&](const WorkspaceState::HeldToast& each) { return !waits(each); });
    return due;
}

// Each case has its own overload and there is no catch-all, so a case added
// to WorkspaceAction does not compile until it is handled here.
struct Dispatch {
    const AppReducer& reducer;
    AppState& state;
    WorkspaceState& workspace;

    // ---- Loading results ----------------------------------------------
    AppEffect operator()(WA::StatusLoaded& a) {
        // Before the list changes: a made commit's chosen lines are kept
        // out of what is left of their files.
        AppEffect outcome = reducer.outcomeAfterStatus(state, a.read);
        AppEffect merged = reducer.statusLoaded(workspace, std::move(a.status), a.startedAt);
        // Held toasts older than the outcome's own wait their turn after it.
        AppEffect held = reducer.showToastsInTurn(state, toastsDueAfterRead(workspace, a.read));
        return AppEffect::merge(std::move(outcome), std::move(merged), reducer.readOpeningRest(workspace),
                                reducer.refreshChecks(state, false), undoAfterStatus(), std::move(held));
    }
    AppEffect operator()(WA::StatusFailed& a) {
        workspace.isStatusLoaded = true;
        workspace.isRefreshing = false;
        // The outcome of the write it followed is told first, then the
        // failure.
        const std::int64_t toastsBefore = state.toastCounter;
        AppEffect outcome = reducer.outcomeAfterStatus(state, a.read);
        std::vector<Toast> told = toastsDueAfterRead(workspace, a.read);
        AppEffect toasts = AppEffect::none();
        if (state.toastCounter != toastsBefore) {
            // The outcome's own toast is on screen: the rest follow it.
            told.push_back(Toast{state.toastCounter + 1, core::Text::raw(std::move(a.message)), true});
            state.toastsWaiting.insert(state.toastsWaiting.end(), std::make_move_iterator(told.begin()),
                                       std::make_move_iterator(told.end()));
        } else if (told.empty()) {
            toasts = reducer.showToast(state, core::Text::raw(std::move(a.message)), true);
        } else {
            // Newer than every toast shown so far.
            told.push_back(Toast{state.toastCounter + 1, core::Text::raw(std::move(a.message)), true});
            toasts = reducer.showToastsInTurn(state, std::move(told));
        }
        // What a write changed in history and branches is read all the same.
        AppEffect headReads = workspace.headReadsDue ? reducer.headReads(workspace) : AppEffect::none();
        // A change reported while the read ran is read all the same.
        AppEffect queued = AppEffect::none();
        if (std::exchange(workspace.refreshQueued, false)) queued = reducer.reloadStatus(workspace);
        return AppEffect::merge(std::move(outcome), std::move(toasts), reducer.readOpeningRest(workspace),
                                undoAfterStatus(), std::move(headReads), std::move(queued));
    }
    // An undo that waited for a commit, once a status read has ended since.
    AppEffect undoAfterStatus() {
        if (!workspace.undoWaitsForStatus) return AppEffect::none();
        workspace.undoWaitsForStatus = false;
        return reducer.resumeUndo(state);
    }
    AppEffect operator()(WA::StatusOverdue&) { return reducer.readOpeningRest(workspace); }
    AppEffect operator()(WA::UnfinishedRestoreFound& a) {
        // Another repository opened since says nothing of it.
        if (a.path != workspace.path) return AppEffect::none();
        return reducer.unfinishedRestoreFound(state, a.unfinished);
    }
    AppEffect operator()(WA::FilesChanged& a) {
        AppEffect lists = a.refsChanged ? reducer.refsChanged(workspace) : AppEffect::none();
        return AppEffect::merge(reducer.filesChanged(workspace, a.seenAt), std::move(lists),
                                reducer.reloadOpenDialog(state));
    }
    AppEffect operator()(WA::BranchesLoaded& a) {
        reducer.branchesLoaded(state, std::move(a.branches));
        return AppEffect::none();
    }
    AppEffect operator()(WA::RemoteLoaded& a) { return reducer.remoteLoaded(state, std::move(a.url)); }
    AppEffect operator()(WA::StashesLoaded& a) { return reducer.stashesLoaded(state, std::move(a)); }
    AppEffect operator()(WA::StashesFailed& a) { return reducer.stashesFailed(state, std::move(a.message)); }
    AppEffect operator()(WA::TagsLoaded& a) {
        reducer.tagsLoaded(state, std::move(a.tags));
        return AppEffect::none();
    }
    AppEffect operator()(WA::WorktreesLoaded& a) {
        return reducer.worktreesLoaded(state, std::move(a.worktrees));
    }
    AppEffect operator()(WA::WorktreesFailed& a) { return reducer.worktreesFailed(state, std::move(a.message)); }
    AppEffect operator()(WA::HistoryLoaded& a) {
        return reducer.historyLoaded(workspace, std::move(a.commits), a.skip);
    }
    AppEffect operator()(WA::HistoryFailed&) {
        workspace.history.isLoading = false;
        return AppEffect::none();
    }
    AppEffect operator()(WA::CommitFilesLoaded& a) {
        return reducer.commitFilesLoaded(workspace, a.sha, std::move(a.files));
    }
    AppEffect operator()(WA::CommitFilesFailed& a) {
        HistoryState& history = workspace.history;
        const core::Commit* selected = history.selectedCommit();
        if (!selected || selected->sha != a.sha) return AppEffect::none();
        history.isLoadingFiles = false;
        history.filesError = std::move(a.message);
        return AppEffect::none();
    }
    AppEffect operator()(WA::CommitDiffLoaded& a) {
        reducer.commitDiffLoaded(workspace, a.sha, a.path, std::move(a.diff));
        return AppEffect::none();
    }
    AppEffect operator()(WA::CommitDiffFailed& a) {
        const HistoryState& history = workspace.history;
        const core::Commit* selected = history.selectedCommit();
        if (!selected || selected->sha != a.sha || history.selectedFilePath != a.path) return AppEffect::none();
        workspace.history.diff.isLoading = false;
        workspace.history.diff.error = std::move(a.message);
        return AppEffect::none();
    }
    AppEffect operator()(WA::DiffLoaded& a) { return reducer.diffLoaded(state, a.path, std::move(a.diff)); }
    AppEffect operator()(WA::DiffFailed& a) {
        DiffViewState& diff = workspace.changes.diff;
        if (diff.path != a.path) return AppEffect::none();
        diff.isLoading = false;
        diff.error = std::move(a.message);
        return AppEffect::none();
    }
    AppEffect operator()(WA::ConflictLoaded& a) {
        reducer.conflictLoaded(workspace, a.path, std::move(a.document), a.fingerprint);
        return AppEffect::none();
    }
    AppEffect operator()(WA::ChecksLoaded& a) {
        if (workspace.sync.checksKey == a.key) workspace.sync.checks = std::move(a.checks);
        return AppEffect::none();
    }
    AppEffect operator()(WA::AmendMessageLoaded& a) {
        reducer.amendMessageLoaded(workspace, a.message, a.commit);
        return AppEffect::none();
    }
    AppEffect operator()(WA::MergeMessageLoaded& a) {
        reducer.mergeMessageLoaded(workspace, a.text, a.tooLong);
        return AppEffect::none();
    }

    // ---- Navigation and selection -------------------------------------
    AppEffect operator()(WA::SetTab& a) { return reducer.setTab(workspace, a.tab); }
    AppEffect operator()(WA::Focus& a) {
        workspace.focus = a.focus;
        if (a.focus != WorkspaceFocus::files) workspace.changes.isFilterFocused = false;
        return AppEffect::none();
    }
    AppEffect operator()(WA::CycleFocus& a) {
        reducer.cycleFocus(workspace, a.reverse);
        return AppEffect::none();
    }
    AppEffect operator()(WA::Scroll& a) { return reducer.scroll(workspace, a.pane, a.by); }
    AppEffect operator()(WA::ScrollDiffHorizontally& a) {
        activeDiff(workspace).scrollHorizontally(a.by);
        return AppEffect::none();
    }
    AppEffect operator()(WA::BeginDiffTextSelection& a) {
        activeDiff(workspace).textSelection = DiffTextSelection{a.point, a.point};
        return AppEffect::none();
    }
    AppEffect operator()(WA::ExtendDiffTextSelection& a) {
        auto& selection = activeDiff(workspace).textSelection;
        if (selection && selection->anchor.side == a.point.side) selection->head = a.point;
        return AppEffect::none();
    }
    AppEffect operator()(WA::EndDiffTextSelection& a) { return reducer.endDiffTextSelection(state, a.copying); }
    AppEffect operator()(WA::SelectFile& a) { return reducer.selectFile(workspace, a.path); }
    AppEffect operator()(WA::MoveFileSelection& a) { return reducer.moveFileSelection(workspace, a.by); }
    AppEffect operator()(WA::SetFilterFocused& a) {
        workspace.changes.isFilterFocused = a.focused;
        if (a.focused) workspace.focus = WorkspaceFocus::files;
        return AppEffect::none();
    }
    AppEffect operator()(WA::MoveDiffCursor& a) {
        if (workspace.changes.activeConflict(workspace.status)) {
            reducer.scrollConflict(workspace, a.by);
        } else {
            workspace.changes.diff.moveCursor(a.by, workspace.viewports.diff);
        }
        return AppEffect::none();
    }
    AppEffect operator()(WA::MoveDiffCursorTo& a) {
        if (workspace.changes.activeConflict(workspace.status)) {
            reducer.scrollConflictTo(workspace, a.row);
        } else {
            workspace.changes.diff.moveCursorTo(a.row, workspace.viewports.diff);
        }
        return AppEffect::none();
    }
    AppEffect operator()(WA::SelectCommit& a) { return reducer.selectCommit(workspace, a.row); }
    AppEffect operator()(WA::MoveCommitSelection& a) { return reducer.moveCommitSelection(workspace, a.by); }
    AppEffect operator()(WA::SelectCommitFile& a) { return reducer.selectCommitFile(workspace, a.row); }
    AppEffect operator()(WA::MoveCommitFileSelection& a) { return reducer.moveCommitFileSelection(workspace, a.by); }
    AppEffect operator()(WA::MoveConflictCursor& a) {
        reducer.moveConflictCursor(workspace, a.by);
        return AppEffect::none();
    }

    // ---- Inclusion and line selection ---------------------------------
    AppEffect operator()(WA::ToggleInclude& a) {
        if (workspace.changes.insideSubmodules.contains(a.path)) {
            AppReducer::showNotice(state, core::Text::errorTitle(), core::Text::commitSubmodule());
            return AppEffect::none();
        }
        reducer.toggleInclude(workspace, a.path);
        return AppEffect::none();
    }
    AppEffect operator()(WA::ToggleAll&) {
        reducer.toggleAll(workspace);
        return AppEffect::none();
    }
    AppEffect operator()(WA::ToggleLine& a) {
        reducer.toggleLine(workspace, a.line);
        return AppEffect::none();
    }
    AppEffect operator()(WA::ToggleHunk& a) {
        reducer.toggleHunk(workspace, a.hunk);
        return AppEffect::none();
    }
    AppEffect operator()(WA::SetLineRange& a) {
        reducer.setLineRange(workspace, a.from, a.to, a.selected);
        return AppEffect::none();
    }
    AppEffect operator()(WA::ToggleCursorLine&) {
        reducer.toggleAtCursor(workspace, false);
        return AppEffect::none();
    }
    AppEffect operator()(WA::ToggleCursorHunk&) {
        reducer.toggleAtCursor(workspace, true);
        return AppEffect::none();
    }

    // ---- Commit and amend ---------------------------------------------
    AppEffect operator()(WA::Commit&) { return reducer.commit(workspace); }
    AppEffect operator()(WA::Committed& a) {
        if (a.path != workspace.path) return reducer.leftCommitEnded(state, a.summary, false, std::nullopt);
        return reducer.commitMade(state, a.summary, false, std::move(a.notice));
    }
    AppEffect operator()(WA::Amended& a) {
        if (a.path != workspace.path) return reducer.leftCommitEnded(state, a.summary, true, std::nullopt);
        return reducer.commitMade(state, a.summary, true, std::move(a.notice));
    }
    AppEffect operator()(WA::CommitFailed& a) {
        if (a.path != workspace.path) return reducer.leftCommitEnded(state, std::nullopt, false, std::move(a.text));
        return reducer.commitFailed(state, std::move(a.text));
    }
    AppEffect operator()(WA::InterruptedCommitFinished& a) {
        // Another repository opened since says nothing of it.
        if (a.path != workspace.path) return AppEffect::none();
        AppEffect completed = a.completed ? reducer.interruptedCommitFinished(state) : AppEffect::none();
        // A record that could not be one is said once it is cleared.
        if (!a.clearedRecords.empty()) {
            completed = AppEffect::merge(
                std::move(completed),
                reducer.showToast(state, core::Text::clearedCommitRecord(std::move(a.clearedRecords.front())), true));
        }
        workspace.heldNotice.reset();
        if (a.unsettled.empty()) return completed;
        // One that could not be completed is said, after what was: for as
        // long as processes hold it back, or once when its settling failed.
        auto& first = a.unsettled.front();
        const bool held = !first.holders.empty();
        auto text = core::Text::unsettledCommit(std::move(first.holders), std::move(first.failure), first.indexLocked,
                                                std::move(first.englishFailure), first.otherUser,
                                                std::move(first.otherUserName));
        if (held) {
            workspace.heldNotice = std::move(text);
            return completed;
        }
        return AppEffect::merge(std::move(completed), reducer.showToast(state, std::move(text), true));
    }
    // What became of a stash drop an earlier run was stopped in the middle
    // of is said, under a title of its own (the user did nothing yet), and
    // the list read again (a stash may be back in it).
    AppEffect operator()(WA::StoppedStashDropSettled& a) {
        if (a.path != workspace.path) return AppEffect::none();
        AppReducer::showNotice(state, core::Text::stashDropInterruptedTitle(), core::Text::raw(""),
                               std::move(a.notice));
        return reducer.loadStashes(a.path);
    }
    // A settling ended: what processes left running hold back is waited
    // for, and settled once they end. Another repository opened since says
    // nothing of it.
    AppEffect operator()(WA::LeftoversSettled& a) {
        if (a.path != workspace.path) return AppEffect::none();
        workspace.isSettlingLeftovers = false;
        workspace.leftoversFound = false;
        return reducer.awaitLeftoversRelease(a.path);
    }
    AppEffect operator()(WA::LeftoversReleased& a) {
        if (a.path != workspace.path) return AppEffect::none();
        workspace.heldNotice.reset();
        if (!a.released) return AppEffect::none();
        workspace.isSettlingLeftovers = true;
        workspace.leftoversFound = true;
        return reducer.settleLeftovers(a.path);
    }
    // The operation's other git ended: it is offered as it now stands.
    AppEffect operator()(WA::OperationReleased& a) {
        if (a.path != workspace.path) return AppEffect::none();
        workspace.awaitsOperationRelease = false;
        return reducer.reloadAfterHeadChange(workspace);
    }
    AppEffect operator()(WA::WriteTurnWaitChanged& a) {
        if (a.path != workspace.path) return AppEffect::none();
        workspace.writeTurnHolders = std::move(a.holders);
        // A status read held back for this program's write goes now: that
        // write waits for another's turn and has changed nothing yet.
        if (!workspace.writeTurnHolders) return AppEffect::none();
        return AppEffect::releaseFollowers(AppReducer::writeLane(workspace.path));
    }
    // The writes that waited fail as cancelled, and say so as they do.
    AppEffect operator()(WA::StopWaitingForWriteTurn&) {
        if (!workspace.writeTurnHolders) return AppEffect::none();
        return reducer.giveUpUnstartedWrites(workspace.path);
    }
    // Reduced as the failure it is, whose error is not shown: nothing was
    // done, and a notice says so, naming what was given up. One of a
    // repository left since touches nothing of the one open now.
    AppEffect operator()(WA::WriteGivenUp& a) {
        if (!a.failure) return AppEffect::none();
        if (a.path != workspace.path) return reducer.leftWriteGivenUp(state, a.path, *a.failure);
        const auto before = WritesUnderWay::of(workspace);
        std::optional<Overlay> overlay = state.overlay;
        AppEffect reported = reducer.reduceWorkspace(state, *a.failure);
        state.overlay = std::move(overlay);
        if (!state.workspace) return reported;
        const auto gone = WritesUnderWay::ended(before, WritesUnderWay::of(*state.workspace));
        state.givenUpWrites.insert(state.givenUpWrites.end(), gone.begin(), gone.end());
        return AppEffect::merge(std::move(reported),
                                reducer.showToast(state, core::Text::writesGivenUp(gone, std::nullopt), false));
    }
    AppEffect operator()(WA::BeginAmend&) { return reducer.beginAmend(state); }
    AppEffect operator()(WA::CancelAmend&) { return reducer.cancelAmend(state); }

    // ---- Discard, undo and ignore -------------------------------------
    AppEffect operator()(WA::DiscardConfirmed& a) { return reducer.discard(state, std::move(a.files)); }
    AppEffect operator()(WA::Discarded& a) {
        return reducer.discarded(state, std::move(a.record), a.submodulesKept || a.nestedKept,
                                 {a.keptMeanwhile, a.standingMeanwhile, a.keptIn, a.leftAside, a.replacedMeanwhile},
                                 a.nestedKept);
    }
    AppEffect operator()(WA::DiscardFailed& a) {
        return reducer.discardFailed(state, a);
    }
    AppEffect operator()(WA::Undo&) { return reducer.undo(state); }
    AppEffect operator()(WA::Restored& a) { return reducer.restored(state, a.outcome); }
    AppEffect operator()(WA::UndoneCommit& a) { return reducer.undoneCommit(state, a.message, a.commit); }
    AppEffect operator()(WA::UndoFailed& a) {
        return reducer.undoFailed(state, a);
    }
    AppEffect operator()(WA::Ignore& a) { return reducer.ignore(workspace, std::move(a.file)); }
    AppEffect operator()(WA::Ignored& a) { return reducer.ignored(state, a.path, a.wasTracked); }
    AppEffect operator()(WA::IgnoreFailed& a) {
        return AppEffect::merge(showError(state, a.message), reducer.reloadStatus(workspace));
    }

    // ---- Conflicts ----------------------------------------------------
    AppEffect operator()(WA::ChooseConflict& a) { return reducer.chooseConflict(workspace, a.block, a.choice); }
    AppEffect operator()(WA::ResolveConflict& a) { return reducer.resolveConflict(workspace, a.path, a.resolution); }
    AppEffect operator()(WA::MarkResolved& a) { return reducer.markResolved(workspace, a.path); }
    AppEffect operator()(WA::ConflictHandled&) { return reducer.conflictHandled(state); }
    AppEffect operator()(WA::OperationFailed& a) {
        workspace.replaysRunning = std::max<std::int64_t>(workspace.replaysRunning - 1, 0);
        return reducer.operationFailed(state, a.message);
    }

    // ---- Sync (Sync/) -------------------------------------------------
    AppEffect operator()(WA::Sync& a) { return reducer.sync(state, a.action); }
    AppEffect operator()(WA::CancelSync&) { return reducer.cancelSync(state); }
    AppEffect operator()(WA::SyncCancelled&) { return reducer.syncCancelled(state); }
    // Ends with a forced reload of the current branch's checks.
    AppEffect operator()(WA::SyncFinished& a) {
        return reducer.syncFinished(state, a.action, a.silent, std::move(a.warnings));
    }
    AppEffect operator()(WA::SyncFailed& a) {
        return reducer.syncFailed(state, a.action, a.failure, a.message, a.silent);
    }
    AppEffect operator()(WA::AutoFetchTick&) { return reducer.autoFetchTick(state); }

    // ---- Branches, tags, merges, history operations, stashes, worktrees --
    AppEffect operator()(WA::WorktreeChanged& a) { return reducer.worktreeChanged(state, std::move(a.text)); }
    AppEffect operator()(WA::WorktreeChecked& a) {
        return reducer.worktreeChecked(state, a);
    }
    AppEffect operator()(WA::CreateTag& a) { return reducer.createTag(state, a.name, a.at); }
    AppEffect operator()(WA::StashOperationDone& a) {
        return reducer.stashOperationDone(state, std::move(a.text), std::move(a.warnings), a.ownNotice);
    }
    AppEffect operator()(WA::StashOperationFailed& a) { return reducer.stashOperationFailed(state, a.message); }
    AppEffect operator()(WA::Merge& a) { return reducer.merge(state, a.branch); }
    AppEffect operator()(WA::MergeFinished& a) {
        return reducer.mergeFinished(state, a.branch, a.result, std::move(a.warnings));
    }
    AppEffect operator()(WA::MergeFailed& a) { return reducer.mergeFailed(state, a.message); }
    AppEffect operator()(WA::Revert& a) { return reducer.revert(state, a.commit); }
    AppEffect operator()(WA::CherryPick& a) { return reducer.cherryPick(state, a.commit); }
    AppEffect operator()(WA::Reset& a) { return reducer.reset(state, a.commit, a.mode); }
    AppEffect operator()(WA::EditHistory& a) { return reducer.editHistory(state, a.edit); }
    AppEffect operator()(WA::Rebase& a) { return reducer.rebase(state, a.onto); }
    AppEffect operator()(WA::ContinueOperation&) { return reducer.continueOperation(state); }
    AppEffect operator()(WA::AbortOperation&) { return reducer.abortOperation(state); }
    AppEffect operator()(WA::OperationAborted& a) { return reducer.operationAborted(state, a.kept); }
    AppEffect operator()(WA::OperationFinished& a) {
        workspace.replaysRunning = std::max<std::int64_t>(workspace.replaysRunning - 1, 0);
        return reducer.finish(state, a.kind, a.result, std::move(a.warnings));
    }
    AppEffect operator()(WA::RenameBranch& a) { return reducer.renameBranch(state, a.from, a.to); }
    AppEffect operator()(WA::DeleteBranch& a) { return reducer.deleteBranch(state, a.name, a.force, a.keptIn); }
    AppEffect operator()(WA::DeleteNeedsForce& a) { return reducer.deleteNeedsForce(state, a); }
    AppEffect operator()(WA::DeletionBackupRead& a) { return reducer.deletionBackupRead(state, a.branch, a.backup); }
    AppEffect operator()(WA::SwitchBranch& a) { return reducer.switchBranch(state, a.branch); }
    AppEffect operator()(WA::CreateBranch& a) { return reducer.createBranch(state, a.name, a.from); }
    AppEffect operator()(WA::BranchOperationDone& a) {
        // The branch git switched to shows at once; the status read after
        // the write tells the rest.
        if (a.head && a.path == workspace.path && a.head != workspace.status.branch.head) {
            workspace.status.branch.head = std::move(a.head);
            workspace.branchAwaitsStatus = true;
        }
        return reducer.branchOperationDone(state, std::move(a.text), std::move(a.warnings));
    }
    AppEffect operator()(WA::BranchOperationFailed& a) { return reducer.branchOperationFailed(state, a.message); }

    // ---- Writes on screen ---------------------------------------------
    AppEffect operator()(WA::WriteStarted& a) {
        if (a.path != workspace.path) return AppEffect::none();
        return reducer.writeStarted(workspace, a.number);
    }
    AppEffect operator()(WA::WriteRunsLong& a) {
        if (a.path == workspace.path) reducer.writeRunsLong(workspace, a.number);
        return AppEffect::none();
    }
    AppEffect operator()(WA::WriteEnded& a) {
        if (a.path == workspace.path) reducer.writeEnded(workspace, a.number);
        return AppEffect::none();
    }
};

}  // namespace

AppEffect AppReducer::reloadOpenDialog(const AppState& state) const {
    if (!state.overlay || !state.workspace) return AppEffect::none();
    const WorkspaceState& workspace = *state.workspace;
    switch (state.overlay->kind()) {
        // A stash made, popped or dropped elsewhere moves refs/stash. A
        // stash job of this program reads the list itself once it is done.
        case Overlay::Kind::stashes: {
            if (workspace.isStashing) return AppEffect::none();
            const auto& picker = std::get<StashPickerState>(state.overlay->value);
            return loadStashes(workspace.path, static_cast<std::int64_t>(picker.entries.size()));
        }
        case Overlay::Kind::worktrees: return reloadWorktrees(workspace.path);
        default: return AppEffect::none();
    }
}

AppEffect AppReducer::reduceWorkspace(AppState& state, WorkspaceAction action) const {
    if (!state.workspace) return AppEffect::none();
    const bool statusIn = std::holds_alternative<WA::StatusLoaded>(action.value) ||
                          std::holds_alternative<WA::StatusFailed>(action.value);
    const std::int64_t toasts = state.toastCounter;
    const std::int64_t reads = state.workspace->statusReadsAsked;
    std::optional<Toast> shown = statusIn ? std::nullopt : state.toast;
    AppEffect effect = std::visit(Dispatch{*this, state, *state.workspace}, action.value);
    if (!statusIn && state.toastCounter != toasts) holdToastForStatus(state, toasts, reads, std::move(shown), effect);
    return effect;
}

}  // namespace tarv::features
