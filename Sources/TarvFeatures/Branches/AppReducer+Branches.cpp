// Branches: switching, creating, renaming and deleting (with the forced
// confirmation for a branch that is not fully merged), merging another
// branch into the current one, and what their outcomes do to the workspace;
// the branch list (and the remote) read again when refs or the
// configuration change outside.
//
// A running write is never stopped: a later request with the same job id
// replaces the job in the store, which forgets it without stopping it, so
// no checkout or merge dies half-way, and both outcomes are reported. The
// later request runs after it: the writes of a repository share one lane.
#include <algorithm>
#include <cctype>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "TarvCore/Errors/BranchNotDeleted.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvCore/Rules/BackupNames.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/App/FolderGone.hpp"
#include "TarvFeatures/App/GivenUp.hpp"
#include "TarvFeatures/Branches/BranchRows.hpp"
#include "TarvFeatures/Overlay/DialogTurn.hpp"
#include "TarvFeatures/Overlay/KeptSelection.hpp"

namespace tarv::features {

namespace {

std::string lowerCased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Whether git refused because changes in the working tree are in the way,
// the case a stash would get out of the way.
bool blockedByLocalChanges(const std::string& message) {
    const std::string lower = lowerCased(message);
    for (const char* phrase : {"overwritten", "local changes", "untracked working tree"}) {
        if (lower.find(phrase) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

AppEffect AppReducer::branchJob(WorkspaceState& workspace, core::Text done, BranchWrite write,
                                std::optional<std::string> unforcedDelete) const {
    return namedWrite(workspace, core::Text::writeRunningOther(), AppEffect::write("branch", writeLane(workspace.path),
                            [repository = dependencies_.repository, path = workspace.path, done = std::move(done),
                             write = std::move(write),
                             unforcedDelete = std::move(unforcedDelete)](AppEffect::Send send, std::stop_token stop) {
        try {
            GivenUp::unlessGivenUp(stop);
            std::optional<core::Text> said = write(*repository, path, std::stop_token());
            send(WorkspaceAction::BranchOperationDone{said ? std::move(*said) : done});
        } catch (const core::WriteWarnings& warnings) {
            send(WorkspaceAction::BranchOperationDone{done, ErrorText::describe(warnings)});
        } catch (const core::BranchNotDeleted& refused) {
            if (unforcedDelete && refused.unmergedInto) {
                send(WorkspaceAction::DeleteNeedsForce{*unforcedDelete, refused.unmergedInto, refused.heldBy});
            } else {
                send(WorkspaceAction::BranchOperationFailed{ErrorText::describe(refused)});
            }
        } catch (...) {
            if (FolderGone::report(std::current_exception(), path, send)) return;
            const std::string message = ErrorText::describe(std::current_exception());
            send(GivenUp::reported(path, std::current_exception(), WorkspaceAction::BranchOperationFailed{message}));
        }
    }));
}

AppEffect AppReducer::switchingJob(const std::string& path, SwitchWrite write, SwitchSaid said) const {
    return AppEffect::write("branch", writeLane(path), [repository = dependencies_.repository, path,
                                                        write = std::move(write), said = std::move(said)](
                                                           AppEffect::Send send, std::stop_token stop) {
        // The branch git says it is on goes with the outcome: the picked
        // name may differ ("origin/feature" makes "feature").
        try {
            GivenUp::unlessGivenUp(stop);
            const core::BranchSwitch switched = write(*repository, path, std::stop_token());
            send(WorkspaceAction::BranchOperationDone{said(switched), "", switched.branch, path});
        } catch (const core::WriteWarnings& warnings) {
            const core::BranchSwitch switched{warnings.branch, warnings.keptRef};
            send(WorkspaceAction::BranchOperationDone{said(switched), ErrorText::describe(warnings), switched.branch,
                                                      path});
        } catch (...) {
            if (FolderGone::report(std::current_exception(), path, send)) return;
            const std::string message = ErrorText::describe(std::current_exception());
            send(GivenUp::reported(path, std::current_exception(), WorkspaceAction::BranchOperationFailed{message}));
        }
    });
}

AppEffect AppReducer::reloadAfterHeadChange(WorkspaceState& workspace) const {
    // History and branches follow the status, so that they are read once,
    // for the HEAD it shows.
    workspace.headReadsDue = true;
    return reloadStatus(workspace);
}

AppEffect AppReducer::switchBranch(AppState& state, const std::string& branch) const {
    // The toast also says where the commits a detached HEAD left behind are
    // kept.
    return namedWrite(*state.workspace, core::Text::writeRunningSwitch(), switchingJob(
        state.workspace->path,
        [branch](core::GitRepositoryClient& repository, const std::string& path, std::stop_token stop) {
            return repository.switchBranch(path, branch, stop);
        },
        [branch](const core::BranchSwitch& switched) {
            if (switched.keptRef) return core::Text::toastSwitchedKeepingDetached();
            return core::Text::toastBranchSwitched(switched.branch.value_or(branch));
        }));
}

AppEffect AppReducer::createBranch(AppState& state, const std::string& name,
                                   const std::optional<std::string>& from) const {
    // Creating a branch switches to it.
    return namedWrite(*state.workspace, core::Text::writeRunningSwitch(), switchingJob(
        state.workspace->path,
        [name, from](core::GitRepositoryClient& repository, const std::string& path, std::stop_token stop) {
            return core::BranchSwitch{repository.createBranch(path, name, from, stop), std::nullopt};
        },
        [name](const core::BranchSwitch&) { return core::Text::toastBranchCreated(name); }));
}

AppEffect AppReducer::renameBranch(AppState& state, const std::string& from, const std::string& to) const {
    return branchJob(*state.workspace, core::Text::toastBranchRenamed(to),
                     [from, to](core::GitRepositoryClient& repository, const std::string& path,
                                std::stop_token stop) {
                         repository.renameBranch(path, from, to, stop);
                         return std::optional<core::Text>();
                     });
}

AppEffect AppReducer::deleteBranch(AppState& state, const std::string& name, bool force,
                                   const std::optional<std::string>& keptIn) const {
    return branchJob(
        *state.workspace, core::Text::toastBranchDeleted(name),
        [name, force, named = keptIn.value_or(core::BackupNames::deletedBranch(name))](
            core::GitRepositoryClient& repository, const std::string& path, std::stop_token stop) {
            // The confirmation named where the tip is kept; only a backup
            // that went elsewhere (another program wrote one meanwhile) is
            // named again.
            const std::string kept = repository.deleteBranch(path, name, force, stop);
            if (kept == named) return std::optional<core::Text>();
            return std::optional<core::Text>(core::Text::toastBranchDeleted(name, kept));
        },
        force ? std::nullopt : std::optional<std::string>(name));
}

AppEffect AppReducer::deleteNeedsForce(AppState& state, const WorkspaceAction::DeleteNeedsForce& refused) const {
    // It comes after git refused: keys typed before it is drawn were not
    // meant to confirm it.
    DialogTurn::putUp(state,
                      DeleteBranchState{refused.branch, true, std::nullopt, refused.unmergedInto, refused.heldBy});
    return readDeletionBackup(state.workspace->path, refused.branch);
}

AppEffect AppReducer::readDeletionBackup(const std::string& path, const std::string& branch) const {
    return AppEffect::run("deletionBackup", [repository = dependencies_.repository, path, branch](
                                                AppEffect::Send send, std::stop_token stop) {
        try {
            send(WorkspaceAction::DeletionBackupRead{branch, repository->deletedBranchBackup(path, branch, stop)});
        } catch (...) {
            // The confirmation keeps naming the usual place.
        }
    });
}

AppEffect AppReducer::deletionBackupRead(AppState& state, const std::string& branch,
                                         const std::string& backup) const {
    auto* deletion = state.overlay ? std::get_if<DeleteBranchState>(&state.overlay->value) : nullptr;
    if (!deletion || deletion->name != branch) return AppEffect::none();
    if (backup == core::BackupNames::deletedBranch(branch)) {
        deletion->keptIn.reset();
    } else {
        deletion->keptIn = backup;
    }
    return AppEffect::none();
}

AppEffect AppReducer::branchOperationDone(AppState& state, core::Text text, std::string warnings) const {
    WorkspaceState& workspace = *state.workspace;
    workspace.changes.selectedPath.reset();
    AppEffect toast = showToast(state, std::move(text), false);
    if (!warnings.empty()) {
        showNotice(state, core::Text::writeWarningsTitle(), core::Text::raw(""), std::move(warnings));
    }
    return AppEffect::merge(std::move(toast), reloadAfterHeadChange(workspace));
}

AppEffect AppReducer::refsChanged(WorkspaceState& workspace) const {
    // Before the first status the opening reads them; after a write that
    // moved HEAD or branch heads, the branches are read with the status
    // after it (`headReadsDue`).
    if (!workspace.openingRestRead) return AppEffect::none();
    AppEffect remote = rereadRemote(workspace);
    if (workspace.headReadsDue) return remote;
    return AppEffect::merge(loadBranches(workspace.path), std::move(remote));
}

AppEffect AppReducer::rereadRemote(const WorkspaceState& workspace) const {
    return AppEffect::run("remote", [repository = dependencies_.repository, path = workspace.path,
                                     shown = workspace.remoteURL](AppEffect::Send send, std::stop_token stop) {
        // Most changes of refs leave the remote as it was: only a new one
        // is told (it is recorded and its checks are read).
        std::optional<std::string> url;
        try {
            url = repository->remoteURL(path, "origin", stop);
        } catch (...) {
            return;  // the remote shown stays
        }
        if (url != shown && !stop.stop_requested()) send(WorkspaceAction::RemoteLoaded{std::move(url)});
    });
}

void AppReducer::branchesLoaded(AppState& state, std::vector<core::Branch> branches) const {
    WorkspaceState& workspace = *state.workspace;
    auto* picker = state.overlay ? std::get_if<BranchPickerState>(&state.overlay->value) : nullptr;
    if (!picker || picker->tab != BranchPickerState::Tab::branches) {
        workspace.branches = std::move(branches);
        return;
    }
    // The branch chosen stays chosen by its name (a local branch and a
    // remote one of the same name are two), or the nearest one left.
    const std::string filter = picker->filter.text();
    const auto rows = BranchRows::selectable(branches, filter);
    keepSelection(picker->list, BranchRows::selectable(workspace.branches, filter), rows,
                  [](const core::Branch& each) { return (each.isRemote ? "remote " : "local ") + each.name; },
                  state.viewports.picker);
    workspace.branches = std::move(branches);
}

AppEffect AppReducer::branchOperationFailed(AppState& state, const std::string& message) const {
    std::string body = message;
    if (blockedByLocalChanges(message)) body += "\n\n" + core::Text::stashSuggestion().render(state.language);
    showNotice(state, core::Text::errorTitle(), core::Text::raw(std::move(body)));
    // A checkout that failed half-way may have moved HEAD or files: the
    // screen shows where it stopped, not a read taken while it ran.
    return reloadAfterHeadChange(*state.workspace);
}

AppEffect AppReducer::merge(AppState& state, const std::string& branch) const {
    const std::string& path = state.workspace->path;
    return namedWrite(*state.workspace, core::Text::writeRunningOther(), AppEffect::write("merge", writeLane(path), [repository = dependencies_.repository, path, branch](
                                                          AppEffect::Send send, std::stop_token stop) {
        try {
            GivenUp::unlessGivenUp(stop);
            core::MergeResult result = repository->merge(path, branch, std::stop_token());
            send(WorkspaceAction::MergeFinished{branch, std::move(result)});
        } catch (const core::WriteWarnings& warnings) {
            send(WorkspaceAction::MergeFinished{branch, core::MergeResult::merged(), ErrorText::describe(warnings)});
        } catch (...) {
            if (FolderGone::report(std::current_exception(), path, send)) return;
            send(GivenUp::reported(path, std::current_exception(), WorkspaceAction::MergeFailed{ErrorText::describe(std::current_exception())}));
        }
    }));
}

AppEffect AppReducer::mergeFinished(AppState& state, const std::string& branch, const core::MergeResult& result,
                                    std::string warnings) const {
    WorkspaceState& workspace = *state.workspace;
    AppEffect reloads = reloadAfterHeadChange(workspace);
    if (const auto* conflicts = std::get_if<core::MergeResult::Conflicts>(&result.value)) {
        showNotice(state, core::Text::mergeConflictsTitle(),
                   core::Text::mergeConflictsBody(static_cast<std::int64_t>(conflicts->paths.size())));
        return AppEffect::merge(std::move(reloads), loadMergeMessage(workspace.path));
    }
    const bool upToDate = std::holds_alternative<core::MergeResult::UpToDate>(result.value);
    AppEffect toast =
        showToast(state, upToDate ? core::Text::toastMergeUpToDate() : core::Text::toastMerged(branch), false);
    if (!warnings.empty()) {
        showNotice(state, core::Text::writeWarningsTitle(), core::Text::raw(""), std::move(warnings));
    }
    return AppEffect::merge(std::move(reloads), std::move(toast));
}

AppEffect AppReducer::mergeFailed(AppState& state, const std::string& message) const {
    showNotice(state, core::Text::errorTitle(), core::Text::raw(message));
    return reloadAfterHeadChange(*state.workspace);
}

}  // namespace tarv::features
