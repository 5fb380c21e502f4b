#include "TarvFeatures/Stash/StashPage.hpp"

#include "TarvFeatures/Overlay/StashPickerState.hpp"

namespace tarv::features::StashPage {

WorkspaceAction::StashesLoaded read(core::RepositoryReading& repository, const std::string& path,
                                    std::stop_token stop) {
    constexpr auto page = static_cast<std::size_t>(StashPickerState::pageSize);
    WorkspaceAction::StashesLoaded loaded{repository.stashes(path, StashPickerState::pageSize + 1, stop)};
    loaded.more = loaded.entries.size() > page;
    if (loaded.more) loaded.entries.resize(page);
    return loaded;
}

}  // namespace tarv::features::StashPage
