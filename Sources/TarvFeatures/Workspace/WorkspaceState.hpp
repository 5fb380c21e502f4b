#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Localization/Text.hpp"
#include "TarvCore/Models/Branch.hpp"
#include "TarvCore/Models/CoAuthor.hpp"
#include "TarvCore/Models/EditableText.hpp"
#include "TarvCore/Models/ShownHead.hpp"
#include "TarvCore/Models/StashEntry.hpp"
#include "TarvCore/Models/Tag.hpp"
#include "TarvCore/Models/WatchedChange.hpp"
#include "TarvCore/Models/WorkingTreeStatus.hpp"
#include "TarvCore/Rules/SyncContext.hpp"
#include "TarvFeatures/App/Toast.hpp"
#include "TarvFeatures/Changes/ChangesState.hpp"
#include "TarvFeatures/History/HistoryState.hpp"
#include "TarvFeatures/Sync/SyncState.hpp"
#include "TarvFeatures/Workspace/DiscardRecord.hpp"
#include "TarvFeatures/Workspace/MadeCommit.hpp"
#include "TarvFeatures/Workspace/RunningWrite.hpp"
#include "TarvFeatures/Workspace/Viewports.hpp"
#include "TarvFeatures/Workspace/WorkspaceFocus.hpp"
#include "TarvFeatures/Workspace/WorkspaceTab.hpp"

namespace tarv::features {

// The one open repository: its identity, the last status read, the Changes
// and History tabs, the commit message being written, the branch, stash and
// tag lists, the sync state, the last discard and the pane sizes.
//
// Only the reducer writes it, in place; the screens read it. It is large
// (whole diffs, file and commit lists): pass it by reference, never copy or
// compare it on a path that runs per key or per frame.
//
// Invariants kept by the reducer: `focus` belongs to the visible `tab`;
// `changes` holds only paths of `status` (see ChangesState) after every
// status.
struct WorkspaceState {
    using Tab = WorkspaceTab;
    using Focus = WorkspaceFocus;

    // Absolute path of the working tree; every port call of this workspace
    // passes it.
    std::string path;
    // Display name (opening passes the last path component).
    std::string name;
    // None when the repository has no remote.
    std::optional<std::string> remoteURL;
    Tab tab = Tab::changes;
    Focus focus = Focus::files;
    core::WorkingTreeStatus status;
    // A status has been received at least once.
    bool isStatusLoaded = false;
    // A status read (job "status") runs, or waits for this program's writes
    // to end.
    bool isRefreshing = false;
    // A change was reported during that read: read again when it ends,
    // unless the read began after the change was seen.
    bool refreshQueued = false;
    // When the newest of those changes was seen (one not dated counts as
    // seen after any read).
    core::WatchedChange::Instant queuedChangeSeenAt{};
    // When the read of the status on screen began (none: not known): a
    // change seen before then is on screen already.
    std::optional<core::WatchedChange::Instant> statusReadFrom;
    // The status reads asked for so far: each read is told by its number
    // (see AppReducer::reloadStatus), so that what waits for a read knows
    // whether the one that lands is it, a later one, or an earlier one.
    std::int64_t statusReadsAsked = 0;
    // A write's outcome toast, held until the status read its outcome asked
    // for (`read`, or a later one) is in, so that toast and list show on
    // one frame (AppReducer::reduceWorkspace).
    struct HeldToast {
        Toast toast;
        std::int64_t read = 0;
        bool operator==(const HeldToast&) const = default;
    };
    // Oldest first: a second write that ends before the read holds its
    // toast after the first.
    std::vector<HeldToast> toastsAfterStatus;
    // A write moved HEAD or branch heads: history and branches are read
    // again once the status after it is in, with the HEAD it shows.
    bool headReadsDue = false;
    // A switch put HEAD on another branch, named in `status.branch.head` as
    // git told it, and no status has been read since: the rest of
    // `status.branch` (upstream, ahead, behind, commit) still tells of the
    // branch before, so the sync button waits for the status.
    bool branchAwaitsStatus = false;
    // The reads that wait for the first status have been asked for
    // (AppReducer::readOpeningRest).
    bool openingRestRead = false;
    ChangesState changes;
    HistoryState history;
    std::vector<core::Branch> branches;
    // The first page of the stash list (StashPickerState::pageSize
    // entries), once read; `moreStashes` when git lists more.
    std::vector<core::StashEntry> stashes;
    bool stashesRead = false;
    bool moreStashes = false;
    std::vector<core::Tag> tags;
    // The summary the program filled in itself (from a pending merge
    // message), to tell it from one the user typed.
    std::optional<std::string> autoSummary;
    // The description filled in with it (the rest of that message).
    std::string autoDescription;
    // The pending merge's prepared message was too long to edit in the box:
    // the box says so while the merge lasts, and fills in nothing of it.
    bool mergeMessageTooLong = false;
    core::EditableText summary{"", false};
    core::EditableText description{"", true};
    // A commit or amend job waits or runs, or git made it and its outcome
    // (`madeCommit`) waits for the status read after it.
    bool isCommitting = false;
    std::optional<MadeCommit> madeCommit;
    // Whether that job amends HEAD, as the box said when it was started.
    bool committingAmend = false;
    // Side-by-side diffs chosen; new diff views start with it.
    bool splitDiff = false;
    // Co-authors for the next commit's trailers.
    std::vector<core::CoAuthor> coAuthors;
    // The next commit amends HEAD.
    bool isAmending = false;
    // The commit whose message the amend loaded, the one it rewrites: should
    // HEAD be another commit when the amend runs, it is refused (none: the
    // commit the status shows).
    std::optional<std::string> amendTarget;
    // Target branch kept for the feature flows; the workspace reducer only
    // carries it.
    std::optional<std::string> branchTarget;
    SyncState sync;
    // What the last discard saved, for undo.
    std::optional<DiscardRecord> lastDiscard;
    // An undo job runs: a second undo is refused until it reports, so a
    // quick double press neither restores twice nor undoes a commit.
    bool isUndoing = false;
    // The discard that the running undo restores; it becomes `lastDiscard`
    // again when the restore fails, so the user can try once more.
    std::optional<DiscardRecord> restoringDiscard;
    // Discard jobs started and not yet reported.
    std::int64_t discardsRunning = 0;
    // `u` came while a discard or a commit ran: undo acts on the user's
    // last action, so it waits for what that write did instead of taking
    // back something older (see AppReducer::resumeUndo). A write that
    // changed nothing drops it.
    bool undoWaits = false;
    // The write it waited for was a commit: the undo runs once a status
    // read after it shows the new commit (the one it takes back).
    bool undoWaitsForStatus = false;
    // A stash job runs (stash, restore or drop) and the stash list has not
    // been read again after it: the picker's references may be stale, so a
    // restore or drop waits until the job reports.
    bool isStashing = false;
    // The status named processes of another program still working on the
    // operation in progress, and a job waits for them to end (see
    // WorkspaceAction::OperationReleased).
    bool awaitsOperationRelease = false;
    // Replays of this program under way (a rebase, a history edit, a revert
    // or cherry-pick, or continuing one): git works on the operation in
    // progress, which is neither continued nor aborted meanwhile.
    std::int64_t replaysRunning = 0;
    // Settling what an earlier run left (AppReducer::settleLeftovers) runs:
    // a write nobody asked for. At opening it is a check; once something
    // was found left (and let go by what held it), `leftoversFound`.
    bool isSettlingLeftovers = false;
    bool leftoversFound = false;
    // A write of this program waits for the repository's turn, held by these
    // processes of another program (none seen: of another user).
    std::optional<std::vector<core::MarkHolder>> writeTurnHolders;
    // What an earlier run left unfinished and processes of another program
    // still hold back: shown until they end (see
    // WorkspaceAction::LeftoversReleased).
    std::optional<core::Text> heldNotice;
    Viewports viewports;
    // The writes asked for that have no band or text of their own, in the
    // order asked, until their outcome is on screen; `writesNumbered`
    // numbers the next one.
    std::vector<RunningWrite> runningWrites;
    std::int64_t writesNumbered = 0;

    WorkspaceState(std::string path, std::string name, std::optional<std::string> remoteURL);

    // Whether the commit button works. During a rebase, cherry-pick or
    // revert: when no conflicted file is left and no commit runs (summary and
    // included files do not matter). Otherwise (nothing in progress, or a
    // merge): a summary that is not blank and no commit running; during a
    // merge no conflicted file (nothing need be included: git completes a
    // merge whose result is HEAD's tree); otherwise at least one included
    // file unless amending.
    bool canCommit() const;
    // Only a commit that has not been pushed can be undone: HEAD is known and
    // there is no upstream or the branch is ahead of it.
    bool canUndoCommit() const;
    // The branch name; "HEAD" when detached or not yet known.
    std::string currentBranch() const;
    // HEAD as the status on screen shows it, for a write that moves it to
    // compare with the repository (no commit known: an empty one).
    core::ShownHead shownHead() const;
    bool hasRemote() const { return remoteURL.has_value(); }
    // The sync button's view of the branch; `now` is 0 (the workspace holds
    // no clock reading) and the remote is "origin".
    core::SyncContext syncContext() const;
    // The number of files the next commit includes, wholly or partly.
    std::int64_t includedCount() const;
    // An operation is in progress and at least one file is conflicted.
    bool hasUnresolvedConflicts() const;
    // While a commit or amend waits or runs, the box shows what it commits:
    // nothing changes its summary, description, co-authors or amend mode
    // (typed edits, commands, a message loaded late) until it has reported.
    bool commitBoxLocked() const { return isCommitting; }
    // The write the status bar names: the first asked for that has run long
    // enough (the one git works on; the others wait behind it).
    const RunningWrite* namedWrite() const;
    // The ahead and behind counts the status bar shows: the status's, or
    // while a visible sync's outcome is not on screen yet, those from before
    // it.
    SyncState::Counts shownCounts() const;

    // Special members and equality are compiled once, in the .cpp.
    WorkspaceState(const WorkspaceState&);
    WorkspaceState(WorkspaceState&&) noexcept;
    WorkspaceState& operator=(const WorkspaceState&);
    WorkspaceState& operator=(WorkspaceState&&) noexcept;
    ~WorkspaceState();
    bool operator==(const WorkspaceState&) const;
};

}  // namespace tarv::features
