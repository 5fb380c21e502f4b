// Branches: switching, creating, renaming and deleting (with the forced
// confirmation for a branch that is not fully merged), merging another
// branch into the current one, and what their outcomes do to the workspace.
//
// A running write is never stopped: a later request with the same job id
// replaces the job in the store, which forgets it without stopping it, so
// no checkout or merge dies half-way, and both outcomes are reported. The
// later request runs after it: the writes of a repository share one lane.
#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

#include "TarvCore/Errors/BranchNotDeleted.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvCore/Rules/BackupNames.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/App/FolderGone.hpp"
#include "TarvFeatures/App/GivenUp.hpp"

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

AppEffect AppReducer::branchJob(const WorkspaceState& workspace, core::Text done, BranchWrite write,
                                std::optional<std::string> unforcedDelete, std::optional<std::string> head) const {
    return AppEffect::write("branch", writeLane(workspace.path),
                            [repository = dependencies_.repository, path = workspace.path, done = std::move(done),
                             write = std::move(write), unforcedDelete = std::move(unforcedDelete),
                             head = std::move(head)](AppEffect::Send send, std::stop_token stop) {
        const std::string headPath = head ? path : std::string();
        try {
            GivenUp::unlessGivenUp(stop);
            std::optional<core::Text> said = write(*repository, path, std::stop_token());
            send(WorkspaceAction::BranchOperationDone{said ? std::move(*said) : done, "", head, headPath});
        } catch (const core::WriteWarnings& warnings) {
            send(WorkspaceAction::BranchOperationDone{done, ErrorText::describe(warnings), head, headPath});
        } catch (const core::BranchNotDeleted& refused) {
            if (unforcedDelete && refused.unmergedInto) {
                send(WorkspaceAction::DeleteNeedsForce{*unforcedDelete});
            } else {
                send(WorkspaceAction::BranchOperationFailed{ErrorText::describe(refused)});
            }
        } catch (...) {
            if (FolderGone::report(std::current_exception(), path, send)) return;
            send(GivenUp::reported(path, std::current_exception(),
                                   WorkspaceAction::BranchOperationFailed{ErrorText::describe(std::current_exception())}));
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
    // Its own job rather than `branchJob`: the toast also says where the
    // commits a detached HEAD left behind are kept.
    const std::string& path = state.workspace->path;
    return AppEffect::write("branch", writeLane(path), [repository = dependencies_.repository, path, branch](
                                                          AppEffect::Send send, std::stop_token stop) {
        const auto done = [&](const std::optional<std::string>& kept) {
            return kept ? core::Text::toastSwitchedKeepingDetached() : core::Text::toastBranchSwitched(branch);
        };
        try {
            GivenUp::unlessGivenUp(stop);
            send(WorkspaceAction::BranchOperationDone{
                done(repository->switchBranch(path, branch, std::stop_token())), "", branch, path});
        } catch (const core::WriteWarnings& warnings) {
            send(WorkspaceAction::BranchOperationDone{done(warnings.keptRef), ErrorText::describe(warnings), branch,
                                                      path});
        } catch (...) {
            if (FolderGone::report(std::current_exception(), path, send)) return;
            send(GivenUp::reported(path, std::current_exception(), WorkspaceAction::BranchOperationFailed{ErrorText::describe(std::current_exception())}));
        }
    });
}

AppEffect AppReducer::createBranch(AppState& state, const std::string& name,
                                   const std::optional<std::string>& from) const {
    // Creating a branch switches to it.
    return branchJob(
        *state.workspace, core::Text::toastBranchCreated(name),
        [name, from](core::GitRepositoryClient& repository, const std::string& path, std::stop_token stop) {
            repository.createBranch(path, name, from, stop);
            return std::optional<core::Text>();
        },
        std::nullopt, name);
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

AppEffect AppReducer::deleteNeedsForce(AppState& state, const std::string& branch) const {
    state.overlay = DeleteBranchState{branch, true};
    return readDeletionBackup(state.workspace->path, branch);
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
        state.overlay = Overlay::message(core::Text::writeWarningsTitle(), core::Text::raw(""), std::move(warnings));
    }
    return AppEffect::merge(std::move(toast), reloadAfterHeadChange(workspace));
}

AppEffect AppReducer::branchOperationFailed(AppState& state, const std::string& message) const {
    std::string body = message;
    if (blockedByLocalChanges(message)) body += "\n\n" + core::Text::stashSuggestion().render(state.language);
    state.overlay = Overlay::message(core::Text::errorTitle(), core::Text::raw(std::move(body)));
    return AppEffect::none();
}

AppEffect AppReducer::merge(AppState& state, const std::string& branch) const {
    const std::string& path = state.workspace->path;
    return AppEffect::write("merge", writeLane(path), [repository = dependencies_.repository, path, branch](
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
    });
}

AppEffect AppReducer::mergeFinished(AppState& state, const std::string& branch, const core::MergeResult& result,
                                    std::string warnings) const {
    WorkspaceState& workspace = *state.workspace;
    AppEffect reloads = reloadAfterHeadChange(workspace);
    if (const auto* conflicts = std::get_if<core::MergeResult::Conflicts>(&result.value)) {
        state.overlay =
            Overlay::message(core::Text::mergeConflictsTitle(),
                             core::Text::mergeConflictsBody(static_cast<std::int64_t>(conflicts->paths.size())));
        return AppEffect::merge(std::move(reloads), loadMergeMessage(workspace.path));
    }
    const bool upToDate = std::holds_alternative<core::MergeResult::UpToDate>(result.value);
    AppEffect toast =
        showToast(state, upToDate ? core::Text::toastMergeUpToDate() : core::Text::toastMerged(branch), false);
    if (!warnings.empty()) {
        state.overlay = Overlay::message(core::Text::writeWarningsTitle(), core::Text::raw(""), std::move(warnings));
    }
    return AppEffect::merge(std::move(reloads), std::move(toast));
}

AppEffect AppReducer::mergeFailed(AppState& state, const std::string& message) const {
    state.overlay = Overlay::message(core::Text::errorTitle(), core::Text::raw(message));
    return AppEffect::none();
}

}  // namespace tarv::features
