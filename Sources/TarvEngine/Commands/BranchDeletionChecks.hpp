#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "TarvEngine/Commands/BackupPlan.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// The checks `git branch -d` makes before it deletes a branch, for a
// deletion made by an `update-ref` transaction (which makes none of them),
// read without writing anything: one `for-each-ref` of the branch and of
// the backups beside which its tip will be kept, and only where that does
// not tell, one more git.
struct BranchDeletionChecks {
    GitExecutor executor;

    // What the one `for-each-ref` says of branch `name`.
    struct Branch {
        std::string name;
        // Its tip; empty when there is no such branch.
        std::string tip;
        // Checked out in the repository's own worktree.
        bool isHead = false;
        // Another worktree it is checked out in; empty when none.
        std::string worktree;
        // Its upstream as git resolves the branch's settings ("refs/remotes/
        // origin/topic"), as shown ("origin/topic"), and where it stands
        // against it (for-each-ref's "trackshort": ">" or "<>" when the
        // branch has commits the upstream lacks, empty when the upstream is
        // gone); read for an unforced deletion only.
        std::string upstream;
        std::string upstreamShown;
        std::string track;
        // Every backup already held in the folder of deleted branches.
        BackupPlan::Held backups;
    };

    // The branch and the backups, in one git; `merges`: with its upstream,
    // for the check of an unforced deletion.
    Branch read(const std::string& repository, const std::string& name, bool merges, std::stop_token stop) const;

    // The worktree (its path) that keeps `branch` in use: checked out there,
    // or with HEAD detached by a rebase or a bisection that started on it;
    // none when no worktree does. The worktree of `repository` counts too
    // (checked out there is `Branch::isHead`).
    std::optional<std::string> worktreeUsing(const std::string& repository, const Branch& branch,
                                             std::stop_token stop) const;

    // Where the branch's tip is not merged: into its upstream when it has one
    // that resolves, else into HEAD. Returns that reference as shown to the
    // user ("origin/topic", "HEAD"); none when the tip is in it.
    std::optional<std::string> unmergedInto(const std::string& repository, const Branch& branch,
                                            std::stop_token stop) const;

    // Another branch, local or remote-tracking, whose history holds the
    // branch's tip (so its commits are not in it alone), as shown to the
    // user ("main", "origin/main"), a local one first; none when no other
    // branch does. One `for-each-ref --contains`.
    std::optional<std::string> heldElsewhere(const std::string& repository, const Branch& branch,
                                             std::stop_token stop) const;
};

}  // namespace tarv::engine
