#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "TarvEngine/Service/GitExecutor.hpp"

namespace tarv::engine {

// The checks `git branch -d` makes before it deletes a branch, for a
// deletion made with `update-ref -d` (which makes none of them), read
// without writing anything.
struct BranchDeletionChecks {
    GitExecutor executor;

    // The worktree (its path) that keeps `branch` in use: checked out there,
    // or with HEAD detached by a rebase or a bisection that started on it;
    // none when no worktree does. The worktree of `repository` counts too.
    std::optional<std::string> worktreeUsing(const std::string& repository, const std::string& branch,
                                             std::stop_token stop) const;

    // Where `tip`, the tip of `branch`, is not merged: into the branch's
    // upstream when it has one that resolves, else into HEAD. Returns that
    // reference as shown to the user ("origin/topic", "HEAD"); none when
    // `tip` is in it.
    std::optional<std::string> unmergedInto(const std::string& repository, const std::string& branch,
                                            const std::string& tip, std::stop_token stop) const;
};

}  // namespace tarv::engine
