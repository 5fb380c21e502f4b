#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <unordered_set>
#include <vector>

#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Models/SnapshotRestore.hpp"
#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Commands/DiscardWrite.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"
#include "TarvEngine/Commands/UndoWrite.hpp"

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

// A discard as the program runs it (DiscardWrite), with its record in the
// repository's git folder; what stopped it is thrown.
struct GuardedDiscard {
    std::string reference;
    std::vector<std::string> paths;
    DiscardEnding ending;
    // Whether nothing but the discard happened: no other program's write
    // met, no copy left.
    bool quiet() const {
        return ending.othersKept.empty() && ending.othersStanding.empty() && ending.copies.empty() &&
               ending.untouched.empty();
    }
};

inline GuardedDiscard discardGuarded(const SnapshotCommands& snapshots, const std::string& repository,
                                     const std::vector<core::FileChange>& changes, std::int64_t now) {
    const std::string gitDirectory = snapshots.gitDirectoryOf(repository, {});
    RestoreJournal journal{gitDirectory};
    GuardedDiscard made;
    made.ending = DiscardWrite{snapshots.executor, snapshots.files, gitDirectory}.run(repository, changes, now,
                                                                                     journal, {});
    journal.end(made.ending.copies);
    if (made.ending.failure) std::rethrow_exception(made.ending.failure);
    made.reference = made.ending.reference;
    made.paths = made.ending.paths;
    return made;
}

// The undo of a discard as the program runs it (UndoWrite): the paths
// written back from the recovery point `reference`, keeping whatever it
// would write over; what stopped it is thrown.
inline core::SnapshotRestore undoGuarded(const SnapshotCommands& snapshots, const std::string& repository,
                                         const std::string& reference, const std::vector<std::string>& paths,
                                         std::int64_t now) {
    const std::string gitDirectory = snapshots.gitDirectoryOf(repository, {});
    RestoreJournal journal{gitDirectory};
    UndoEnding ending =
        UndoWrite{snapshots.executor, snapshots.files, gitDirectory}.run(repository, reference, paths, now, journal, {});
    journal.end(ending.copies);
    if (ending.failure) std::rethrow_exception(ending.failure);
    return core::SnapshotRestore{ending.keptEdits, ending.editedPaths, ending.notRestored, ending.copies};
}

}  // namespace tarv::engine::testing
