// Worktrees: the picker's list, opening the one chosen there, adding a
// worktree for a new branch beside the repository, and removing the one
// selected in the picker.
//
// A worktree whose folder is gone is never opened: that would leave the
// repository the user works in for one git cannot read, which closes it.
// It is told as its row says: missing, which git's prune removes; when it
// is locked, git's unlock first (prune leaves a locked worktree listed).
// The list is read by "worktrees" only for an open picker, and stopped,
// git and all, when the picker closes (AppReducer::reduce); a read that
// fails says why in the picker, which then shows no row to act on. The
// watcher tells of changes inside a bounded number of worktrees; a longer
// list is read again on a timer ("worktreesFollow") while the picker shows
// it, so a change to any worktree shows within about two seconds. A list
// that could not be read is read again on that timer too (and on the next
// change seen) until a read shows it; one read runs at a time.
// The main worktree and the one open here are never removed. "Open here" is
// decided on the folder, not on its spelling: the reducer refuses a path
// that only differs by "/", "." or ".." at once, and the job compares the
// canonical paths (symbolic links resolved) before git runs. Adding and
// removing run as "worktreeChange" and are never stopped half-way.
#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <utility>
#include <variant>

#include "TarvCore/Ports/FileStore.hpp"
#include "TarvCore/Ports/FileWatching.hpp"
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

// What a worktree whose folder is gone needs before git's prune removes it.
core::Text folderGone(bool locked) {
    return locked ? core::Text::worktreeFolderGoneLocked() : core::Text::worktreeFolderGone();
}

// How long a list the watcher does not wholly follow waits between reads:
// with the read's own time, a change shows within about two seconds.
constexpr auto followInterval = std::chrono::seconds(1);

const WorktreePickerState* openPicker(const AppState& state) {
    return state.overlay ? std::get_if<WorktreePickerState>(&state.overlay->value) : nullptr;
}

// Reads the list and sends it, or why it could not be read.
AppEffect::Work listWorktrees(std::shared_ptr<core::GitRepositoryClient> repository, std::string path) {
    return [repository = std::move(repository), path = std::move(path)](AppEffect::Send send, std::stop_token stop) {
        try {
            send(WorkspaceAction::WorktreesLoaded{repository->worktrees(path, stop)});
        } catch (...) {
            if (stop.stop_requested()) return;
            send(WorkspaceAction::WorktreesFailed{ErrorText::describe(std::current_exception())});
        }
    };
}

}  // namespace

AppEffect AppReducer::reloadWorktrees(const std::string& path) const {
    // One read at a time: the follow timer waiting goes, and is set again
    // once this read is in.
    return AppEffect::merge(AppEffect::cancel("worktreesFollow"),
                            AppEffect::run("worktrees", listWorktrees(dependencies_.repository, path)));
}

AppEffect AppReducer::followWorktrees(const AppState& state) const {
    const WorktreePickerState* picker = openPicker(state);
    // A list that could not be read is read again so as well, until a read
    // shows it.
    if (!picker || !(picker->readOnTimer || picker->failure) || !state.workspace) return AppEffect::none();
    return AppEffect::after("worktreesFollow", followInterval,
                            listWorktrees(dependencies_.repository, state.workspace->path));
}

AppEffect AppReducer::worktreesLoaded(AppState& state, std::vector<core::Worktree> worktrees) const {
    auto* picker = state.overlay ? std::get_if<WorktreePickerState>(&state.overlay->value) : nullptr;
    if (!picker) return AppEffect::none();
    keepSelection(picker->list, picker->worktrees, worktrees, [](const core::Worktree& each) { return each.path; },
                  state.viewports.picker, std::exchange(picker->removing, std::nullopt));
    picker->worktrees = std::move(worktrees);
    picker->failure.reset();
    picker->readOnTimer = picker->worktrees.size() > core::FileWatching::worktreesFollowedSingly;
    return followWorktrees(state);
}

AppEffect AppReducer::worktreesFailed(AppState& state, std::string message) const {
    auto* picker = state.overlay ? std::get_if<WorktreePickerState>(&state.overlay->value) : nullptr;
    if (!picker) return AppEffect::none();
    // No row stays to open or remove: what it showed may no longer be so.
    // The list is read again on the timer while the failure shows.
    picker->worktrees.clear();
    picker->list = core::ListScroll{};
    picker->failure = std::move(message);
    return followWorktrees(state);
}

AppEffect AppReducer::openWorktree(const AppState& state, const core::Worktree& worktree) const {
    return AppEffect::run(std::nullopt, [repository = dependencies_.repository, path = worktree.path,
                                         locked = worktree.isLocked,
                                         from = state.workspace->path](AppEffect::Send send, std::stop_token stop) {
        bool exists = true;  // a check that fails proves nothing: the open says what it finds
        try {
            exists = repository->repositoryExists(path, stop);
        } catch (...) {
        }
        send(WorkspaceAction::WorktreeChecked{path, from, exists, locked});
    });
}

AppEffect AppReducer::worktreeChecked(AppState& state, const WorkspaceAction::WorktreeChecked& checked) const {
    // Another repository opened meanwhile: the choice was made in the other.
    if (state.workspace->path != checked.from) return AppEffect::none();
    if (checked.exists) return open(state, checked.path);
    // The repository open stays as it is; a picker opened again meanwhile
    // shows git's own word on the worktree (prunable) with the list read
    // again.
    AppEffect toast = showToast(state, folderGone(checked.locked), true);
    return AppEffect::merge(std::move(toast), openPicker(state) ? reloadWorktrees(checked.from) : AppEffect::none());
}

AppEffect AppReducer::worktreeChanged(AppState& state, core::Text text) const {
    AppEffect toast = showToast(state, std::move(text), false);
    const std::string& path = state.workspace->path;
    // The list is read again only for a picker that shows it.
    AppEffect list = openPicker(state) ? reloadWorktrees(path) : AppEffect::none();
    return AppEffect::merge(std::move(toast), std::move(list), loadBranches(path));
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
    auto* shown = state.overlay ? std::get_if<WorktreePickerState>(&state.overlay->value) : nullptr;
    if (shown != nullptr) shown->removing = worktree.path;
    return namedWrite(*state.workspace, core::Text::writeRunningOther(), AppEffect::write("worktreeChange", writeLane(open),
                            [repository = dependencies_.repository, files = dependencies_.files, open,
                             target = worktree.path, missing = worktree.isMissing,
                             locked = worktree.isLocked](AppEffect::Send send, std::stop_token stop) {
        try {
            GivenUp::unlessGivenUp(stop);
            if (sameFolder(*files, target, open)) {
                send(AppAction::Notice{core::Text::worktreeCannotRemove(), true});
                return;
            }
            repository->removeWorktree(open, target, std::stop_token());
            send(WorkspaceAction::WorktreeChanged{core::Text::toastWorktreeRemoved(target)});
        } catch (...) {
            // Git refuses a worktree whose folder is gone in its own words
            // (not a working tree, locked): it is told as its row says.
            if (missing && !GivenUp::wasGivenUp(std::current_exception())) {
                send(AppAction::Notice{folderGone(locked), true});
                return;
            }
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
