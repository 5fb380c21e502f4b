/*
 * Makes the recovery point that guards a step which can reset the working tree or the index.
 * `record` and `recordIfAny` read the whole status once, and `recordOf` passes the paths it lists,
 * HEAD's id and whether anything is staged to SnapshotCommands. The staged variants skip the
 * status and leave to SnapshotCommands both the choice of paths and whether a point is made at
 * all.
 */
#include "TarvEngine/Safety/RecoveryPoint.hpp"

#include <algorithm>

#include "TarvEngine/Parsers/StatusParser.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"

namespace tarv::engine {

namespace {

// Every path with an uncommitted change: the step may reset any of them,
// so this one read covers the whole working tree (git's own step stats
// every file of the index too).
core::WorkingTreeStatus wholeStatus(const GitExecutor& executor, const std::string& repository,
                                    std::stop_token stop) {
    // --untracked-files=all lists every untracked file instead of its folder alone, --branch gives
    // the header with HEAD's id that `recordOf` reads, and -z keeps paths with tabs or line feeds
    // whole.
    const auto listed = executor.run({"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all"},
                                     repository, stop);
    return StatusParser::parse(listed.stdoutBytes());
}

}  // namespace

std::string RecoveryPoint::record(const std::string& repository, std::int64_t now, std::stop_token stop) const {
    return recordOf(repository, wholeStatus(executor, repository, stop), now, stop);
}

std::optional<std::string> RecoveryPoint::recordIfAny(const std::string& repository, std::int64_t now,
                                                      std::stop_token stop) const {
    const core::WorkingTreeStatus status = wholeStatus(executor, repository, stop);
    // An empty list means nothing is uncommitted, so no snapshot is written at all.
    if (status.files.empty()) return std::nullopt;
    return recordOf(repository, status, now, stop);
}

std::string RecoveryPoint::recordOf(const std::string& repository, const core::WorkingTreeStatus& status,
                                    std::int64_t now, std::stop_token stop) const {
    // The snapshot reads the paths alone, and learns HEAD and whether
    // anything is staged from the status.
    const std::vector<std::string> paths = SnapshotCommands::pathsTouchedBy(status.files);
    const SnapshotCommands snapshots{executor, files};
    // No object id means HEAD names no commit yet (an unborn branch); `create` works from the
    // paths alone.
    if (!status.branch.objectID) return snapshots.create(repository, paths, now, stop);
    // True only where no file has a staged change and none is in conflict, since an unmerged entry
    // makes the index differ from HEAD too; one staged file makes it false.
    const bool nothingStaged = std::none_of(status.files.begin(), status.files.end(), [](const core::FileChange& file) {
        return file.hasStagedChanges || file.kind == core::ChangeKind::conflicted;
    });
    return snapshots.make(repository, paths, now, {{}, status.branch.objectID, nothingStaged}, stop).reference;
}

std::string RecoveryPoint::recordStaged(const std::string& repository, std::int64_t now, std::stop_token stop) const {
    // Where `makeOfStaged` makes no point, this falls back to a snapshot of the whole status.
    if (auto made = SnapshotCommands{executor, files}.makeOfStaged(repository, now, stop)) return made->reference;
    return record(repository, now, stop);
}

std::optional<std::string> RecoveryPoint::recordStagedIfAny(const std::string& repository, std::int64_t now,
                                                             std::stop_token stop) const {
    if (auto made = SnapshotCommands{executor, files}.makeOfStagedIfAny(repository, now, stop)) return made->reference;
    return std::nullopt;
}

std::optional<std::string> RecoveryPoint::recordStagedIfAny(const std::string& repository, std::int64_t now,
                                                             std::string_view compared, std::stop_token stop) const {
    // Reuses the caller's comparison instead of running diff-index again.
    if (auto made = SnapshotCommands{executor, files}.makeOfStagedIfAny(repository, now, compared, stop)) {
        return made->reference;
    }
    return std::nullopt;
}

}  // namespace tarv::engine
