/*
 * Derives what the workspace screen may offer from the state it holds: whether a commit or the
 * undo of one is possible, which head, branch name, sync counts and running write to show, and the
 * facts the sync rules need. Each method reads `status`, the working tree status last loaded,
 * together with the commit box, the change selection and the sync and write records, and none
 * changes the state. hasConflictedFile is the shared test for a conflicted file in a status.
 */
#include "TarvFeatures/Workspace/WorkspaceState.hpp"

#include <algorithm>
#include <utility>

#include "TarvCore/Rules/Trimmed.hpp"

namespace tarv::features {

namespace {

bool hasConflictedFile(const core::WorkingTreeStatus& status) {
    return std::any_of(status.files.begin(), status.files.end(),
                       [](const core::FileChange& file) { return file.kind == core::ChangeKind::conflicted; });
}

}  // namespace

WorkspaceState::WorkspaceState(std::string path, std::string name, std::optional<std::string> remoteURL)
    : path(std::move(path)), name(std::move(name)), remoteURL(std::move(remoteURL)) {}

// During any operation other than a merge the summary is not checked: only conflicted files left,
// or a commit already running, block the commit.
bool WorkspaceState::canCommit() const {
    const auto& operation = status.operation;
    if (operation && *operation != core::RepositoryOperation::merge) {
        return !hasConflictedFile(status) && !isCommitting;
    }
    const std::string summaryText = summary.text();
    // A summary of only whitespace counts as empty; for example "   " trims to nothing and blocks
    // the commit.
    if (core::trimmedView(summaryText).empty()) return false;
    if (isCommitting) return false;
    if (operation) return !hasConflictedFile(status);
    // Outside a merge a commit needs something to take; a merge with every
    // conflict settled completes even when its result equals HEAD (every
    // file resolved to the current side).
    return isAmending || changes.includedCount(status) > 0;
}

// HEAD must point at a commit, and that commit must not yet be on the upstream: either there is no
// upstream, or the branch is at least one commit ahead. An upstream with ahead 0 blocks the undo.
bool WorkspaceState::canUndoCommit() const {
    const auto& branch = status.branch;
    return branch.objectID.has_value() && (!branch.upstream.has_value() || branch.ahead > 0);
}

core::ShownHead WorkspaceState::shownHead() const {
    // An unborn branch has no object ID, so it is shown with an empty one.
    return core::ShownHead{status.branch.head, status.branch.objectID.value_or("")};
}

std::string WorkspaceState::currentBranch() const {
    // A detached HEAD has no branch name, so it is named "HEAD".
    return status.branch.head.value_or("HEAD");
}

core::SyncContext WorkspaceState::syncContext() const {
    core::SyncContext context;
    context.hasRemote = remoteURL.has_value();
    context.hasBranch = status.branch.head.has_value();
    context.hasUpstream = status.branch.upstream.has_value();
    context.ahead = status.branch.ahead;
    context.behind = status.branch.behind;
    context.lastFetched = sync.lastFetched;
    context.now = 0;
    return context;
}

std::int64_t WorkspaceState::includedCount() const {
    return changes.includedCount(status);
}

bool WorkspaceState::hasUnresolvedConflicts() const {
    return status.operation.has_value() && hasConflictedFile(status);
}

// Returns the first running write marked as named, as a pointer into runningWrites; if none is
// marked, it returns null.
const RunningWrite* WorkspaceState::namedWrite() const {
    // While the writes wait for the repository's turn, the band says so.
    if (writeTurnHolders) return nullptr;
    const auto found = std::find_if(runningWrites.begin(), runningWrites.end(),
                                    [](const RunningWrite& write) { return write.isNamed; });
    return found == runningWrites.end() ? nullptr : &*found;
}

// Counts taken before a sync stand only while their branch equals HEAD's, and two absent names
// also match. For example, counts taken for main give way to the status's live ahead/behind once
// HEAD is on feature.
SyncState::Counts WorkspaceState::shownCounts() const {
    // Those of another branch (switched to meanwhile) tell nothing of this one.
    if (sync.countsBefore && sync.countsBefore->branch == status.branch.head) return *sync.countsBefore;
    return SyncState::Counts{status.branch.head, status.branch.ahead, status.branch.behind};
}

WorkspaceState::WorkspaceState(const WorkspaceState&) = default;
WorkspaceState::WorkspaceState(WorkspaceState&&) noexcept = default;
WorkspaceState& WorkspaceState::operator=(const WorkspaceState&) = default;
WorkspaceState& WorkspaceState::operator=(WorkspaceState&&) noexcept = default;
WorkspaceState::~WorkspaceState() = default;
bool WorkspaceState::operator==(const WorkspaceState&) const = default;

}  // namespace tarv::features
