#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Models/PartialSelection.hpp"

namespace tarv::core {

// What goes into a commit: whole paths and line-level partial files.
struct CommitSelection {
    // Paths committed with all their changes.
    std::vector<std::string> wholePaths;
    std::vector<PartialSelection> partials = {};
    // Where the screen showed the commit going: "refs/heads/<name>", or
    // "HEAD" for a detached HEAD. A commit finding HEAD elsewhere once the
    // index is locked is refused; none: not checked.
    std::optional<std::string> shownHead = std::nullopt;
    // The commit the screen showed at HEAD. An amend finding another commit
    // there once the index is locked is refused: it would replace a commit
    // the screen never showed (a commit builds on whatever the tip is then);
    // none: not checked.
    std::optional<std::string> shownTip = std::nullopt;

    bool isEmpty() const { return wholePaths.empty() && partials.empty(); }

    bool operator==(const CommitSelection&) const = default;
};

}  // namespace tarv::core
