// Opening an entry of the registry of known repositories: its folder is
// checked first; an entry whose folder is gone is dropped from the registry
// (and from an open picker) instead of being opened. A check that fails
// proves nothing: the entry stays and the open goes ahead (and reports its
// own failure). The open repository whose folder disappears (git found it
// gone) is closed the same way, back to the list of repositories.
//
// Other running copies of the program share the stored registry: each
// change is made to the stored list as it is then (never a whole list
// written over it), the list that results replaces the one in memory, and
// the picker reads the stored list when it opens and again every second
// while it is open. A change that could not be stored (another copy's lock
// held past the wait, no space, a read-only folder, a read that failed)
// stays in the list in memory for the run, over every stored list read, is
// stored with the next change (the registry keeps it; each write sends only
// its own change) or at quit, and is said once. A stored list that cannot be
// read never replaces the list in memory: the picker says so.
#include <algorithm>
#include <cerrno>
#include <exception>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include "TarvCore/Errors/RegistryLockError.hpp"
#include "TarvCore/Models/RegistryChange.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvCore/Ports/RepositoryRegistry.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/Overlay/KeptSelection.hpp"
#include "TarvFeatures/Repositories/RepositoryRows.hpp"

namespace tarv::features {

namespace {

// The lane of the registry's writes (no repository's lane).
constexpr const char* registryLane = "registry";

// How many of the registry changes asked are known stored: all but the
// unsaved ones, which are the last asked.
std::int64_t changesStored(const AppState& state) {
    return state.registryChangesAsked - std::ssize(state.registryUnsaved);
}

// Why a registry change was not stored, from what its write threw.
core::RegistryFailure registryFailure(const std::exception_ptr& error) {
    using Reason = core::RegistryFailure::Reason;
    try {
        std::rethrow_exception(error);
    } catch (const core::RegistryLockError& refused) {
        return refused.failure;
    } catch (const std::filesystem::filesystem_error& failed) {
        const std::error_code code = failed.code();
        if (code == std::errc::no_space_on_device || code.value() == EDQUOT) {
            return {Reason::noSpace, std::nullopt, failed.path1().parent_path().string()};
        }
        if (code == std::errc::read_only_file_system || code == std::errc::permission_denied ||
            code == std::errc::operation_not_permitted) {
            return {Reason::readOnly, std::nullopt, failed.path1().parent_path().string()};
        }
    } catch (...) {
    }
    return {Reason::other, std::nullopt, ErrorText::describe(error)};
}

// `entries` as the list in memory. An open picker keeps the repository it
// had selected, by its path, wherever its row went (another copy added or
// removed some above it); when another copy removed it, none is selected.
// One this copy removed (`ownChange`: its folder was found gone as the user
// chose it) hands the selection on to the row that took its place.
void showList(AppState& state, std::vector<core::RepositoryEntry> entries, bool ownChange = false) {
    auto* picker = state.overlay ? std::get_if<RepositoryPickerState>(&state.overlay->value) : nullptr;
    if (picker != nullptr) {
        const std::string filter = picker->filter.text();
        const auto before = RepositoryRows::selectable(state.repositories, filter);
        std::optional<std::string> removed;
        const std::optional<std::int64_t> chosen = picker->list.selected;
        if (ownChange && chosen && *chosen >= 0 && *chosen < std::ssize(before)) {
            removed = before[static_cast<std::size_t>(*chosen)].path;
        }
        keepSelection(picker->list, before, RepositoryRows::selectable(entries, filter),
                      [](const core::RepositoryEntry& each) { return each.path; }, state.viewports.picker, removed);
    }
    state.repositories = std::move(entries);
}

// A stored list, with this copy's changes not yet stored made over it, as
// the list in memory.
void showStoredList(AppState& state, std::vector<core::RepositoryEntry> entries) {
    for (const auto& change : state.registryUnsaved) entries = change.appliedTo(std::move(entries));
    showList(state, std::move(entries));
}

}  // namespace

AppEffect AppReducer::openFromList(const std::string& path) const {
    return AppEffect::run(std::nullopt, [repository = dependencies_.repository, path](AppEffect::Send send,
                                                                                     std::stop_token stop) {
        bool exists = true;  // an entry is never dropped because the check itself failed
        try {
            exists = repository->repositoryExists(path, stop);
        } catch (...) {
            exists = true;
        }
        send(AppAction::RepositoryChecked{path, exists});
    });
}

AppEffect AppReducer::repositoryChecked(AppState& state, const std::string& path, bool exists) const {
    if (exists) return open(state, path);
    const bool wasOpen = state.workspace && state.workspace->path == path;
    AppEffect closed = wasOpen ? closeGoneWorkspace(state) : AppEffect::none();
    auto& entries = state.repositories;
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const core::RepositoryEntry& entry) { return entry.path == path; });
    if (found == entries.end()) {
        if (wasOpen) {
            closed = AppEffect::merge(std::move(closed),
                                      showToast(state, core::Text::toastRepositoriesMissing({path}), false));
        }
        return closed;
    }
    std::string name = found->name;
    AppEffect save = changeRegistry(state, core::RegistryChange::Remove{{path}});
    return AppEffect::merge(std::move(closed), std::move(save),
                            showToast(state, core::Text::toastRepositoriesMissing({std::move(name)}), false));
}

namespace {

// The write that stores `changes` (and the changes the registry could not
// store before them), reporting through the `through`th change asked.
AppEffect registryWrite(std::shared_ptr<core::RepositoryRegistry> registry, std::vector<core::RegistryChange> changes,
                        std::vector<core::RepositoryEntry> held, std::int64_t through) {
    return AppEffect::write(
        "registry", registryLane,
        [registry = std::move(registry), changes = std::move(changes), held = std::move(held), through](
            AppEffect::Send send, std::stop_token stop) {
            core::RegistrySaved saved;
            try {
                saved = registry->apply(changes, held, stop);
            } catch (...) {
                send(AppAction::RegistryNotSaved{registryFailure(std::current_exception()), through});
                return;
            }
            send(AppAction::RegistrySaved{std::move(saved.entries), through, std::move(saved.keptAside)});
        });
}

RepositoryPickerState* openPicker(AppState& state) {
    return state.overlay ? std::get_if<RepositoryPickerState>(&state.overlay->value) : nullptr;
}

}  // namespace

AppEffect AppReducer::changeRegistry(AppState& state, core::RegistryChange change) const {
    showList(state, change.appliedTo(state.repositories), true);
    state.registryUnsaved.push_back(change);
    const std::int64_t through = ++state.registryChangesAsked;
    return registryWrite(dependencies_.registry, {std::move(change)}, state.repositories, through);
}

AppEffect AppReducer::storeUnsavedRegistry(const AppState& state) const {
    if (state.registryUnsaved.empty()) return AppEffect::none();
    return registryWrite(dependencies_.registry, {}, state.repositories, state.registryChangesAsked);
}

AppEffect AppReducer::readRegistry(const AppState& state) const {
    return AppEffect::afterWrites(
        "registryRead", registryLane,
        [registry = dependencies_.registry, stored = changesStored(state)](AppEffect::Send send,
                                                                            std::stop_token stop) {
            std::vector<core::RepositoryEntry> entries;
            try {
                entries = registry->load(stop);
            } catch (...) {
                send(AppAction::RegistryUnread{});  // the list in memory stays
                return;
            }
            send(AppAction::RegistryRefreshed{std::move(entries), stored});
        },
        registryReadWait);
}

AppEffect AppReducer::followRegistry(const AppState& state) const {
    if (!state.overlay || !std::holds_alternative<RepositoryPickerState>(state.overlay->value)) {
        return AppEffect::none();
    }
    return AppEffect::merge(readRegistry(state),
                            AppEffect::after("registryFollow", registryFollowInterval,
                                             [](AppEffect::Send send, std::stop_token) {
                                                 send(AppAction::RegistryFollow{});
                                             }));
}

AppEffect AppReducer::openRepositoryPicker(AppState& state) const {
    state.overlay = RepositoryPickerState();
    return followRegistry(state);
}

AppEffect AppReducer::registryRefreshed(AppState& state, std::vector<core::RepositoryEntry> entries,
                                        std::int64_t stored) const {
    if (stored != changesStored(state)) return AppEffect::none();
    showStoredList(state, std::move(entries));
    if (auto* picker = openPicker(state)) picker->unreadSaid = false;
    return AppEffect::none();
}

AppEffect AppReducer::registryUnread(AppState& state) const {
    auto* picker = openPicker(state);
    if (picker == nullptr || picker->unreadSaid) return AppEffect::none();
    picker->unreadSaid = true;
    return showToast(state, core::Text::repositoryListUnread(), true);
}

AppEffect AppReducer::registrySaved(AppState& state, std::vector<core::RepositoryEntry> entries, std::int64_t through,
                                    std::optional<std::string> keptAside) const {
    const std::int64_t newlyStored = through - changesStored(state);
    if (newlyStored <= 0) return AppEffect::none();
    auto& unsaved = state.registryUnsaved;
    unsaved.erase(unsaved.begin(), unsaved.begin() + std::min<std::int64_t>(newlyStored, std::ssize(unsaved)));
    showStoredList(state, std::move(entries));
    state.registryFailure.reset();
    // The file kept aside is named whole: a toast would cut it.
    if (keptAside) showNotice(state, core::Text::repositoriesTitle(), core::Text::repositoryListKeptAside(*keptAside));
    return AppEffect::none();
}

AppEffect AppReducer::registryNotSaved(AppState& state, core::RegistryFailure failure, std::int64_t through) const {
    if (through <= changesStored(state)) return AppEffect::none();
    // The reason said at quit is the one known last, never an older one.
    const bool saidBefore = state.registryFailure.has_value();
    state.registryFailure = failure;
    if (saidBefore) return AppEffect::none();
    // Its reason (a process, a folder) and that nothing is lost are read
    // whole.
    showNotice(state, core::Text::errorTitle(), core::Text::repositoryListNotSaved(std::move(failure), false));
    return AppEffect::none();
}

AppEffect AppReducer::closeGoneWorkspace(AppState& state) const {
    state.workspace.reset();
    state.overlay.reset();
    // The jobs that keep the closed repository current end; a write that
    // already runs finishes, and what it reports finds no repository open.
    return AppEffect::merge(AppEffect::cancel("watcher"), AppEffect::cancel("writeTurn"), AppEffect::cancel("autofetch"),
                            AppEffect::cancel("openingRest"), AppEffect::cancel("status"), AppEffect::cancel("diff"),
                            AppEffect::cancel("commitDiff"));
}

}  // namespace tarv::features
