/*
 * Defines out of line the special members of WorkspaceAction, a wrapper around a std::variant of
 * action cases, so that the code building and copying that variant is generated in this one file.
 * Other files can only construct an action from a case listed here, because the constructor
 * template's body exists in this file alone. The copy constructor and copy assignment both rebuild
 * the variant through copyThroughMove. Moves and destruction are defaulted, and equality defers to
 * the variant's own comparison. WriteGivenUp's equality, which the variant comparison uses for
 * that case, is also defined here.
 */
#include "TarvFeatures/Workspace/WorkspaceAction.hpp"

namespace tarv::features {

// Compilation stops here whenever a case is added to or removed from WorkspaceAction::Value. That
// prompts an update to the instantiation list below, which holds 112 lines, one per case. Without
// a matching line, code elsewhere that builds the new case would compile, but it would fail to
// link. The constructor template's body exists only in this file, so no other file can instantiate
// it.
static_assert(std::variant_size_v<WorkspaceAction::Value> == 112);

// With ninety-eight cases, building a case in place makes the compiler
// generate one step per case before it. Every way into the variant here (the
// case constructors, copies, assignments) therefore goes through the one
// path that moves a case in, so those steps are generated once, in this file.

template <CaseOf<WorkspaceAction::Value> Case>
WorkspaceAction::WorkspaceAction(Case action) : value(std::in_place_type<Case>, std::move(action)) {}

// Explicit instantiations of the case constructor, one per alternative of Value. The variant's
// alternatives decide the order, not this list, and so does which index each case takes. Keeping
// the list in the header's order only makes a missing case easier to spot.
template WorkspaceAction::WorkspaceAction(WorkspaceAction::StatusLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::StatusFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::BranchesLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::RemoteLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::StashesLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::StashesFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::TagsLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::WorktreesLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::WorktreeChanged);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::WorktreeChecked);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::WorktreesFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::CreateTag);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::StashOperationDone);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::StashOperationFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::SetTab);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Focus);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::CycleFocus);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Scroll);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ScrollDiffHorizontally);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::BeginDiffTextSelection);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ExtendDiffTextSelection);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::EndDiffTextSelection);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::SelectFile);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::MoveFileSelection);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ToggleInclude);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::SetFilterFocused);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ToggleLine);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ToggleHunk);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::SetLineRange);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::MoveDiffCursor);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::MoveDiffCursorTo);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::DiffLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::DiffFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Committed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::CommitFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::InterruptedCommitFinished);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::StoppedStashDropSettled);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::LeftoversSettled);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::LeftoversReleased);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::OperationReleased);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::WriteTurnWaitChanged);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::StopWaitingForWriteTurn);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::WriteGivenUp);

// Compares the paths first, and the failures only when the paths match. When either failure is
// absent, the two actions are equal only if both are absent. So two actions with no failure
// compare equal, and one with a failure never equals one without. When both are present, the
// failures are compared by content, not by identity. Two WriteGivenUp actions for the same path
// therefore compare equal when their failures hold equal values in separate objects.
bool WorkspaceAction::WriteGivenUp::operator==(const WriteGivenUp& other) const {
    if (path != other.path) return false;
    if (!failure || !other.failure) return failure == other.failure;
    return *failure == *other.failure;
}
// The instantiation list resumes after WriteGivenUp's equality. These lines follow the same rule
// as the ones above it, and they count toward the same total that the static_assert checks.
template WorkspaceAction::WorkspaceAction(WorkspaceAction::AmendMessageLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Amended);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::DiscardConfirmed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Ignore);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Ignored);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::IgnoreFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Discarded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::DiscardFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::UndoneCommit);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::UndoFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::HistoryLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::HistoryFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::SelectCommit);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::MoveCommitSelection);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::CommitFilesLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::CommitFilesFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::SelectCommitFile);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::MoveCommitFileSelection);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::CommitDiffLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::CommitDiffFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Sync);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::SyncFinished);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::SyncFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ChecksLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Merge);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::MergeFinished);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::MergeFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::MergeMessageLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Revert);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::CherryPick);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Reset);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::EditHistory);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Rebase);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::OperationFinished);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::OperationFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ResolveConflict);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::MarkResolved);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ConflictLoaded);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ChooseConflict);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::MoveConflictCursor);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::RenameBranch);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::DeleteBranch);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::DeleteNeedsForce);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::SwitchBranch);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::CreateBranch);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::BranchOperationDone);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::BranchOperationFailed);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::FilesChanged);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ToggleAll);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ToggleCursorLine);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ToggleCursorHunk);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Commit);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::BeginAmend);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::CancelAmend);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Undo);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::Restored);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::AutoFetchTick);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::StatusOverdue);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::UnfinishedRestoreFound);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::CancelSync);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::SyncCancelled);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::AbortOperation);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::OperationAborted);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ContinueOperation);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::ConflictHandled);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::DeletionBackupRead);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::WriteStarted);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::WriteRunsLong);
template WorkspaceAction::WorkspaceAction(WorkspaceAction::WriteEnded);

// Builds the variant from copyThroughMove's result rather than copying other.value directly. A
// direct copy of the variant would generate per-case copy steps in every file that copies an
// action.
WorkspaceAction::WorkspaceAction(const WorkspaceAction& other) : value(copyThroughMove(other.value)) {}
// Defaulted moves stay noexcept. This lets containers of actions move them on reallocation instead
// of copying them through copyThroughMove.
WorkspaceAction::WorkspaceAction(WorkspaceAction&&) noexcept = default;
WorkspaceAction& WorkspaceAction::operator=(const WorkspaceAction& other) {
    // The self-assignment check skips the copyThroughMove call and the variant assignment when an
    // action is assigned to itself. In that case the value is left as it was.
    if (this != &other) value = copyThroughMove(other.value);
    return *this;
}
WorkspaceAction& WorkspaceAction::operator=(WorkspaceAction&&) noexcept = default;
// Defined here rather than in the header, so that destroying the variant, which dispatches over
// every case, is also generated once in this file.
WorkspaceAction::~WorkspaceAction() = default;
// Actions holding different cases are never equal. When the cases match, that case's own
// operator== decides the result. WriteGivenUp, for example, is compared with the operator defined
// above.
bool WorkspaceAction::operator==(const WorkspaceAction& other) const {
    return value == other.value;
}

}  // namespace tarv::features
