#include <sys/stat.h>

#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"
#include "TarvEngine/Safety/OperationMark.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"
#include "TarvEngine/Safety/RecoveryPoint.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"

// Merging, reverting, cherry-picking, resetting, rewriting history and
// settling the operation git has in progress. All are writes in the
// repository's turn; errors pass on unchanged.
//
// The gits of a merge, rebase, cherry-pick, revert or history edit, and of
// continuing or aborting one, hold the operation's owner mark (see
// OwnerMark) in the git folder: a git that outlives the program (a rebase
// replaying its picks after the program was killed) holds it to its end.
// While another holds it, continuing or aborting (or starting anew) would
// race that git: it is refused, saying git is still working.
namespace tarv::engine {

namespace {

// The holders' ids and commands go between.
constexpr WriteMessages::Refusal operationStillRunning{
    "git sigue trabajando en la operación en curso de este repositorio (",
    "git is still working on the operation in progress in this repository ("};
constexpr WriteMessages::Refusal operationStillRunningAfter{"): espera a que termine y vuelve a intentarlo",
                                                            "): wait for it to end and try again"};

// The processes holding the mark at `path`, for the refusal.
std::string holdersOf(const std::string& path) {
    std::string named;
    for (const auto& holder : MarkHolders::of(path)) {
        named += (named.empty() ? "" : ", ") + std::to_string(holder.pid) + " " + holder.command;
    }
    return named.empty() ? std::string("?") : named;
}

// The operation's owner mark in `gitDirectory`, made or taken over from a
// program and gits all gone; refused while a git still holds it.
OwnerMark operationOwner(const std::string& gitDirectory) {
    const std::string path = gitDirectory + "/" + std::string(OperationMark::name);
    if (auto taken = OwnerMark::takeOver(path)) return std::move(*taken);
    struct stat found {};
    if (::lstat(path.c_str(), &found) == 0) write::refuse(operationStillRunning, holdersOf(path), operationStillRunningAfter);
    return OwnerMark(path, "git");
}

}  // namespace

// Where the git folder cannot be told (no ".git" at the path), git itself
// will refuse: nothing is marked.
template <class Body>
auto GitRepositoryClientLive::holdingOperation(const GitExecutor& executor, const std::string& repository,
                                               Body&& body) const {
    const std::optional<std::string> gitDirectory = gitFolder(repository);
    if (!gitDirectory) return body(executor);
    const OwnerMark owner = operationOwner(*gitDirectory);
    GitExecutor held = executor;
    held.heldDescriptors.push_back(owner.descriptor());
    return body(held);
}

core::MergeResult GitRepositoryClientLive::merge(const std::string& repository, const std::string& branch,
                                                 std::stop_token stop) {
    return queued(repository, stop, [&](const GitExecutor& executor) {
        return holdingOperation(executor, repository, [&](const GitExecutor& held) {
            return GitWriteCommands{held}.merge(repository, branch, stop);
        });
    });
}

bool GitRepositoryClientLive::abortOperation(const std::string& repository, std::stop_token stop) {
    const std::int64_t now = clock_->unixTime();
    bool kept = false;
    queued(repository, stop, [&](const GitExecutor& executor) {
        holdingOperation(executor, repository, [&](const GitExecutor& held) {
            // A merge's abort resets only what differs from HEAD in the
            // index (and those files), keeping every other working change:
            // its recovery point holds those paths. The other aborts may
            // reset the whole working tree. Where there is nothing to lose,
            // no recovery point is recorded.
            const auto keep = [&](core::RepositoryOperation operation) {
                const RecoveryPoint point{executor, files_};
                kept = (operation == core::RepositoryOperation::merge ? point.recordStagedIfAny(repository, now, stop)
                                                                       : point.recordIfAny(repository, now, stop))
                           .has_value();
            };
            GitWriteCommands{held}.abortOperation(repository, *files_, keep, stop);
        });
    });
    return kept;
}

core::OperationResult GitRepositoryClientLive::revert(const std::string& repository, const std::string& commit,
                                                      std::stop_token stop) {
    return queued(repository, stop, [&](const GitExecutor& executor) {
        return holdingOperation(executor, repository, [&](const GitExecutor& held) {
            return GitWriteCommands{held}.revert(repository, commit, stop);
        });
    });
}

core::OperationResult GitRepositoryClientLive::cherryPick(const std::string& repository, const std::string& commit,
                                                          std::stop_token stop) {
    return queued(repository, stop, [&](const GitExecutor& executor) {
        return holdingOperation(executor, repository, [&](const GitExecutor& held) {
            return GitWriteCommands{held}.cherryPick(repository, commit, stop);
        });
    });
}

void GitRepositoryClientLive::reset(const std::string& repository, const std::string& target, core::ResetMode mode,
                                    const core::ShownHead& shown, std::stop_token stop) {
    queued(repository, stop, [&](const GitExecutor& executor) {
        GitWriteCommands{executor}.reset(repository, target, mode, shown, stop);
    });
}

core::OperationResult GitRepositoryClientLive::editHistory(const std::string& repository,
                                                           const core::HistoryEdit& edit,
                                                           const core::ShownHead& shown, std::stop_token stop) {
    return queued(repository, stop, [&](const GitExecutor& executor) {
        return holdingOperation(executor, repository, [&](const GitExecutor& held) {
            return GitWriteCommands{held}.editHistory(repository, edit, shown, *files_, stop);
        });
    });
}

core::OperationResult GitRepositoryClientLive::rebase(const std::string& repository, const std::string& onto,
                                                      std::stop_token stop) {
    return queued(repository, stop, [&](const GitExecutor& executor) {
        return holdingOperation(executor, repository, [&](const GitExecutor& held) {
            return GitWriteCommands{held}.rebase(repository, onto, stop);
        });
    });
}

core::OperationResult GitRepositoryClientLive::continueOperation(const std::string& repository,
                                                                 std::stop_token stop) {
    const std::int64_t now = clock_->unixTime();
    return queued(repository, stop, [&](const GitExecutor& executor) {
        return holdingOperation(executor, repository, [&](const GitExecutor& held) {
            return GitWriteCommands{held}.continueOperation(repository, *files_, keepChanges(executor, repository, now, stop),
                                                            stop);
        });
    });
}

void GitRepositoryClientLive::resolve(const std::string& repository, const std::string& path,
                                      core::ConflictResolution resolution, std::stop_token stop) {
    const std::int64_t now = clock_->unixTime();
    queued(repository, stop, [&](const GitExecutor& executor) {
        // Taking one side replaces what the file holds, edits made by hand
        // included: a snapshot keeps them first. No snapshot, no resolve.
        SnapshotCommands{executor, files_}.create(repository, {path}, now, stop);
        GitWriteCommands{executor}.resolve(repository, path, resolution, *files_, stop);
    });
}

void GitRepositoryClientLive::markResolved(const std::string& repository, const std::vector<std::string>& paths,
                                           std::stop_token stop) {
    queued(repository, stop,
           [&](const GitExecutor& executor) { GitWriteCommands{executor}.markResolved(repository, paths, stop); });
}

bool GitRepositoryClientLive::awaitOperationRelease(const std::string& repository, std::stop_token stop) {
    const std::optional<std::string> gitDirectory = gitFolder(repository);
    return gitDirectory && OperationMark::awaitRelease(*gitDirectory, stop);
}

std::function<void()> GitRepositoryClientLive::keepChanges(const GitExecutor& executor, const std::string& repository,
                                                          std::int64_t now, std::stop_token stop) const {
    return [this, &executor, &repository, now, stop] { RecoveryPoint{executor, files_}.record(repository, now, stop); };
}

}  // namespace tarv::engine
