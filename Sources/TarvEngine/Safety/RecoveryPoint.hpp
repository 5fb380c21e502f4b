#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "TarvCore/Models/WorkingTreeStatus.hpp"
#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// A recovery point of everything not committed, for the steps that can reset
// the working tree or the index (skipping or aborting the operation in
// progress): a snapshot (SnapshotCommands) of every path
// the status lists, staged, unstaged, untracked or in conflict, so that it
// holds the working tree's version of each and, in its index commit, the
// staged one (a path in conflict has none: it is absent there). Ignored
// files are not kept (those steps leave them alone).
struct RecoveryPoint {
    GitExecutor executor;
    std::shared_ptr<core::FileStore> files;

    // Records the recovery point and returns its ref
    // ("refs/tarv/snapshots/<now>-<7 hex digits>"); a failure throws, and
    // the step it guards must not run then.
    std::string record(const std::string& repository, std::int64_t now, std::stop_token stop) const;
    // The same for a step that can lose nothing where nothing is
    // uncommitted: none, and nothing written, where the status lists no
    // change.
    std::optional<std::string> recordIfAny(const std::string& repository, std::int64_t now,
                                           std::stop_token stop) const;
    // The same for a step that resets only the index entries that differ
    // from HEAD, and their files, and keeps every other working change
    // (a merge's abort, "reset --merge"): a snapshot of those paths alone.
    std::string recordStaged(const std::string& repository, std::int64_t now, std::stop_token stop) const;
    // The recovery point of the undo of a commit, which sets the index to
    // the parent's tree and changes no working file: what it can lose is
    // only a version staged beyond HEAD (at the commit's paths or elsewhere;
    // the commit itself the undo keeps in a backup). A snapshot of the paths
    // where the index differs from HEAD, from one comparison of the index
    // with HEAD's tree (no status, no temporary index of the whole tree);
    // none, and nothing written, where it holds HEAD's tree.
    std::optional<std::string> recordStagedIfAny(const std::string& repository, std::int64_t now,
                                                 std::stop_token stop) const;
    // The same from `compared`, the output of a "diff-index --cached -z
    // --no-renames HEAD" its caller ran already (with the index locked).
    std::optional<std::string> recordStagedIfAny(const std::string& repository, std::int64_t now,
                                                 std::string_view compared, std::stop_token stop) const;

private:
    // `record` of the paths `status` lists.
    std::string recordOf(const std::string& repository, const core::WorkingTreeStatus& status, std::int64_t now,
                         std::stop_token stop) const;
};

}  // namespace tarv::engine
