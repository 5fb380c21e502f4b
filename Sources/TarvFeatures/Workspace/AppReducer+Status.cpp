// The status refresh: merging a fresh working-tree status into the Changes
// tab, the file list's selection, the diff of the selected file, and the
// reads a status calls for (conflict documents, a queued refresh, the merge
// message, history and branches after HEAD moved).
#include <algorithm>
#include <exception>
#include <filesystem>
#include <iterator>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"

namespace tarv::features {

namespace {

// Keeps in `paths` (a set or map by path) only the paths the status lists.
// Nothing is done when it is empty, as it is while every file is included:
// then a refresh costs no pass over the status here.
template <class PathKeyed>
void keepListed(PathKeyed& paths, const std::vector<core::FileChange>& files) {
    if (paths.empty()) return;
    std::set<std::string_view> listed;
    for (const auto& file : files) {
        if (paths.contains(file.path)) listed.insert(file.path);
    }
    std::erase_if(paths, [&](const auto& entry) {
        if constexpr (requires { entry.first; }) {
            return !listed.contains(entry.first);
        } else {
            return !listed.contains(entry);
        }
    });
}

// A file seen for the first time is included; one the user excluded stays
// excluded while it keeps showing up; nothing outside the status is kept.
// Inclusion is kept as its exceptions (`excluded`), so only they and the
// line selections are brought within the new status's paths.
void reconcilePaths(ChangesState& changes, const std::vector<core::FileChange>& files) {
    keepListed(changes.excluded, files);
    keepListed(changes.partial, files);
}

// A submodule whose changes are all inside it has nothing here to commit (a
// commit of it fails with git's whole status): it is listed but never
// included, so the commit's count leaves it out. One that gets a change
// this repository can commit (a new commit checked out in it) is included
// as a file seen for the first time is: it left `excluded` on the way in.
void keepSubmodulesOut(ChangesState& changes, const std::vector<core::FileChange>& files) {
    changes.insideSubmodules.clear();
    for (const auto& file : files) {
        if (!file.changesOnlyInside()) continue;
        changes.insideSubmodules.insert(file.path);
        changes.excluded.erase(file.path);
        changes.partial.erase(file.path);
    }
}

// A copy set aside (FileChange::isAsideCopy) is no change of the user's: it
// arrives left out of the commit, and from then on only the user's tick
// decides, as for any file. One that leaves the status and comes back
// arrives anew.
void keepCopiesOut(ChangesState& changes, const std::vector<core::FileChange>& files) {
    std::set<std::string> copies;
    for (const auto& file : files) {
        if (!file.isAsideCopy) continue;
        if (!changes.asideCopies.contains(file.path)) {
            changes.excluded.insert(file.path);
            changes.partial.erase(file.path);
        }
        copies.insert(file.path);
    }
    changes.asideCopies = std::move(copies);
}

// The selected path stays while the file list shows it; otherwise the first
// visible file is selected, or nothing (with an empty diff pane).
void reconcileSelection(WorkspaceState& workspace) {
    ChangesState& changes = workspace.changes;
    const auto visible = changes.visibleFiles(workspace.status);
    if (changes.selectedPath && visible.indexOf(*changes.selectedPath)) return;
    if (visible.empty()) {
        changes.selectedPath.reset();
        changes.diff = DiffViewState(workspace.splitDiff);
    } else {
        changes.selectedPath = visible[0].path;
    }
}

// Keeps the documents of the files still conflicted and reads each of them
// again.
AppEffect reloadConflicts(const AppReducer& reducer, WorkspaceState& workspace) {
    std::vector<AppEffect> reads;
    std::set<std::string> conflicted;
    for (const auto& file : workspace.status.files) {
        if (file.kind != core::ChangeKind::conflicted) continue;
        conflicted.insert(file.path);
        reads.push_back(reducer.loadConflict(workspace, file.path));
    }
    const auto gone = [&](const auto& entry) { return !conflicted.contains(entry.first); };
    std::erase_if(workspace.changes.conflicts, gone);
    std::erase_if(workspace.changes.conflictTexts, gone);
    return AppEffect::merge(std::move(reads));
}

bool isMerging(const std::optional<core::RepositoryOperation>& operation) {
    return operation == core::RepositoryOperation::merge;
}

// No merge is in progress (any more: it was committed, aborted or ended
// elsewhere): the title the program filled in for it leaves the box, and
// so does the rest of its message where it is still as filled in; what the
// user typed stays. A commit waiting or running keeps its box as it is.
void clearMergeTitle(WorkspaceState& workspace) {
    workspace.mergeMessageTooLong = false;
    if (!workspace.autoSummary || workspace.commitBoxLocked()) return;
    if (workspace.summary.text() == *workspace.autoSummary) {
        workspace.summary = core::EditableText("", false);
        if (workspace.description.text() == workspace.autoDescription) {
            workspace.description = core::EditableText("", true);
        }
    }
    workspace.autoSummary.reset();
    workspace.autoDescription.clear();
}

// Whether the changes queued during a read that began at `startedAt` may
// be missing from what it read.
bool queuedChangesMissed(const WorkspaceState& workspace, std::optional<core::WatchedChange::Instant> startedAt) {
    return !startedAt || workspace.queuedChangeSeenAt >= *startedAt;
}

}  // namespace

AppEffect AppReducer::statusLoaded(WorkspaceState& workspace, core::WorkingTreeStatus status,
                                    std::optional<core::WatchedChange::Instant> startedAt) const {
    const bool wasMerging = isMerging(workspace.status.operation);
    const bool wasLoaded = workspace.isStatusLoaded;
    const core::BranchStatus previousBranch = workspace.status.branch;

    workspace.status = std::move(status);
    workspace.isStatusLoaded = true;
    workspace.isRefreshing = false;
    workspace.branchAwaitsStatus = false;
    workspace.statusReadFrom = startedAt;
    reconcilePaths(workspace.changes, workspace.status.files);
    keepSubmodulesOut(workspace.changes, workspace.status.files);
    keepCopiesOut(workspace.changes, workspace.status.files);
    reconcileSelection(workspace);
    syncFileListSelection(workspace);

    std::vector<AppEffect> effects;
    effects.push_back(reloadConflicts(*this, workspace));
    if (const core::FileChange* file = workspace.changes.selectedFile(workspace.status)) {
        const bool sameFile = workspace.changes.diff.path == file->path;
        effects.push_back(loadDiff(workspace, *file, sameFile));
    }
    if (workspace.refreshQueued) {
        workspace.refreshQueued = false;
        if (queuedChangesMissed(workspace, startedAt)) effects.push_back(reloadStatus(workspace));
    }
    const std::string summary = workspace.summary.text();
    const bool summaryIsOurs = summary.empty() || workspace.autoSummary == summary;
    if (isMerging(workspace.status.operation) && !wasMerging) {
        workspace.mergeMessageTooLong = false;
        if (summaryIsOurs) effects.push_back(loadMergeMessage(workspace.path));
    }
    if (!isMerging(workspace.status.operation)) clearMergeTitle(workspace);
    // While another program's git still works on the operation, its end is
    // waited for, once (see OperationReleased).
    const bool othersWork = !workspace.status.operationHolders.empty();
    if (othersWork != workspace.awaitsOperationRelease) {
        workspace.awaitsOperationRelease = othersWork;
        effects.push_back(othersWork ? awaitOperationRelease(workspace.path) : AppEffect::cancel("operationRelease"));
    }
    const core::BranchStatus& branch = workspace.status.branch;
    const bool headMoved = wasLoaded && (branch.objectID != previousBranch.objectID || branch.head != previousBranch.head);
    if (headMoved || workspace.headReadsDue) effects.push_back(headReads(workspace));
    return AppEffect::merge(std::move(effects));
}

AppEffect AppReducer::headReads(WorkspaceState& workspace) const {
    workspace.headReadsDue = false;
    return AppEffect::merge(loadHistory(workspace.path, 0), loadBranches(workspace.path));
}

void AppReducer::syncFileListSelection(WorkspaceState& workspace) const {
    ChangesState& changes = workspace.changes;
    const auto visible = changes.visibleFiles(workspace.status);
    const std::int64_t count = visible.size();
    const std::int64_t rows = workspace.viewports.fileList;
    changes.list.clamp(count, rows);
    const auto found = changes.selectedPath ? visible.indexOf(*changes.selectedPath) : std::nullopt;
    if (!found) {
        changes.list.selected.reset();
        return;
    }
    changes.list.select(*found, count, rows);
}

AppEffect AppReducer::loadDiff(WorkspaceState& workspace, const core::FileChange& file, bool keepContent) const {
    // A copy set aside is never read by git (what stands at a generated
    // name may be a FIFO or a link someone put there): the pane says what
    // it is instead, and a read of the file shown before is stopped.
    if (file.isAsideCopy) {
        if (!keepContent) workspace.changes.diff.begin(file.path);
        workspace.changes.diff.isLoading = false;
        return AppEffect::cancel("diff");
    }
    if (keepContent) {
        workspace.changes.diff.reload();
    } else {
        workspace.changes.diff.begin(file.path);
    }
    return AppEffect::run("diff", [repository = dependencies_.repository, path = workspace.path, file](
                                      AppEffect::Send send, std::stop_token stop) {
        // A newer selection replaced this read: whatever it found is stale.
        try {
            core::Diff diff = repository->diff(path, file, stop);
            if (!stop.stop_requested()) send(WorkspaceAction::DiffLoaded{file.path, std::move(diff)});
        } catch (...) {
            if (!stop.stop_requested()) {
                send(WorkspaceAction::DiffFailed{file.path, ErrorText::describe(std::current_exception())});
            }
        }
    });
}

AppEffect AppReducer::reloadStatus(WorkspaceState& workspace) const {
    workspace.isRefreshing = true;
    const std::int64_t read = ++workspace.statusReadsAsked;
    // A write that waits for another's turn has changed nothing yet, and
    // may wait for minutes: the screen follows the repository meanwhile.
    if (workspace.writeTurnHolders) return openingStatus(workspace.path, read);
    return refreshStatus(workspace.path, read);
}

AppEffect AppReducer::filesChanged(WorkspaceState& workspace,
                                    std::optional<core::WatchedChange::Instant> seenAt) const {
    // Seen before the status on screen was read (often the tail of a write
    // this program made): that status shows it.
    if (seenAt && workspace.statusReadFrom && *seenAt < *workspace.statusReadFrom) return AppEffect::none();
    if (workspace.isRefreshing) {
        // The read under way (or waiting for a write to end) may have begun
        // before the change: whether to read again is decided when it ends.
        const auto seen = seenAt.value_or(core::WatchedChange::Instant::max());
        if (!workspace.refreshQueued || seen > workspace.queuedChangeSeenAt) workspace.queuedChangeSeenAt = seen;
        workspace.refreshQueued = true;
        return AppEffect::none();
    }
    return reloadStatus(workspace);
}

AppEffect AppReducer::loadMergeMessage(const std::string& path) const {
    return AppEffect::run("mergeMessage", [repository = dependencies_.repository, path](AppEffect::Send send,
                                                                                      std::stop_token stop) {
        try {
            if (auto message = repository->pendingMergeMessage(path, stop); message && !message->empty()) {
                send(WorkspaceAction::MergeMessageLoaded{std::move(*message)});
            }
        } catch (const std::filesystem::filesystem_error& error) {
            // Too long to edit here: nothing of it goes into the box, so
            // nothing of it is committed cut short.
            if (error.code() == std::errc::file_too_large) send(WorkspaceAction::MergeMessageLoaded{"", true});
        } catch (...) {
            // Without the message the summary stays as it is.
        }
    });
}

}  // namespace tarv::features
