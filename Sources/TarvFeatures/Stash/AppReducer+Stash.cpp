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

// `shown`: the rows of the stash list on screen, read again after the write.
AppEffect stashJob(Repository repository, std::string path, StashWrite write, core::Text done, std::int64_t shown) {
    std::string lane = AppReducer::writeLane(path);
    return AppEffect::write("stash", std::move(lane),
                            [repository = std::move(repository), path = std::move(path), write = std::move(write),
                             done = std::move(done), shown](AppEffect::Send send, std::stop_token stop) {
        std::optional<std::string> failure;
        std::exception_ptr error;
        std::string warnings;
        bool ownNotice = false;
        try {
            GivenUp::unlessGivenUp(stop);
            write(*repository, path);
        } catch (const core::WriteWarnings& reported) {
            warnings = ErrorText::describe(reported);
            ownNotice = !reported.englishSaid.empty();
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
            send(StashPage::read(*repository, path, std::stop_token(), shown));
        } catch (...) {
            // The outcome reloads the list once more.
        }
        if (failure) {
            send(GivenUp::reported(path, error, WorkspaceAction::StashOperationFailed{std::move(*failure)}));
        } else {
            send(WorkspaceAction::StashOperationDone{done, std::move(warnings), ownNotice});
        }
    });
}

// The entry under the picker's selection, when a restore or drop may act on
// it now.
const core::StashEntry* actionableEntry(const AppState& state, const StashPickerState& picker) {
    if (!state.workspace || state.workspace->isStashing || !picker.list.selected) return nullptr;
    // A move still on its way to the rows it asked for chose nothing yet.
    if (picker.moveLeft > 0) return nullptr;
    const std::int64_t selected = *picker.list.selected;
    if (selected < 0 || selected >= static_cast<std::int64_t>(picker.entries.size())) return nullptr;
    return &picker.entries[static_cast<std::size_t>(selected)];
}

// The open stash picker; null when another overlay or none is open.
StashPickerState* openPicker(AppState& state) {
    return state.overlay ? std::get_if<StashPickerState>(&state.overlay->value) : nullptr;
}

// The rows the open stash picker shows; 0 when it is closed.
std::int64_t shownRows(AppState& state) {
    const StashPickerState* picker = openPicker(state);
    return picker ? static_cast<std::int64_t>(picker->entries.size()) : 0;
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
        core::Text::toastStashed(), shownRows(state)));
}

AppEffect AppReducer::restoreSelectedStash(AppState& state, const StashPickerState& picker) const {
    const core::StashEntry* entry = actionableEntry(state, picker);
    if (!entry) return AppEffect::none();
    std::string commit = entry->commit;
    const std::int64_t shown = static_cast<std::int64_t>(picker.entries.size());
    state.overlay.reset();
    state.workspace->isStashing = true;
    return namedWrite(*state.workspace, core::Text::writeRunningStashRestore(), stashJob(
        dependencies_.repository, state.workspace->path,
        [commit = std::move(commit)](core::GitRepositoryClient& repository, const std::string& path) {
            repository.restoreStash(path, commit, std::stop_token());
        },
        core::Text::toastStashRestored(), shown));
}

AppEffect AppReducer::dropSelectedStash(AppState& state, const StashPickerState& picker) const {
    const core::StashEntry* entry = actionableEntry(state, picker);
    if (!entry) return AppEffect::none();
    std::string commit = entry->commit;
    // The row stays until the list read after the drop says it left: git
    // may take another stash (another program changed the list just
    // before), and the picker never shows gone what is still listed.
    if (StashPickerState* open = openPicker(state)) open->dropping = commit;
    state.workspace->isStashing = true;
    return namedWrite(*state.workspace, core::Text::writeRunningStashDrop(), stashJob(
        dependencies_.repository, state.workspace->path,
        [commit = std::move(commit)](core::GitRepositoryClient& repository, const std::string& path) {
            repository.dropStash(path, commit, std::stop_token());
        },
        core::Text::toastStashDropped(), static_cast<std::int64_t>(picker.entries.size())));
}

AppEffect AppReducer::stashesLoaded(AppState& state, WorkspaceAction::StashesLoaded loaded) const {
    StashPickerState* picker = openPicker(state);
    if (loaded.skip > 0) {
        // A further page, only the one the picker waits for: one asked for
        // before the list was read again belongs to another list.
        const bool awaited = picker && picker->isLoadingMore && !picker->failure &&
                             loaded.skip == static_cast<std::int64_t>(picker->entries.size());
        if (!awaited) return AppEffect::none();
        picker->isLoadingMore = false;
        picker->more = loaded.more;
        picker->entries.insert(picker->entries.end(), std::make_move_iterator(loaded.entries.begin()),
                               std::make_move_iterator(loaded.entries.end()));
        // A move that went past the rows loaded goes on; else the
        // selection may be near the end again.
        if (picker->moveLeft > 0) return moveInStashes(state, std::exchange(picker->moveLeft, 0));
        return loadMoreStashesIfNeeded(state);
    }
    // A read asked for before a further page landed stops short of the
    // rows the dialog shows: it is not the list, which is read again as far
    // down as shown (the rows, and the move or choice on them, stay).
    const bool stopsShort = picker && !picker->failure && loaded.more &&
                            loaded.entries.size() < picker->entries.size();
    const std::int64_t shown = stopsShort ? static_cast<std::int64_t>(picker->entries.size()) : 0;
    AppEffect effect = AppEffect::none();
    if (picker && !stopsShort) effect = showStashesRead(state, *picker, loaded);
    // The workspace keeps the first page, which the picker opens with.
    constexpr auto page = static_cast<std::size_t>(StashPickerState::pageSize);
    state.workspace->moreStashes = loaded.more || loaded.entries.size() > page;
    if (loaded.entries.size() > page) loaded.entries.resize(page);
    state.workspace->stashes = std::move(loaded.entries);
    state.workspace->stashesRead = true;
    if (stopsShort) return loadStashes(state.workspace->path, shown);
    return effect;
}

AppEffect AppReducer::showStashesRead(AppState& state, StashPickerState& picker,
                                      const WorkspaceAction::StashesLoaded& loaded) const {
    const bool hadRows = !picker.entries.empty();
    keepSelection(picker.list, picker.entries, loaded.entries,
                  [](const core::StashEntry& each) { return each.commit; }, state.viewports.picker,
                  std::exchange(picker.dropping, std::nullopt));
    picker.entries = loaded.entries;
    picker.isLoading = false;
    picker.more = loaded.more;
    picker.failure.reset();
    // A page still on its way continues the old list.
    AppEffect stale = picker.isLoadingMore ? AppEffect::cancel("stashesMore") : AppEffect::none();
    picker.isLoadingMore = false;
    // A move under way (End pressed while pages were read) goes on from
    // where its entry is now; one made before any row was shown starts
    // above the first.
    const std::int64_t left = std::exchange(picker.moveLeft, 0);
    if (left <= 0) return stale;
    if (!hadRows) picker.list = core::ListScroll{};
    return AppEffect::merge(std::move(stale), moveInStashes(state, left));
}

AppEffect AppReducer::stashesFailed(AppState& state, std::string message) const {
    StashPickerState* picker = openPicker(state);
    if (!picker) return AppEffect::none();
    // No row stays to act on: what it showed may no longer be so.
    picker->entries.clear();
    picker->list = core::ListScroll{};
    picker->isLoading = false;
    picker->more = false;
    picker->moveLeft = 0;
    const bool pageAwaited = std::exchange(picker->isLoadingMore, false);
    picker->failure = std::move(message);
    return pageAwaited ? AppEffect::cancel("stashesMore") : AppEffect::none();
}

AppEffect AppReducer::loadMoreStashesIfNeeded(AppState& state) const {
    StashPickerState* picker = openPicker(state);
    if (!picker || !state.workspace || !picker->more || picker->isLoadingMore || picker->failure) {
        return AppEffect::none();
    }
    const auto loaded = static_cast<std::int64_t>(picker->entries.size());
    if (loaded == 0) return AppEffect::none();
    // As the history list: within a few rows of the end of the rows loaded,
    // by the selection or by what the list shows.
    const std::int64_t reach = std::max(picker->list.selected.value_or(0) + 10,
                                        picker->list.offset + state.viewports.picker);
    if (reach < loaded - 5 && picker->moveLeft == 0) return AppEffect::none();
    picker->isLoadingMore = true;
    return AppEffect::run("stashesMore", [repository = dependencies_.repository, path = state.workspace->path, loaded,
                                          boundary = picker->entries.back().commit](AppEffect::Send send,
                                                                                    std::stop_token stop) {
        try {
            send(StashPage::readAfter(*repository, path, loaded, boundary, stop));
        } catch (...) {
            if (!stop.stop_requested()) send(WorkspaceAction::StashesFailed{ErrorText::describe(std::current_exception())});
        }
    });
}

AppEffect AppReducer::moveInStashes(AppState& state, std::int64_t by) const {
    StashPickerState* picker = openPicker(state);
    if (!picker) return AppEffect::none();
    const auto rows = static_cast<std::int64_t>(picker->entries.size());
    // Where the move starts (ListScroll::move): the row chosen, else the
    // place a chosen entry left, else above the first row.
    const core::ListScroll& list = picker->list;
    const std::int64_t from = list.selected ? *list.selected : list.vacated ? *list.vacated - 1 : -1;
    picker->list.move(by, rows, state.viewports.picker);
    const std::int64_t past = by > 0 ? by - (rows - 1 - from) : 0;
    // Past the rows loaded, while git lists more or before the list was
    // read: the move goes on when the rows it asked for land.
    const bool rowsToCome = picker->more || picker->isLoading;
    picker->moveLeft = rowsToCome && !picker->failure && past > 0 ? past : 0;
    return loadMoreStashesIfNeeded(state);
}

AppEffect AppReducer::stashOperationDone(AppState& state, core::Text text, std::string warnings,
                                         bool ownNotice) const {
    WorkspaceState& workspace = *state.workspace;
    workspace.isStashing = false;
    AppEffect toast = showToast(state, std::move(text), false);
    if (!warnings.empty()) {
        // git's own lines, or this program's notice, each under its title.
        core::Text title = ownNotice ? core::Text::writeNoticeTitle() : core::Text::writeWarningsTitle();
        showNotice(state, std::move(title), core::Text::raw(""), std::move(warnings));
    }
    return AppEffect::merge(std::move(toast), reloadStatus(workspace), loadStashes(workspace.path, shownRows(state)));
}

AppEffect AppReducer::stashOperationFailed(AppState& state, const std::string& message) const {
    state.workspace->isStashing = false;
    showNotice(state, core::Text::errorTitle(), core::Text::raw(message));
    // A restore that failed part-way may have changed files.
    return AppEffect::merge(reloadStatus(*state.workspace), loadStashes(state.workspace->path, shownRows(state)));
}

}  // namespace tarv::features
