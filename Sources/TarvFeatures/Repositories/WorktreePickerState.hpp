#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TarvCore/Models/ListScroll.hpp"
#include "TarvCore/Models/Worktree.hpp"

namespace tarv::features {

// The worktree picker: the repository's worktrees and the list's scroll and
// selection.
struct WorktreePickerState {
    // In the order the port returned them.
    std::vector<core::Worktree> worktrees;
    core::ListScroll list;
    // Why the last read of the list failed, as the error describer says it
    // (no row is shown meanwhile); none once a read succeeds.
    std::optional<std::string> failure = std::nullopt;
    // The last list held more worktrees than the file watcher follows one by
    // one: it is read again on a timer while the picker is open.
    bool readOnTimer = false;
    // The path of the worktree the user asked to remove: when the next
    // list read no longer holds it, the row that took its place is chosen.
    std::optional<std::string> removing = std::nullopt;

    WorktreePickerState() = default;
    // Offset 0; row 0 selected, nothing when there are no worktrees.
    explicit WorktreePickerState(std::vector<core::Worktree> worktrees);
    WorktreePickerState(std::vector<core::Worktree> worktrees, core::ListScroll list)
        : worktrees(std::move(worktrees)), list(std::move(list)) {}

    bool operator==(const WorktreePickerState&) const = default;
};

}  // namespace tarv::features
