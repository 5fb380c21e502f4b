#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Models/SnapshotRestore.hpp"
#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"

namespace tarv::engine::testing {

// The changes at `paths` as a status of the repository lists them now (their
// staged flags are what the index holds), in the status's order: what the
// program hands its discard.
inline std::vector<core::FileChange> listedChanges(const SnapshotCommands& snapshots, const std::string& repository,
                                                   const std::vector<std::string>& paths) {
    const core::WorkingTreeStatus status = GitReadCommands{snapshots.executor}.status(repository, *snapshots.files, {});
    const std::unordered_set<std::string> wanted(paths.begin(), paths.end());
    std::vector<core::FileChange> listed;
    for (const auto& file : status.files) {
        if (wanted.contains(file.path)) listed.push_back(file);
    }
    return listed;
}

// A discard as the program runs it: a recovery point of every path the
// changes touch, then the discard that takes only what that point holds.
struct GuardedDiscard {
    std::string reference;
    std::vector<std::string> paths;
    SnapshotCommands::Meanwhile meanwhile = {};
};

inline GuardedDiscard discardGuarded(const SnapshotCommands& snapshots, const std::string& repository,
                                     const std::vector<core::FileChange>& changes, std::int64_t now) {
    GuardedDiscard made{{}, SnapshotCommands::pathsTouchedBy(changes)};
    made.reference = snapshots.create(repository, made.paths, now, {});
    std::vector<std::string> done;
    snapshots.discardListed(repository, changes, made.reference, done, made.meanwhile, {});
    return made;
}

// The undo of a discard as the program runs it: the paths written back from
// the recovery point `reference`, keeping whatever it would write over.
inline core::SnapshotRestore undoGuarded(const SnapshotCommands& snapshots, const std::string& repository,
                                         const std::string& reference, const std::vector<std::string>& paths,
                                         std::int64_t now) {
    core::SnapshotRestore outcome;
    snapshots.restore(repository, reference, snapshots.parentsOf(repository, reference, {}), paths, now, outcome, {});
    return outcome;
}

}  // namespace tarv::engine::testing
