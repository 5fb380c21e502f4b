/*
 * Turns the workspace's write flags and counters into a list of write kinds, at most one of each,
 * and compares two such lists, taken before and after a change, to find the kinds that ended.
 * ofFailure maps a failure action to its kind where only one kind reports that failure.
 */
#include "TarvFeatures/Workspace/WritesUnderWay.hpp"

#include <algorithm>
#include <variant>

#include "TarvFeatures/Workspace/WorkspaceAction.hpp"
#include "TarvFeatures/Workspace/WorkspaceState.hpp"

namespace tarv::features::WritesUnderWay {

using core::WriteKind;

std::vector<WriteKind> of(const WorkspaceState& workspace) {
    std::vector<WriteKind> writes;
    if (workspace.isSettlingLeftovers) {
        // Which kind it is depends on leftoversFound: the opening check until something left is
        // found, and settling after that.
        writes.push_back(workspace.leftoversFound ? WriteKind::settleLeftovers : WriteKind::openingCheck);
    }
    if (workspace.isCommitting) writes.push_back(workspace.committingAmend ? WriteKind::amend : WriteKind::commit);
    // Any number of running discards counts as a single discard entry.
    if (workspace.discardsRunning > 0) writes.push_back(WriteKind::discard);
    if (workspace.isUndoing) writes.push_back(WriteKind::undo);
    if (workspace.isStashing) writes.push_back(WriteKind::stash);
    if (workspace.replaysRunning > 0) writes.push_back(WriteKind::historyChange);
    // Of the sync activities, only pulling counts as a write here.
    if (workspace.sync.activity == SyncState::Activity::pulling) writes.push_back(WriteKind::pull);
    return writes;
}

std::vector<WriteKind> ended(const std::vector<WriteKind>& before, const std::vector<WriteKind>& after) {
    std::vector<WriteKind> gone;
    for (const WriteKind write : before) {
        // A linear search for each kind. For example, before {commit, discard} and after {discard}
        // give {commit}.
        if (std::find(after.begin(), after.end(), write) == after.end()) gone.push_back(write);
    }
    return gone;
}

std::optional<WriteKind> ofFailure(const WorkspaceAction& failure) {
    using WA = WorkspaceAction;
    if (std::holds_alternative<WA::CommitFailed>(failure.value)) return WriteKind::commit;
    if (std::holds_alternative<WA::DiscardFailed>(failure.value)) return WriteKind::discard;
    if (std::holds_alternative<WA::UndoFailed>(failure.value)) return WriteKind::undo;
    if (std::holds_alternative<WA::StashOperationFailed>(failure.value)) return WriteKind::stash;
    // A sync failure counts as a pull's only when its action says pull; other sync failures give
    // none.
    if (const auto* sync = std::get_if<WA::SyncFailed>(&failure.value); sync && sync->action == core::SyncAction::pull) {
        return WriteKind::pull;
    }
    return std::nullopt;
}

}  // namespace tarv::features::WritesUnderWay
