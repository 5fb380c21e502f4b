#pragma once

#include <cstdint>
#include <stop_token>
#include <string>

#include "TarvCore/Ports/RepositoryReading.hpp"
#include "TarvFeatures/Workspace/WorkspaceAction.hpp"

namespace tarv::features::StashPage {

// The newest `count` entries of the stash list of `path` (at least
// StashPickerState::pageSize), and whether git lists more: one entry more
// is asked for, and dropped again. A stash log of millions of entries is
// never read whole, however often it is read again. Throws what the read
// throws.
WorkspaceAction::StashesLoaded read(core::RepositoryReading& repository, const std::string& path,
                                    std::stop_token stop, std::int64_t count = 0);

// The page that follows the `loaded` entries shown, the last of which is
// `boundary` (its commit id). The read starts at that entry, so a list that
// changed since (it is no longer there) is told apart: the list is then
// read again from the top, as far down as was shown plus a page, and
// replaces the one shown. Throws what the read throws.
WorkspaceAction::StashesLoaded readAfter(core::RepositoryReading& repository, const std::string& path,
                                         std::int64_t loaded, const std::string& boundary, std::stop_token stop);

}  // namespace tarv::features::StashPage
