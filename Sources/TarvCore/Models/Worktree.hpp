#pragma once

#include <optional>
#include <string>

namespace tarv::core {

// One worktree of the repository.
struct Worktree {
    // The worktree's directory.
    std::string path;
    // Its checked-out branch; none when detached.
    std::optional<std::string> branch = std::nullopt;
    // The commit id checked out.
    std::string head;
    // The repository's main worktree.
    bool isMain = false;
    // Its folder (or the ".git" file in it) is gone: git marks it prunable,
    // or, when it is locked (which git never prunes), the folder was looked
    // at.
    bool isMissing = false;
    // Locked (`git worktree lock`): git neither prunes nor removes it until
    // it is unlocked.
    bool isLocked = false;

    bool operator==(const Worktree&) const = default;
};

}  // namespace tarv::core
