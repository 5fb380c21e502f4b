#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvCore/Models/Branch.hpp"
#include "TarvCore/Models/CheckSummary.hpp"
#include "TarvCore/Models/SettledLeftovers.hpp"
#include "TarvCore/Models/Commit.hpp"
#include "TarvCore/Models/CommitFile.hpp"
#include "TarvCore/Models/CommitMessage.hpp"
#include "TarvCore/Models/ConflictChoice.hpp"
#include "TarvCore/Models/ConflictDocument.hpp"
#include "TarvCore/Models/ConflictResolution.hpp"
#include "TarvCore/Models/Diff.hpp"
#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Models/HistoryEdit.hpp"
#include "TarvCore/Models/LineRef.hpp"
#include "TarvCore/Models/MergeResult.hpp"
#include "TarvCore/Models/OperationResult.hpp"
#include "TarvCore/Models/ResetMode.hpp"
#include "TarvCore/Models/SnapshotRestore.hpp"
#include "TarvCore/Models/AsideCopy.hpp"
#include "TarvCore/Models/UnfinishedRestore.hpp"
#include "TarvCore/Models/WatchedChange.hpp"
#include "TarvCore/Models/StashEntry.hpp"
#include "TarvCore/Models/Tag.hpp"
#include "TarvCore/Models/WorkingTreeStatus.hpp"
#include "TarvCore/Models/Worktree.hpp"
#include "TarvCore/Rules/SyncAction.hpp"
#include "TarvFeatures/Architecture/VariantCase.hpp"
#include "TarvFeatures/Diff/DiffTextPoint.hpp"
#include "TarvFeatures/Workspace/DiscardRecord.hpp"
#include "TarvFeatures/Workspace/Pane.hpp"
#include "TarvFeatures/Workspace/ReplayKind.hpp"
#include "TarvFeatures/Workspace/WorkspaceFocus.hpp"
#include "TarvFeatures/Workspace/WorkspaceTab.hpp"

namespace tarv::features {

// Everything that happens to the open repository: the results its jobs
// report, the gestures the input routing turns into workspace changes, and
// the workspace commands. Each case is a struct named after it, its payload
// in named members:
//   WorkspaceAction{WorkspaceAction::StatusLoaded{status}}
//   AppAction{WorkspaceAction::Scroll{Pane::diff, 3}}  (straight into an application action)
// Core types are spelled `core::` here because some cases share their names
// (`Commit`, `Merge`).
struct WorkspaceAction {
    struct StatusLoaded {
        core::WorkingTreeStatus status;
        // When the read began (none: not known); every change before then
        // is in `status`.
        std::optional<core::WatchedChange::Instant> startedAt = std::nullopt;
        // Which read this is (WorkspaceState::statusReadsAsked when it was
        // asked for); none: not told, taken as the newest.
        std::optional<std::int64_t> read = std::nullopt;
        bool operator==(const StatusLoaded&) const = default;
    };
    struct StatusFailed {
        std::string message;
        // As in StatusLoaded.
        std::optional<std::int64_t> read = std::nullopt;
        bool operator==(const StatusFailed&) const = default;
    };
    struct BranchesLoaded {
        std::vector<core::Branch> branches;
        bool operator==(const BranchesLoaded&) const = default;
    };
    // The remote's URL; none when the repository has no remote.
    struct RemoteLoaded {
        std::optional<std::string> url;
        bool operator==(const RemoteLoaded&) const = default;
    };
    // Stashes of the list; `more` when git lists more after them. `skip`
    // 0: the list from its top, which replaces the one shown; otherwise the
    // page that follows the first `skip` entries shown.
    struct StashesLoaded {
        std::vector<core::StashEntry> entries;
        bool more = false;
        std::int64_t skip = 0;
        bool operator==(const StashesLoaded&) const = default;
    };
    // The stash list could not be read: git's reason, as the error
    // describer words it.
    struct StashesFailed {
        std::string message;
        bool operator==(const StashesFailed&) const = default;
    };
    struct TagsLoaded {
        std::vector<core::Tag> tags;
        bool operator==(const TagsLoaded&) const = default;
    };
    struct WorktreesLoaded {
        std::vector<core::Worktree> worktrees;
        bool operator==(const WorktreesLoaded&) const = default;
    };
    struct WorktreeChanged {
        core::Text text;
        bool operator==(const WorktreeChanged&) const = default;
    };
    // Whether the folder of the worktree at `path`, chosen in the worktree
    // picker while the repository at `from` was open, is there; `locked`:
    // the picker listed it locked.
    struct WorktreeChecked {
        std::string path;
        std::string from;
        bool exists = false;
        bool locked = false;
        bool operator==(const WorktreeChecked&) const = default;
    };
    // The worktree list could not be read: why, as the error describer says.
    struct WorktreesFailed {
        std::string message;
        bool operator==(const WorktreesFailed&) const = default;
    };
    // `at`: the commit to tag.
    struct CreateTag {
        std::string name;
        std::string at;
        bool operator==(const CreateTag&) const = default;
    };
    struct StashOperationDone {
        core::Text text;
        // git's "error:"/"warning:" lines when it reported problems on the
        // way; empty when it did not.
        std::string warnings{};
        // `warnings` holds this program's own notice (what it did about a
        // change another program made meanwhile), not git's lines.
        bool ownNotice = false;
        bool operator==(const StashOperationDone&) const = default;
    };
    struct StashOperationFailed {
        std::string message;
        bool operator==(const StashOperationFailed&) const = default;
    };
    struct SetTab {
        WorkspaceTab tab = WorkspaceTab::changes;
        bool operator==(const SetTab&) const = default;
    };
    struct Focus {
        WorkspaceFocus focus = WorkspaceFocus::files;
        bool operator==(const Focus&) const = default;
    };
    struct CycleFocus {
        bool reverse = false;
        bool operator==(const CycleFocus&) const = default;
    };
    struct Scroll {
        Pane pane = Pane::files;
        std::int64_t by = 0;
        bool operator==(const Scroll&) const = default;
    };
    struct ScrollDiffHorizontally {
        std::int64_t by = 0;
        bool operator==(const ScrollDiffHorizontally&) const = default;
    };
    struct BeginDiffTextSelection {
        DiffTextPoint point;
        bool operator==(const BeginDiffTextSelection&) const = default;
    };
    struct ExtendDiffTextSelection {
        DiffTextPoint point;
        bool operator==(const ExtendDiffTextSelection&) const = default;
    };
    // The selected text to copy; none or empty clears the selection.
    struct EndDiffTextSelection {
        std::optional<std::string> copying;
        bool operator==(const EndDiffTextSelection&) const = default;
    };
    struct SelectFile {
        std::string path;
        bool operator==(const SelectFile&) const = default;
    };
    struct MoveFileSelection {
        std::int64_t by = 0;
        bool operator==(const MoveFileSelection&) const = default;
    };
    struct ToggleInclude {
        std::string path;
        bool operator==(const ToggleInclude&) const = default;
    };
    struct SetFilterFocused {
        bool focused = false;
        bool operator==(const SetFilterFocused&) const = default;
    };
    struct ToggleLine {
        core::LineRef line;
        bool operator==(const ToggleLine&) const = default;
    };
    // The hunk's index.
    struct ToggleHunk {
        std::int64_t hunk = 0;
        bool operator==(const ToggleHunk&) const = default;
    };
    struct SetLineRange {
        core::LineRef from;
        core::LineRef to;
        bool selected = false;
        bool operator==(const SetLineRange&) const = default;
    };
    struct MoveDiffCursor {
        std::int64_t by = 0;
        bool operator==(const MoveDiffCursor&) const = default;
    };
    struct MoveDiffCursorTo {
        std::int64_t row = 0;
        bool operator==(const MoveDiffCursorTo&) const = default;
    };
    struct DiffLoaded {
        std::string path;
        core::Diff diff;
        bool operator==(const DiffLoaded&) const = default;
    };
    struct DiffFailed {
        std::string path;
        std::string message;
        bool operator==(const DiffFailed&) const = default;
    };
    // A commit's outcomes carry its repository: one left while the commit
    // ran is said, and touches nothing of the repository open now (its
    // message box above all).
    struct Committed {
        std::string summary;
        // What the user is told about a commit made while another program
        // changed the branch (and what was kept); empty: nothing.
        std::string notice = {};
        std::string path = {};
        bool operator==(const Committed&) const = default;
    };
    struct CommitFailed {
        core::Text text;
        std::string path = {};
        bool operator==(const CommitFailed&) const = default;
    };
    // A commit an earlier run left unfinished in the repository at `path`
    // was completed at opening (`completed`), those that could not be
    // completed yet (`unsettled`: still held, or failed), and the records
    // that could not be one and were cleared (`clearedRecords`).
    struct InterruptedCommitFinished {
        std::string path;
        bool completed = true;
        std::vector<core::SettledLeftovers::Unsettled> unsettled = {};
        std::vector<std::string> clearedRecords = {};
        bool operator==(const InterruptedCommitFinished&) const = default;
    };
    // A stash drop an earlier run was stopped in the middle of was settled
    // at opening in the repository at `path`: `notice` says what became of
    // it (a stash put back, stashes kept out of the list and where).
    struct StoppedStashDropSettled {
        std::string path;
        std::string notice;
        bool operator==(const StoppedStashDropSettled&) const = default;
    };
    struct AmendMessageLoaded {
        core::CommitMessage message;
        // The commit whose message it is, the one the amend rewrites (empty:
        // not known; the commit the status shows then).
        std::string commit = {};
        bool operator==(const AmendMessageLoaded&) const = default;
    };
    struct Amended {
        std::string summary;
        // As for Committed.
        std::string notice = {};
        std::string path = {};
        bool operator==(const Amended&) const = default;
    };
    struct DiscardConfirmed {
        std::vector<core::FileChange> files;
        bool operator==(const DiscardConfirmed&) const = default;
    };
    struct Ignore {
        core::FileChange file;
        bool operator==(const Ignore&) const = default;
    };
    struct Ignored {
        std::string path;
        bool wasTracked = false;
        bool operator==(const Ignored&) const = default;
    };
    struct IgnoreFailed {
        std::string message;
        bool operator==(const IgnoreFailed&) const = default;
    };
    struct Discarded {
        DiscardRecord record;
        // Submodules were among the chosen files and were left as they were.
        bool submodulesKept = false;
        // Files another program wrote to meanwhile (see
        // core::DiscardMetOtherWrites): kept in the recovery point, and
        // left as it wrote them.
        std::vector<std::string> keptMeanwhile = {};
        std::vector<std::string> standingMeanwhile = {};
        // The recovery point of its own that holds `keptMeanwhile` as that
        // program wrote them; the copies set aside that stayed.
        std::string keptIn = {};
        std::vector<core::AsideCopy> leftAside = {};
        // Files that program wrote once the discard had taken the user's:
        // the user's version is in the record's recovery point alone.
        std::vector<std::string> replacedMeanwhile = {};
        // Repositories inside this one (not submodules) were among the
        // chosen files and were left as they were.
        bool nestedKept = false;
        bool operator==(const Discarded&) const = default;
    };
    struct DiscardFailed {
        std::string message;
        // The snapshot of a discard that failed half-way: undo restores it.
        std::optional<DiscardRecord> record = std::nullopt;
        // What each path held once it stopped (see core::UnfinishedDiscard):
        // discarded (empty: none known), as the user left them, another
        // program's; what another program wrote just before, kept in
        // `keptIn`; copies that stay.
        std::vector<std::string> discarded = {};
        std::vector<std::string> untouched = {};
        std::vector<std::string> othersStanding = {};
        std::vector<std::string> othersKept = {};
        std::string keptIn = {};
        std::vector<core::AsideCopy> copies = {};
        // Neither the user's version nor HEAD's (see
        // core::UnfinishedDiscard::replaced): the record's point holds the
        // user's.
        std::vector<std::string> replaced = {};
        bool operator==(const DiscardFailed&) const = default;
    };
    struct UndoneCommit {
        core::CommitMessage message;
        // The commit taken back (the one the screen showed).
        std::string commit;
        bool operator==(const UndoneCommit&) const = default;
    };
    struct UndoFailed {
        std::string message;
        // The recovery point an undo of a discard kept later edits in before
        // it failed; none when it kept none.
        std::optional<std::string> keptEdits = std::nullopt;
        // The undo of a discard failed before it wrote anything: everything
        // is as it was.
        bool nothingWritten = false;
        // Of an undo of a discard that failed part-way: what came back,
        // what did not, and the copies that stay.
        std::vector<std::string> restored = {};
        std::vector<std::string> notRestored = {};
        std::vector<core::AsideCopy> copies = {};
        bool operator==(const UndoFailed&) const = default;
    };
    struct HistoryLoaded {
        std::vector<core::Commit> commits;
        std::int64_t skip = 0;
        bool operator==(const HistoryLoaded&) const = default;
    };
    struct HistoryFailed {
        std::string message;
        bool operator==(const HistoryFailed&) const = default;
    };
    struct SelectCommit {
        std::int64_t row = 0;
        bool operator==(const SelectCommit&) const = default;
    };
    struct MoveCommitSelection {
        std::int64_t by = 0;
        bool operator==(const MoveCommitSelection&) const = default;
    };
    struct CommitFilesLoaded {
        std::string sha;
        std::vector<core::CommitFile> files;
        bool operator==(const CommitFilesLoaded&) const = default;
    };
    struct CommitFilesFailed {
        std::string sha;
        std::string message;
        bool operator==(const CommitFilesFailed&) const = default;
    };
    struct SelectCommitFile {
        std::int64_t row = 0;
        bool operator==(const SelectCommitFile&) const = default;
    };
    struct MoveCommitFileSelection {
        std::int64_t by = 0;
        bool operator==(const MoveCommitFileSelection&) const = default;
    };
    struct CommitDiffLoaded {
        std::string sha;
        std::string path;
        core::Diff diff;
        bool operator==(const CommitDiffLoaded&) const = default;
    };
    struct CommitDiffFailed {
        std::string sha;
        std::string path;
        std::string message;
        bool operator==(const CommitDiffFailed&) const = default;
    };
    struct Sync {
        core::SyncAction action = core::SyncAction::fetch;
        bool operator==(const Sync&) const = default;
    };
    // The user's cancel of the visible sync (Esc while it runs).
    struct CancelSync {
        bool operator==(const CancelSync&) const = default;
    };
    // The sync the user cancelled stopped before it changed anything.
    struct SyncCancelled {
        core::SyncAction action = core::SyncAction::fetch;
        bool operator==(const SyncCancelled&) const = default;
    };
    struct SyncFinished {
        core::SyncAction action = core::SyncAction::fetch;
        bool silent = false;
        // git's "error:"/"warning:" lines of a pull it completed; empty when
        // it reported none.
        std::string warnings{};
        bool operator==(const SyncFinished&) const = default;
    };
    // `failure`: the classified remote failure, when there is one.
    struct SyncFailed {
        core::SyncAction action = core::SyncAction::fetch;
        std::optional<core::RemoteFailure> failure;
        std::string message;
        bool silent = false;
        bool operator==(const SyncFailed&) const = default;
    };
    struct ChecksLoaded {
        std::string key;
        core::CheckSummary checks;
        bool operator==(const ChecksLoaded&) const = default;
    };
    struct Merge {
        std::string branch;
        bool operator==(const Merge&) const = default;
    };
    struct MergeFinished {
        std::string branch;
        core::MergeResult result;
        // git's "error:"/"warning:" lines of a merge it completed; empty
        // when it reported none.
        std::string warnings{};
        bool operator==(const MergeFinished&) const = default;
    };
    struct MergeFailed {
        std::string message;
        bool operator==(const MergeFailed&) const = default;
    };
    // git's prepared merge message; `tooLong` when it was too long to be
    // read for the commit box (`text` is then empty).
    struct MergeMessageLoaded {
        std::string text;
        bool tooLong = false;
        bool operator==(const MergeMessageLoaded&) const = default;
    };
    struct Revert {
        std::string commit;
        bool operator==(const Revert&) const = default;
    };
    struct CherryPick {
        std::string commit;
        bool operator==(const CherryPick&) const = default;
    };
    struct Reset {
        std::string commit;
        core::ResetMode mode = core::ResetMode::mixed;
        bool operator==(const Reset&) const = default;
    };
    struct EditHistory {
        core::HistoryEdit edit;
        bool operator==(const EditHistory&) const = default;
    };
    struct Rebase {
        std::string onto;
        bool operator==(const Rebase&) const = default;
    };
    struct OperationFinished {
        ReplayKind kind;
        core::OperationResult result;
        // git's "error:"/"warning:" lines of a replay it completed; empty
        // when it reported none.
        std::string warnings{};
        bool operator==(const OperationFinished&) const = default;
    };
    struct OperationFailed {
        std::string message;
        bool operator==(const OperationFailed&) const = default;
    };
    struct ResolveConflict {
        std::string path;
        core::ConflictResolution resolution = core::ConflictResolution::mine;
        bool operator==(const ResolveConflict&) const = default;
    };
    struct MarkResolved {
        std::string path;
        bool operator==(const MarkResolved&) const = default;
    };
    // `document`: none when the file holds no conflict document.
    // `fingerprint`: the conflictFingerprint of the bytes it was parsed from.
    struct ConflictLoaded {
        std::string path;
        std::optional<core::ConflictDocument> document;
        std::uint64_t fingerprint = 0;
        bool operator==(const ConflictLoaded&) const = default;
    };
    struct ChooseConflict {
        std::int64_t block = 0;
        core::ConflictChoice choice = core::ConflictChoice::current;
        bool operator==(const ChooseConflict&) const = default;
    };
    struct MoveConflictCursor {
        std::int64_t by = 0;
        bool operator==(const MoveConflictCursor&) const = default;
    };
    struct RenameBranch {
        std::string from;
        std::string to;
        bool operator==(const RenameBranch&) const = default;
    };
    // `keptIn`: the backup the confirmation named when it was not the
    // usual one (DeleteBranchState::keptIn).
    struct DeleteBranch {
        std::string name;
        bool force = false;
        std::optional<std::string> keptIn = std::nullopt;
        bool operator==(const DeleteBranch&) const = default;
    };
    // An unforced deletion git's rule refused: the branch is not fully
    // merged into `unmergedInto`, and the forced confirmation opens; it says
    // so when another branch, `heldBy`, holds its tip.
    struct DeleteNeedsForce {
        std::string branch;
        std::optional<std::string> unmergedInto = std::nullopt;
        std::optional<std::string> heldBy = std::nullopt;
        bool operator==(const DeleteNeedsForce&) const = default;
    };
    struct SwitchBranch {
        std::string branch;
        bool operator==(const SwitchBranch&) const = default;
    };
    // The job of the write numbered `number` of the repository at `path`
    // has started (its turn in the lane has come).
    struct WriteStarted {
        std::int64_t number = 0;
        std::string path;
        bool operator==(const WriteStarted&) const = default;
    };
    // That write has run for a while (a timer): the status bar names it.
    struct WriteRunsLong {
        std::int64_t number = 0;
        std::string path;
        bool operator==(const WriteRunsLong&) const = default;
    };
    // The job of that write has ended (after its outcome).
    struct WriteEnded {
        std::int64_t number = 0;
        std::string path;
        bool operator==(const WriteEnded&) const = default;
    };
    // Where deleting `branch` would keep its tip, read for its confirmation.
    struct DeletionBackupRead {
        std::string branch;
        std::string backup;
        bool operator==(const DeletionBackupRead&) const = default;
    };
    // `from`: the start point; none means HEAD.
    struct CreateBranch {
        std::string name;
        std::optional<std::string> from;
        bool operator==(const CreateBranch&) const = default;
    };
    struct BranchOperationDone {
        core::Text text;
        // git's "error:"/"warning:" lines when it reported problems on the
        // way; empty when it did not.
        std::string warnings{};
        // The branch HEAD is on now as git tells it after a switch or a new
        // branch (never the name picked: "origin/feature" makes "feature"),
        // shown at once, before the status read after it; and the
        // repository `head` is of (empty without `head`).
        std::optional<std::string> head = std::nullopt;
        std::string path{};
        bool operator==(const BranchOperationDone&) const = default;
    };
    struct BranchOperationFailed {
        std::string message;
        bool operator==(const BranchOperationFailed&) const = default;
    };

    // The cases without payload.
    struct FilesChanged {
        // When the change was seen (none: not known, as for a change the
        // program guesses: focus back, an editor closed).
        std::optional<core::WatchedChange::Instant> seenAt = std::nullopt;
        // Branches, tags, remote-tracking refs or the configuration changed
        // too (core::WatchedChange::refsChanged).
        bool refsChanged = false;
        bool operator==(const FilesChanged&) const = default;
    };
    struct ToggleAll {
        bool operator==(const ToggleAll&) const = default;
    };
    struct ToggleCursorLine {
        bool operator==(const ToggleCursorLine&) const = default;
    };
    struct ToggleCursorHunk {
        bool operator==(const ToggleCursorHunk&) const = default;
    };
    struct Commit {
        bool operator==(const Commit&) const = default;
    };
    struct BeginAmend {
        bool operator==(const BeginAmend&) const = default;
    };
    struct CancelAmend {
        bool operator==(const CancelAmend&) const = default;
    };
    struct Undo {
        bool operator==(const Undo&) const = default;
    };
    struct Restored {
        // What the restore kept before writing: the later edits of the
        // discarded paths, when there were any.
        core::SnapshotRestore outcome = {};
        bool operator==(const Restored&) const = default;
    };
    struct AutoFetchTick {
        bool operator==(const AutoFetchTick&) const = default;
    };
    // The first status of an opening is still being read a while after
    // opening: the reads that wait for it start all the same.
    struct StatusOverdue {
        bool operator==(const StatusOverdue&) const = default;
    };
    // The opening of the repository at `path` found a discard or undo that
    // a program stopped in the middle of.
    struct UnfinishedRestoreFound {
        std::string path;
        core::UnfinishedRestore unfinished;
        bool operator==(const UnfinishedRestoreFound&) const = default;
    };
    // The settling of what earlier runs left in the repository at `path`
    // has ended (at opening, or after the processes holding it back ended).
    struct LeftoversSettled {
        std::string path;
        bool operator==(const LeftoversSettled&) const = default;
    };
    // The wait for the processes a stopped program left holding the marks of
    // its leftovers in the repository at `path` ended: they have ended, and
    // the leftovers can be settled (`released`), or none held them by then.
    struct LeftoversReleased {
        std::string path;
        bool released = true;
        bool operator==(const LeftoversReleased&) const = default;
    };
    // The processes of another program that worked on the operation in
    // progress in the repository at `path` have ended (or were already gone).
    struct OperationReleased {
        std::string path;
        bool operator==(const OperationReleased&) const = default;
    };
    // What a write of this program waiting for the turn of the repository at
    // `path` knows: who holds the turn (none seen: processes of another
    // user), or none once no write waits.
    struct WriteTurnWaitChanged {
        std::string path;
        std::optional<std::vector<core::MarkHolder>> holders;
        bool operator==(const WriteTurnWaitChanged&) const = default;
    };
    // The user gives up the writes that wait for the repository's turn.
    struct StopWaitingForWriteTurn {
        bool operator==(const StopWaitingForWriteTurn&) const = default;
    };
    // A write of this program was given up before any git of it ran (the
    // user stopped waiting for the turn, quit or left the repository):
    // `failure` is what it reports as failed, reduced as such but said as
    // a notice that nothing was done. `path` is the write's repository: one
    // left meanwhile touches nothing of the one open now.
    struct WriteGivenUp {
        std::string path;
        std::shared_ptr<const WorkspaceAction> failure;
        bool operator==(const WriteGivenUp& other) const;
    };
    struct AbortOperation {
        bool operator==(const AbortOperation&) const = default;
    };
    struct OperationAborted {
        // Whether uncommitted changes were kept in a recovery point first.
        bool kept = true;
        bool operator==(const OperationAborted&) const = default;
    };
    struct ContinueOperation {
        bool operator==(const ContinueOperation&) const = default;
    };
    struct ConflictHandled {
        bool operator==(const ConflictHandled&) const = default;
    };

    using Value = std::variant<StatusLoaded, StatusFailed, BranchesLoaded, RemoteLoaded, StashesLoaded, StashesFailed, TagsLoaded,
        WorktreesLoaded, WorktreeChanged, WorktreeChecked, WorktreesFailed, CreateTag, StashOperationDone, StashOperationFailed, SetTab, Focus,
        CycleFocus, Scroll, ScrollDiffHorizontally, BeginDiffTextSelection, ExtendDiffTextSelection,
        EndDiffTextSelection, SelectFile, MoveFileSelection, ToggleInclude, SetFilterFocused, ToggleLine, ToggleHunk,
        SetLineRange, MoveDiffCursor, MoveDiffCursorTo, DiffLoaded, DiffFailed, Committed, CommitFailed,
        AmendMessageLoaded, Amended, DiscardConfirmed, Ignore, Ignored, IgnoreFailed, Discarded, DiscardFailed,
        UndoneCommit, UndoFailed, HistoryLoaded, HistoryFailed, SelectCommit, MoveCommitSelection, CommitFilesLoaded,
        CommitFilesFailed, SelectCommitFile, MoveCommitFileSelection, CommitDiffLoaded, CommitDiffFailed, Sync, SyncFinished,
        SyncFailed, ChecksLoaded, Merge, MergeFinished, MergeFailed, MergeMessageLoaded, Revert, CherryPick, Reset,
        EditHistory, Rebase, OperationFinished, OperationFailed, ResolveConflict, MarkResolved, ConflictLoaded,
        ChooseConflict, MoveConflictCursor, RenameBranch, DeleteBranch, DeleteNeedsForce, SwitchBranch, CreateBranch,
        BranchOperationDone, BranchOperationFailed, FilesChanged, ToggleAll, ToggleCursorLine, ToggleCursorHunk,
        Commit, BeginAmend, CancelAmend, Undo, Restored, AutoFetchTick, AbortOperation, OperationAborted,
        ContinueOperation, ConflictHandled, StatusOverdue, UnfinishedRestoreFound, CancelSync, SyncCancelled,
        InterruptedCommitFinished, StoppedStashDropSettled, LeftoversSettled, LeftoversReleased, OperationReleased,
        WriteTurnWaitChanged, StopWaitingForWriteTurn, WriteGivenUp, DeletionBackupRead, WriteStarted, WriteRunsLong, WriteEnded>;
    Value value;

    // Defined, for every case, in the .cpp: building one of the last cases
    // in place costs the compiler work for each case before it, which would
    // otherwise be repeated in every file that builds actions.
    template <CaseOf<Value> Case>
    WorkspaceAction(Case action);  // NOLINT: implicit on purpose

    // Special members and equality are compiled once, in the .cpp.
    WorkspaceAction(const WorkspaceAction&);
    WorkspaceAction(WorkspaceAction&&) noexcept;
    WorkspaceAction& operator=(const WorkspaceAction&);
    WorkspaceAction& operator=(WorkspaceAction&&) noexcept;
    ~WorkspaceAction();
    bool operator==(const WorkspaceAction&) const;
};

}  // namespace tarv::features
