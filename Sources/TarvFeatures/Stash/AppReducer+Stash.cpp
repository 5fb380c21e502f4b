// Stashes: saving the working tree's changes, and restoring or dropping the
// stash chosen in the picker. All three run as the job "stash".
//
// A stash job is never stopped half-way (its port call gets a token nothing
// triggers), and while one runs (`WorkspaceState::isStashing`) the others are
// ignored. The job reads the stash list again right after its write and
// reports it before its outcome (success or failure), so by the time a restore or drop is
// accepted again the picker shows the list git now holds.
//
// A row acts on its stash's commit id, not on its place in the list: a stash
// made meanwhile (in another terminal, say) moves the others down, and the
// write finds the chosen one where it is then, or refuses when it is gone.
#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/App/GivenUp.hpp"
#include "TarvFeatures/App/FolderGone.hpp"
#include "TarvFeatures/Overlay/KeptSelection.hpp"
#include "TarvFeatures/Stash/StashPage.hpp"

namespace tarv::features {

namespace {

using Repository = std::shared_ptr<core::GitRepositoryClient>;
// One write of the stash family, given the repository and its path.
using StashWrite = std::function<void(core::GitRepositoryClient&, const std::string&)>;

AppEffect stashJob(Repository repository, std::string path, StashWrite write, core::Text done) {
    std::string lane = AppReducer::writeLane(path);
    return AppEffect::write("stash", std::move(lane),
                            [repository = std::move(repository), path = std::move(path), write = std::move(write),
                             done = std::move(done)](AppEffect::Send send, std::stop_token stop) {
        std::optional<std::string> failure;
        std::exception_ptr error;
        std::string warnings;
        try {
            GivenUp::unlessGivenUp(stop);
            write(*repository, path);
        } catch (const core::WriteWarnings& reported) {
            warnings = ErrorText::describe(reported);
        } catch (...) {
            if (FolderGone::report(std::current_exception(), path, send)) return;
            error = std::current_exception();
            failure = ErrorText::describe(error);
        }
        // Given up, it changed nothing: and its repository may have been
        // left meanwhile, whose list the screen no longer shows.
        if (GivenUp::wasGivenUp(error)) {
            send(GivenUp::reported(path, error, WorkspaceAction::StashOperationFailed{std::move(*failure)}));
            return;
        }
        try {
            send(StashPage::read(*repository, path, std::stop_token()));
        } catch (...) {
            // The outcome reloads the list once more.
        }
        if (failure) {
            send(GivenUp::reported(path, error, WorkspaceAction::StashOperationFailed{std::move(*failure)}));
        } else {
            send(WorkspaceAction::StashOperationDone{done, std::move(warnings)});
        }
    });
}

// The entry under the picker's selection, when a restore or drop may act on
// it now.
const core::StashEntry* actionableEntry(const AppState& state, const StashPickerState& picker) {
    if (!state.workspace || state.workspace->isStashing || !picker.list.selected) return nullptr;
    const std::int64_t selected = *picker.list.selected;
    if (selected < 0 || selected >= static_cast<std::int64_t>(picker.entries.size())) return nullptr;
    return &picker.entries[static_cast<std::size_t>(selected)];
}

}  // namespace

AppEffect AppReducer::stashChanges(AppState& state) const {
    if (!state.workspace || state.workspace->isStashing) return AppEffect::none();
    WorkspaceState& workspace = *state.workspace;
    if (workspace.status.files.empty()) return showToast(state, core::Text::nothingToStash(), false);
    std::string message = workspace.currentBranch() + " \u00B7 " + std::to_string(state.now);
    workspace.isStashing = true;
    return namedWrite(workspace, core::Text::writeRunningStash(), stashJob(
        dependencies_.repository, workspace.path,
        [message = std::move(message)](core::GitRepositoryClient& repository, const std::string& path) {
            repository.stash(path, message, std::stop_token());
        },
        core::Text::toastStashed()));
}

AppEffect AppReducer::restoreSelectedStash(AppState& state, const StashPickerState& picker) const {
    const core::StashEntry* entry = actionableEntry(state, picker);
    if (!entry) return AppEffect::none();
    std::string commit = entry->commit;
    state.overlay.reset();
    state.workspace->isStashing = true;
    return namedWrite(*state.workspace, core::Text::writeRunningStashRestore(), stashJob(
        dependencies_.repository, state.workspace->path,
        [commit = std::move(commit)](core::GitRepositoryClient& repository, const std::string& path) {
            repository.restoreStash(path, commit, std::stop_token());
        },
        core::Text::toastStashRestored()));
}

AppEffect AppReducer::dropSelectedStash(AppState& state, const StashPickerState& picker) const {
    const core::StashEntry* entry = actionableEntry(state, picker);
    if (!entry) return AppEffect::none();
    std::string commit = entry->commit;
    // The row leaves the open picker at once; the selection stays on its
    // row, or the new last one.
    const auto row = static_cast<std::size_t>(*picker.list.selected);
    std::vector<core::StashEntry> remaining = picker.entries;
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(row));
    StashPickerState shown(std::move(remaining));
    if (!shown.entries.empty()) shown.list.selected = static_cast<std::int64_t>(std::min(row, shown.entries.size() - 1));
    if (state.overlay && state.overlay->kind() == Overlay::Kind::stashes) state.overlay = std::move(shown);
    state.workspace->isStashing = true;
    return namedWrite(*state.workspace, core::Text::writeRunningStashDrop(), stashJob(
        dependencies_.repository, state.workspace->path,
        [commit = std::move(commit)](core::GitRepositoryClient& repository, const std::string& path) {
            repository.dropStash(path, commit, std::stop_token());
        },
        core::Text::toastStashDropped()));
}

void AppReducer::stashesLoaded(AppState& state, std::vector<core::StashEntry> entries, bool more) const {
    auto* picker = state.overlay ? std::get_if<StashPickerState>(&state.overlay->value) : nullptr;
    if (picker) {
        keepSelection(picker->list, picker->entries, entries, [](const core::StashEntry& each) { return each.commit; },
                      state.viewports.picker);
        picker->entries = entries;
        picker->isLoading = false;
        picker->more = more;
    }
    state.workspace->stashes = std::move(entries);
    state.workspace->stashesRead = true;
    state.workspace->moreStashes = more;
}

AppEffect AppReducer::stashOperationDone(AppState& state, core::Text text, std::string warnings) const {
    WorkspaceState& workspace = *state.workspace;
    workspace.isStashing = false;
    AppEffect toast = showToast(state, std::move(text), false);
    if (!warnings.empty()) {
        state.overlay = Overlay::message(core::Text::writeWarningsTitle(), core::Text::raw(""), std::move(warnings));
    }
    return AppEffect::merge(std::move(toast), reloadStatus(workspace), loadStashes(workspace.path));
}

AppEffect AppReducer::stashOperationFailed(AppState& state, const std::string& message) const {
    state.workspace->isStashing = false;
    state.overlay = Overlay::message(core::Text::errorTitle(), core::Text::raw(message));
    // A restore that failed part-way may have changed files.
    return AppEffect::merge(reloadStatus(*state.workspace), loadStashes(state.workspace->path));
}

}  // namespace tarv::features
