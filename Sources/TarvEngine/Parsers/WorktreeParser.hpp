#pragma once

#include <string_view>
#include <vector>

#include "TarvCore/Models/Worktree.hpp"

namespace tarv::engine {

// Reads `git worktree list --porcelain` into worktrees, the main one first.
// Bare worktrees and blocks without a path are skipped; one git marks
// "prunable" (its folder is gone) is kept and marked missing, one git marks
// "locked" (with or without a reason) is marked locked. Git never says a
// locked worktree is prunable: whether its folder is there is for the
// caller to look.
struct WorktreeParser {
    static std::vector<core::Worktree> parse(std::string_view output);
};

}  // namespace tarv::engine
