// Worktrees: the picker's list, opening the one chosen there, adding a
// worktree for a new branch beside the repository, and removing the one
// selected in the picker.
//
// A worktree whose folder is gone is never opened: that would leave the
// repository the user works in for one git cannot read, which closes it.
// The main worktree and the one open here are never removed. "Open here" is
// decided on the folder, not on its spelling: the reducer refuses a path
// that only differs by "/", "." or ".." at once, and the job compares the
// canonical paths (symbolic links resolved) before git runs. Adding and
// removing run as "worktreeChange" and are never stopped half-way.
#include <exception>
#include <filesystem>
#include <utility>
#include <variant>

#include "TarvCore/Ports/FileStore.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvCore/Rules/Trimmed.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/App/GivenUp.hpp"
#include "TarvFeatures/Overlay/KeptSelection.hpp"

namespace tarv::features {

namespace {

// The path without ".", "..", repeated or trailing "/"; no disk access.
std::string tidied(const std::string& path) {
    std::string result = std::filesystem::path(path).lexically_normal().string();
    while (result.size() > 1 && result.ends_with('/')) result.pop_back();
    return result;
}

// Both paths name the same folder on disk; when that cannot be told, their
// tidied spellings decide.
bool sameFolder(const core::FileStore& files, const std::string& a, const std::string& b) {
    try {
        return files.canonicalPath(a) == files.canonicalPath(b);
    } catch (...) {
        return tidied(a) == tidied(b);
    }
}

}  // namespace

AppEffect AppReducer::reloadWorktrees(const std::string& path) const {
    return AppEffect::run("worktrees", [repository = dependencies_.repository, path](AppEffect::Send send,
                                                                                    std::stop_token stop) {
        try {
            send(WorkspaceAction::WorktreesLoaded{repository->worktrees(path, stop)});
        } catch (...) {
            if (stop.stop_requested()) return;
            send(GivenUp::reported(path, std::current_exception(), WorkspaceAction::BranchOperationFailed{ErrorText::describe(std::current_exception())}));
        }
    });
}

void AppReducer::worktreesLoaded(AppState& state, std::vector<core::Worktree> worktrees) const {
    auto* picker = state.overlay ? std::get_if<WorktreePickerState>(&state.overlay->value) : nullptr;
    if (!picker) return;
    keepSelection(picker->list, picker->worktrees, worktrees, [](const core::Worktree& each) { return each.path; },
                  state.viewports.picker);
    picker->worktrees = std::move(worktrees);
}

AppEffect AppReducer::openWorktree(const AppState& state, const std::string& path) const {
    return AppEffect::run(std::nullopt, [repository = dependencies_.repository, path,
                                         from = state.workspace->path](AppEffect::Send send, std::stop_token stop) {
        bool exists = true;  // a check that fails proves nothing: the open says what it finds
        try {
            exists = repository->repositoryExists(path, stop);
        } catch (...) {
        }
        send(WorkspaceAction::WorktreeChecked{path, from, exists});
    });
}

AppEffect AppReducer::worktreeChecked(AppState& state, const std::string& path, const std::string& from,
                                      bool exists) const {
    // Another repository opened meanwhile: the choice was made in the other.
    if (state.workspace->path != from) return AppEffect::none();
    if (exists) return open(state, path);
    // The repository open stays as it is; an open picker shows git's own
    // word on the worktree (prunable) with the list read again.
    AppEffect toast = showToast(state, core::Text::worktreeFolderGone(), true);
    const bool listed = state.overlay && std::holds_alternative<WorktreePickerState>(state.overlay->value);
    return AppEffect::merge(std::move(toast), listed ? reloadWorktrees(from) : AppEffect::none());
}

AppEffect AppReducer::worktreeChanged(AppState& state, core::Text text) const {
    AppEffect toast = showToast(state, std::move(text), false);
    const std::string& path = state.workspace->path;
    return AppEffect::merge(std::move(toast), reloadWorktrees(path), loadBranches(path));
}

AppEffect AppReducer::removeSelectedWorktree(AppState& state, const WorktreePickerState& picker) const {
    if (!state.workspace || !picker.list.selected) return AppEffect::none();
    const std::int64_t row = *picker.list.selected;
    if (row < 0 || row >= static_cast<std::int64_t>(picker.worktrees.size())) return AppEffect::none();
    const core::Worktree& worktree = picker.worktrees[static_cast<std::size_t>(row)];
    const std::string& open = state.workspace->path;
    if (worktree.isMain || tidied(worktree.path) == tidied(open)) {
        return showToast(state, core::Text::worktreeCannotRemove(), true);
    }
    return namedWrite(*state.workspace, core::Text::writeRunningOther(), AppEffect::write("worktreeChange", writeLane(open),
                            [repository = dependencies_.repository, files = dependencies_.files, open,
                             target = worktree.path](AppEffect::Send send, std::stop_token stop) {
        try {
            GivenUp::unlessGivenUp(stop);
            if (sameFolder(*files, target, open)) {
                send(AppAction::Notice{core::Text::worktreeCannotRemove(), true});
                return;
            }
            repository->removeWorktree(open, target, std::stop_token());
            send(WorkspaceAction::WorktreeChanged{core::Text::toastWorktreeRemoved(target)});
        } catch (...) {
            send(GivenUp::reported(open, std::current_exception(), WorkspaceAction::BranchOperationFailed{ErrorText::describe(std::current_exception())}));
        }
    }));
}

AppEffect AppReducer::addWorktree(AppState& state, const NewWorktreeState& prompt) const {
    AppEffect write = AppEffect::write("worktreeChange", writeLane(prompt.repositoryPath),
                          [repository = dependencies_.repository, repositoryPath = prompt.repositoryPath,
                           destination = prompt.destination(),
                           branch = core::trimmed(prompt.branch.text())](AppEffect::Send send, std::stop_token stop) {
                              try {
                                  GivenUp::unlessGivenUp(stop);
                                  repository->addWorktree(repositoryPath, destination, branch, std::stop_token());
                                  send(WorkspaceAction::WorktreeChanged{core::Text::toastWorktreeCreated(destination)});
                              } catch (...) {
                                  send(GivenUp::reported(repositoryPath, std::current_exception(),
                                                         WorkspaceAction::BranchOperationFailed{
                                                             ErrorText::describe(std::current_exception())}));
                              }
                          });
    // Named only when it writes the repository open.
    if (!state.workspace) return write;
    return namedWrite(*state.workspace, core::Text::writeRunningOther(), std::move(write));
}

}  // namespace tarv::features
