#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Models/PartialSelection.hpp"
#include "TarvCore/Models/ShownHead.hpp"

namespace tarv::core {

// What goes into a commit: whole paths and line-level partial files.
struct CommitSelection {
    // Paths committed with all their changes.
    std::vector<std::string> wholePaths;
    std::vector<PartialSelection> partials = {};
    // Where the screen showed the commit going: the branch (none: a
    // detached HEAD) and its tip (empty: no commit yet). A commit finding
    // HEAD elsewhere, or at another commit, once the index is locked is
    // refused: it would go on work the screen never showed. None: not
    // checked.
    std::optional<ShownHead> shownHead = std::nullopt;
    // The screen showed a merge in progress, which this commit completes:
    // it may be empty then (every conflict resolved to the current side),
    // and is refused as empty once the merge has ended.
    bool completesMerge = false;

    bool isEmpty() const { return wholePaths.empty() && partials.empty(); }

    bool operator==(const CommitSelection&) const = default;
};

}  // namespace tarv::core
