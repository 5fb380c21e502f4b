#pragma once

#include <stop_token>
#include <string>

#include "TarvCore/Ports/RepositoryReading.hpp"
#include "TarvFeatures/Workspace/WorkspaceAction.hpp"

namespace tarv::features::StashPage {

// The first page of the stash list of `path` (StashPickerState::pageSize
// entries), and whether git lists more: one entry more is asked for, and
// dropped again. A stash log of millions of entries is never read whole,
// however often it is read again. Throws what the read throws.
WorkspaceAction::StashesLoaded read(core::RepositoryReading& repository, const std::string& path,
                                    std::stop_token stop);

}  // namespace tarv::features::StashPage
