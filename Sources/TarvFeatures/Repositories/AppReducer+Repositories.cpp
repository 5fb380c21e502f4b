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
// the picker reads the stored list again when it opens.
#include <algorithm>
#include <utility>
#include <variant>

#include "TarvCore/Models/RegistryChange.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvCore/Ports/RepositoryRegistry.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/Repositories/RepositoryRows.hpp"

namespace tarv::features {

namespace {

// The lane of the registry's writes (no repository's lane).
constexpr const char* registryLane = "registry";

// An open picker's selection, within its rows of the registry as it is now.
void keepPickerSelection(AppState& state) {
    if (!state.overlay) return;
    auto* picker = std::get_if<RepositoryPickerState>(&state.overlay->value);
    if (picker == nullptr) return;
    const auto rows = RepositoryRows::selectable(state.repositories, picker->filter.text());
    picker->list.clamp(static_cast<std::int64_t>(rows.size()), state.viewports.picker);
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

AppEffect AppReducer::changeRegistry(AppState& state, core::RegistryChange change) const {
    state.repositories = change.appliedTo(std::move(state.repositories));
    keepPickerSelection(state);
    const std::int64_t asked = ++state.registryChangesAsked;
    return AppEffect::write("registry", registryLane, [registry = dependencies_.registry, change = std::move(change),
                                                        asked](AppEffect::Send send, std::stop_token) {
        // Never stopped, not even at quit: a change is a small local write,
        // and one given up would be lost to every later run.
        std::vector<core::RepositoryEntry> stored;
        try {
            stored = registry->apply(change, std::stop_token());
        } catch (...) {
            return;  // the list in memory holds for this run
        }
        send(AppAction::RegistryRefreshed{std::move(stored), asked});
    });
}

AppEffect AppReducer::readRegistry(const AppState& state) const {
    return AppEffect::afterWrites("registryRead", registryLane,
                                  [registry = dependencies_.registry, asked = state.registryChangesAsked](
                                      AppEffect::Send send, std::stop_token stop) {
                                      std::vector<core::RepositoryEntry> stored;
                                      try {
                                          stored = registry->load(stop);
                                      } catch (...) {
                                          return;  // the list in memory stays
                                      }
                                      send(AppAction::RegistryRefreshed{std::move(stored), asked});
                                  });
}

AppEffect AppReducer::openRepositoryPicker(AppState& state) const {
    state.overlay = RepositoryPickerState();
    return readRegistry(state);
}

AppEffect AppReducer::registryRefreshed(AppState& state, std::vector<core::RepositoryEntry> entries,
                                        std::int64_t changesAsked) const {
    if (changesAsked != state.registryChangesAsked) return AppEffect::none();
    state.repositories = std::move(entries);
    keepPickerSelection(state);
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
