/*
 * Reads pages of the stash list for the picker. Each read asks for one entry more than wanted, and
 * `cut` turns that extra entry into the `more` flag and drops it. `readAfter` starts its read at
 * the last row shown and checks that row's commit. If the list changed since, it falls back to
 * `read` from the top.
 */
#include "TarvFeatures/Stash/StashPage.hpp"

#include <algorithm>

#include "TarvFeatures/Overlay/StashPickerState.hpp"

namespace tarv::features::StashPage {

namespace {

constexpr std::int64_t page = StashPickerState::pageSize;

// `entries` cut to `wanted`, with whether it held more.
void cut(WorkspaceAction::StashesLoaded& loaded, std::int64_t wanted) {
    loaded.more = static_cast<std::int64_t>(loaded.entries.size()) > wanted;
    if (loaded.more) loaded.entries.resize(static_cast<std::size_t>(wanted));
}

}  // namespace

WorkspaceAction::StashesLoaded read(core::RepositoryReading& repository, const std::string& path,
                                    std::stop_token stop, std::int64_t count) {
    // A count below one page, such as the default 0, still reads a full page.
    const std::int64_t wanted = std::max(count, page);
    WorkspaceAction::StashesLoaded loaded{repository.stashPage(path, 0, wanted + 1, stop)};
    cut(loaded, wanted);
    return loaded;
}

WorkspaceAction::StashesLoaded readAfter(core::RepositoryReading& repository, const std::string& path,
                                         std::int64_t loaded, const std::string& boundary, std::stop_token stop) {
    if (loaded <= 0) return read(repository, path, stop);
    // The boundary entry, the page, and one more to tell whether git lists
    // more still.
    WorkspaceAction::StashesLoaded next{repository.stashPage(path, loaded - 1, page + 2, stop)};
    // The boundary is gone or has moved, so the list changed. The fresh read replaces the rows
    // shown instead of being appended to them.
    if (next.entries.empty() || next.entries.front().commit != boundary) {
        return read(repository, path, stop, loaded + page);
    }
    // Drops the boundary row, which is already shown. That leaves the page plus at most one extra
    // entry for `cut` to judge.
    next.entries.erase(next.entries.begin());
    cut(next, page);
    // `stashesLoaded` appends this page only while `skip` still equals the picker's row count.
    next.skip = loaded;
    return next;
}

}  // namespace tarv::features::StashPage
