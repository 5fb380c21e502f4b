#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "TarvCore/Errors/RestoreKeptEdits.hpp"
#include "TarvCore/Errors/RestoreNotStarted.hpp"
#include "TarvCore/Errors/DiscardMetOtherWrites.hpp"
#include "TarvCore/Errors/UnfinishedDiscard.hpp"
#include "TarvEngine/Commands/CommitIndex.hpp"
#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Execution/PathScope.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/StatusParser.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"

// The writes to the working tree, the index, tags, branch names, worktrees,
// stashes and snapshots. Each runs in the repository's turn on the write
// queue; refusals are thrown there before any git process starts.
namespace tarv::engine {

void GitRepositoryClientLive::commit(const std::string& repository, const core::CommitMessage& message,
                                     const core::CommitSelection& selection, std::stop_token stop) {
    queued(repository, stop, [&](const GitExecutor& executor) {
        GitWriteCommands{executor}.commit(repository, message, selection, false, stop);
    });
}

core::SettledLeftovers GitRepositoryClientLive::settleLeftovers(const std::string& repository, std::stop_token stop) {
    core::SettledLeftovers settled;
    queued(repository, stop, [&](const GitExecutor& executor) { settled = removeLeftovers(repository, executor, stop); });
    return settled;
}

bool GitRepositoryClientLive::awaitLeftoversRelease(const std::string& repository, std::stop_token stop) {
    const std::optional<std::string> gitDirectory = gitFolder(repository);
    if (!gitDirectory) return false;
    const bool commits = CommitIndex::awaitLeftovers(*gitDirectory, stop);
    const bool restore = !stop.stop_requested() && RestoreJournal{*gitDirectory}.awaitLeftBehind(stop);
    return (commits || restore) && !stop.stop_requested();
}

bool GitRepositoryClientLive::commitFinishing(const std::string& repository) {
    const std::optional<std::string> gitDirectory = gitFolder(repository);
    return gitDirectory && CommitIndexFiles::finishingHere(*gitDirectory);
}

void GitRepositoryClientLive::amend(const std::string& repository, const core::CommitMessage& message,
                                    const core::CommitSelection& selection, std::stop_token stop) {
    queued(repository, stop, [&](const GitExecutor& executor) {
        GitWriteCommands{executor}.amend(repository, message, selection, stop);
    });
}

namespace {

// What git lists at `paths` (a file's path and, for a rename, its original
// path): the status of those paths alone, when they are few, with HEAD's
// commit.
core::WorkingTreeStatus statusAt(const GitExecutor& executor, const std::string& repository,
                                 const std::vector<std::string>& paths, std::stop_token stop) {
    const auto listed = executor.run(
        PathScope::arguments({"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all"}, paths),
        repository, PathScope::literal({}), stop);
    return StatusParser::parse(listed.stdoutBytes());
}

// The changes of `files` that the status of their paths (`status`) still
// lists, as it lists them now: another program may have committed or
// discarded some since the screen showed them, or staged them.
std::vector<core::FileChange> stillChanged(const core::WorkingTreeStatus& status,
                                           const std::vector<core::FileChange>& files) {
    std::unordered_map<std::string, const core::FileChange*> listed;
    for (const auto& change : status.files) listed.emplace(change.path, &change);
    std::vector<core::FileChange> remaining;
    for (const auto& file : files) {
        if (const auto found = listed.find(file.path); found != listed.end()) remaining.push_back(*found->second);
    }
    return remaining;
}

// Whether something (a file, a link, a folder) stands at `path` of the
// working tree.
bool onDisk(const std::string& repository, const std::string& path) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(std::filesystem::path(repository) / path, error);
    return status.type() != std::filesystem::file_type::not_found &&
           status.type() != std::filesystem::file_type::none;
}

// The paths of `paths` that stand in the working tree.
std::unordered_set<std::string> presentOf(const std::string& repository, const std::vector<std::string>& paths) {
    std::unordered_set<std::string> present;
    for (const auto& path : paths) {
        if (onDisk(repository, path)) present.insert(path);
    }
    return present;
}

// What a discard that failed part-way did to `paths` (each change's path,
// then its original path): whether every change is gone, and the paths it
// changed; `known` is false when that could not be told.
struct DiscardedSoFar {
    bool complete = false;
    std::vector<std::string> changed;
    bool known = true;
};

// The changes of a status by path, a rename's original path included.
std::unordered_map<std::string, core::FileChange> byPath(const std::vector<core::FileChange>& files) {
    std::unordered_map<std::string, core::FileChange> listed;
    for (const auto& file : files) {
        listed.emplace(file.path, file);
        if (file.originalPath) listed.emplace(*file.originalPath, file);
    }
    return listed;
}

// The paths the status no longer lists as changed are discarded. One it
// still lists was changed too when its entry in the status is not what it
// was before (`before`: the index was set back, say), when something
// appeared or went there (`present`: what stood there before; git removes
// a file before it writes HEAD's copy), or when its bytes are no longer
// what the snapshot `reference` saved (a checkout stopped half-way); only
// a path shown to be as it was is left out. Where the status cannot be
// read, the paths of the steps that completed (`done`), not known.
DiscardedSoFar alreadyDiscarded(const SnapshotCommands& snapshots, const std::string& repository,
                                const std::string& reference, const std::vector<std::string>& paths,
                                const std::unordered_map<std::string, core::FileChange>& before,
                                const std::unordered_set<std::string>& present, std::vector<std::string> done,
                                std::stop_token stop) {
    std::unordered_map<std::string, core::FileChange> after;
    try {
        after = byPath(statusAt(snapshots.executor, repository, paths, stop).files);
    } catch (...) {
        const bool complete = done.size() >= paths.size();
        return {complete, std::move(done), false};
    }
    DiscardedSoFar discarded{true, {}};
    std::unordered_set<std::string> changed;
    std::vector<std::string> asBefore;
    for (const auto& path : paths) {
        const auto now = after.find(path);
        const auto was = before.find(path);
        const bool gone = now == after.end();
        discarded.complete = discarded.complete && gone;
        if (gone || was == before.end() || !(was->second == now->second) ||
            present.contains(path) != onDisk(repository, path)) {
            changed.insert(path);
        } else if (present.contains(path)) {
            asBefore.push_back(path);
        }
    }
    try {
        for (auto& path : snapshots.unlikeSaved(repository, reference, asBefore, stop)) changed.insert(std::move(path));
    } catch (...) {
        changed.insert(asBefore.begin(), asBefore.end());
    }
    for (const auto& path : paths) {
        if (changed.contains(path)) discarded.changed.push_back(path);
    }
    return discarded;
}

// Deletes a recovery point that holds nothing worth keeping, on the way out
// of a write that failed.
void dropQuietly(const SnapshotCommands& snapshots, const std::string& repository, const std::string& reference) {
    try {
        snapshots.drop(repository, reference, std::stop_token{});
    } catch (...) {
    }
}

// The executor of a discard's or undo's gits once its record is begun: they
// hold the journal's owner mark (one that outlives the program keeps its
// record from being taken for one left behind until it ends), and none of
// them is ended by a time limit, its reads included: the write runs to its
// end however many files it has to read first.
GitExecutor holding(const GitExecutor& executor, const RestoreJournal& journal) {
    GitExecutor held = executor;
    if (const auto mark = journal.ownerDescriptor()) held.heldDescriptors.push_back(*mark);
    held.withoutTimeLimits = true;
    return held;
}

// Whether `failure` is the engine's refusal of a request (which a restore
// makes before it writes anything).
bool refusedBeforeWriting(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const core::GitError& error) {
        return std::holds_alternative<core::GitError::InvalidArgument>(error.value);
    } catch (...) {
        return false;
    }
}

// Records in `journal` each name a file is set aside under, before it moves.
std::function<void(const std::vector<AsideFiles::Moved>&)> recordingIn(RestoreJournal& journal) {
    return [&journal](const std::vector<AsideFiles::Moved>& named) {
        std::vector<core::UnfinishedRestore::SetAside> names;
        names.reserve(named.size());
        for (const auto& entry : named) names.push_back({entry.path, entry.aside});
        journal.recordSetAside(names);
    };
}

// What an undo of a discard learns before it writes: what the recovery
// point was made on, and the edits made since the discard that it kept.
struct UndoStart {
    SnapshotCommands::Parents parents;
    core::SnapshotRestore outcome;
};

// Paths that still hold exactly what the discard left (HEAD's versions of
// that moment, kept as the snapshot's parent) hold nothing a restore could
// lose: nothing is recorded. Otherwise what stands at the paths is recorded
// before it is compared or anything is written, so that an edit saved at
// any moment before the write is in the record; the undo never writes over
// the only copy of anything. A record of nothing but what the discard left
// goes again. Writes nothing but that record.
UndoStart startUndo(const SnapshotCommands& snapshots, const std::string& repository, const std::string& reference,
                    const std::vector<std::string>& paths, std::int64_t now, std::stop_token stop) {
    SnapshotCommands::checkRestorable(paths);
    UndoStart start{snapshots.parentsOf(repository, reference, stop), {}};
    snapshots.checkRestorable(repository, reference, paths, stop);
    if (snapshots.asDiscardLeft(repository, start.parents, paths, stop)) return start;
    const std::string kept = snapshots.create(repository, paths, now, stop);
    try {
        start.outcome.editedPaths = snapshots.changedSinceDiscard(repository, reference, kept, paths, stop);
    } catch (...) {
        dropQuietly(snapshots, repository, kept);
        throw;
    }
    if (start.outcome.editedPaths.empty()) {
        snapshots.drop(repository, kept, stop);
    } else {
        start.outcome.keptEdits = kept;
    }
    return start;
}

}  // namespace

std::string GitRepositoryClientLive::discard(const std::string& repository, const std::vector<core::FileChange>& files,
                                             std::stop_token stop) {
    const GitExecutor located = provider_->executor(stop);
    const std::int64_t now = clock_->unixTime();
    SnapshotCommands::checkDiscardable(files);
    return inTurn(repository, located, stop, [&](const GitExecutor& executor) {
        SnapshotCommands snapshots{executor, files_};
        // Only what is still changed is discarded: with nothing left,
        // nothing is recorded or written.
        const core::WorkingTreeStatus status = statusAt(executor, repository, SnapshotCommands::pathsTouchedBy(files), stop);
        const std::vector<core::FileChange> remaining = stillChanged(status, files);
        if (remaining.empty()) return std::string();
        std::vector<std::string> paths;
        paths.reserve(remaining.size());
        // A file listed as added with nothing staged was added with "git
        // add -N": its undo adds it back so.
        std::vector<std::string> intentToAdd;
        for (const auto& file : remaining) {
            paths.push_back(file.path);
            if (file.originalPath) paths.push_back(*file.originalPath);
            if (file.kind == core::ChangeKind::added && !file.hasStagedChanges && !file.isSubmodule) {
                intentToAdd.push_back(file.path);
            }
        }
        // The status just read tells the snapshot HEAD and whether the index
        // holds HEAD's versions there (nothing staged at the paths).
        const std::optional<std::string> folder = gitFolder(repository);
        SnapshotCommands::Made made =
            folder && status.branch.objectID
                ? snapshots.make(repository, paths, now,
                                 {*folder, status.branch.objectID,
                                  std::none_of(status.files.begin(), status.files.end(),
                                               [](const core::FileChange& file) {
                                                   return file.hasStagedChanges ||
                                                          file.kind == core::ChangeKind::conflicted;
                                               }),
                                  intentToAdd},
                                 stop)
                : snapshots.make(repository, paths, now, stop);
        std::string& reference = made.reference;
        // From here on the snapshot holds every change: a discard that fails
        // half-way still hands it on, so that undo brings back what is gone,
        // and one that the program's end stops is found at the next start.
        // A discard refused before it writes (another program's discard or
        // undo runs) leaves no snapshot behind.
        RestoreJournal journal{made.gitDirectory};
        try {
            journal.begin({core::UnfinishedRestore::Step::discard, reference, paths});
        } catch (...) {
            dropQuietly(snapshots, repository, reference);
            throw;
        }
        const std::unordered_set<std::string> present = presentOf(repository, paths);
        const std::unordered_map<std::string, core::FileChange> before = byPath(status.files);
        std::vector<std::string> done;
        SnapshotCommands::Meanwhile meanwhile;
        try {
            SnapshotCommands guarded{holding(executor, journal), files_};
            guarded.beforeSettingAside = recordingIn(journal);
            guarded.discardListed(repository, remaining, reference, done, meanwhile, stop);
        } catch (...) {
            const std::exception_ptr cause = std::current_exception();
            // A discard whose every change is gone by now is a discard that
            // completed, whatever step failed; otherwise what it already
            // did is said, and undo brings it back.
            DiscardedSoFar discarded = alreadyDiscarded(snapshots, repository, reference, paths, before, present,
                                                        std::move(done), stop);
            if (!discarded.complete && discarded.known && discarded.changed.empty()) {
                // Nothing changed: there is nothing to undo, and the next
                // start finds nothing to finish. The snapshot stays a ref.
                journal.withdraw();
                std::rethrow_exception(cause);
            }
            if (!discarded.complete) {
                throw core::UnfinishedDiscard(reference, cause, std::move(discarded.changed), discarded.known);
            }
        }
        // One that completes once the program shows nothing more leaves its
        // record: the next opening says it was done and offers its undo.
        if (unheard_->load()) {
            journal.leave();
        } else {
            journal.end();
        }
        // Done; what another program wrote meanwhile is kept, and said.
        if (!meanwhile.empty()) {
            throw core::DiscardMetOtherWrites(reference, std::move(meanwhile.kept), std::move(meanwhile.standing),
                                              meanwhile.keptIn.value_or(""), std::move(meanwhile.leftAside));
        }
        return reference;
    });
}

void GitRepositoryClientLive::stopListening() { unheard_->store(true); }

core::SnapshotRestore GitRepositoryClientLive::restoreSnapshot(const std::string& repository,
                                                               const std::string& reference,
                                                               const std::vector<std::string>& paths,
                                                               std::stop_token stop) {
    const std::int64_t now = clock_->unixTime();
    // Whatever ends the undo before its first write (its turn, its record,
    // a refused path) leaves everything as it was, and says so.
    bool writing = false;
    try {
        return queued(repository, stop, [&](const GitExecutor& executor) {
            // The git folder as ".git" names it, asking git only when it
            // cannot be told.
            const std::optional<std::string> folder = gitFolder(repository);
            RestoreJournal journal{folder ? *folder
                                          : SnapshotCommands{executor, files_}.gitDirectoryOf(repository, stop)};
            journal.begin({core::UnfinishedRestore::Step::undo, reference, paths});
            SnapshotCommands snapshots{holding(executor, journal), files_};
            snapshots.beforeSettingAside = recordingIn(journal);
            // Until the first write, whatever ends the undo (a failure, an
            // exception) leaves the working tree as it was: the record goes
            // back to what it was before.
            UndoStart start;
            try {
                start = startUndo(snapshots, repository, reference, paths, now, stop);
            } catch (...) {
                journal.withdraw();
                throw;
            }
            // From here on an undo that ends early may have written some
            // paths: its record stays, and the next start offers to finish it.
            writing = true;
            try {
                // What another program writes meanwhile is kept too, or
                // left standing: the outcome says which.
                snapshots.restore(repository, reference, start.parents, paths, now, start.outcome, stop);
            } catch (...) {
                // What it kept stays, and the failure says where.
                const auto& kept = start.outcome.keptEdits;
                if (kept) throw core::RestoreKeptEdits(*kept, std::current_exception());
                // A refusal (something of other work in the way) comes
                // before the first write, and what moved aside went back:
                // nothing changed, and the next start has nothing to finish.
                if (refusedBeforeWriting(std::current_exception())) {
                    journal.withdraw();
                    writing = false;
                }
                throw;
            }
            journal.end();
            return start.outcome;
        });
    } catch (...) {
        if (writing) throw;
        throw core::RestoreNotStarted(std::current_exception());
    }
}

std::optional<core::UnfinishedRestore> GitRepositoryClientLive::unfinishedRestore(const std::string& repository,
                                                                                  std::stop_token stop) {
    // Looked for in the repository's turn: a record of this program's own
    // is one left behind only when none of its writes runs there, so the
    // look waits for the write that holds the turn (the opening's settling,
    // say) instead of taking its record for a running one.
    return queued(repository, stop, [&](const GitExecutor& executor) {
        const RestoreJournal journal{SnapshotCommands{executor, files_}.gitDirectoryOf(repository, stop)};
        // Settled while its record is held, so that no discard or undo
        // begins meanwhile.
        return journal.left([&](core::UnfinishedRestore& found) {
            if (found.step == core::UnfinishedRestore::Step::commitUndo) {
                return settleCommitUndo(executor, repository, journal, found, stop);
            }
            // What its write left half-made in the working tree goes, and so
            // does what it moved aside that its recovery point holds.
            WorkingFileBytes::removeLeftovers(*files_, repository, found.paths);
            // Only a recovery point that is still there can finish it.
            if (executor.run({"rev-parse", "--verify", "-q", found.reference + "^{commit}"}, repository,
                             GitExecutor::Options{.allowedExitCodes = {0, 1}}, stop)
                    .exitCode != 0) {
                return false;
            }
            found.leftAside =
                SnapshotCommands{executor, files_}.settleSetAside(repository, found.reference, found.setAside,
                                                                  found.paths, stop);
            // A discard whose git ran to its end after the program stopped
            // is whole: it is said so, not taken for one done in part.
            // Told by reads of every path, which no time limit cuts short:
            // a discard of many files is said as it is, not left unsaid.
            if (found.step == core::UnfinishedRestore::Step::discard) {
                GitExecutor untimed = executor;
                untimed.withoutTimeLimits = true;
                try {
                    found.finished = SnapshotCommands{untimed, files_}.discardFinished(repository, found.reference,
                                                                                       found.paths, stop);
                } catch (const core::GitError&) {
                    found.finished = false;
                }
            }
            return true;
        });
    });
}

bool GitRepositoryClientLive::settleCommitUndo(const GitExecutor& executor, const std::string& repository,
                                               const RestoreJournal& journal, core::UnfinishedRestore& found,
                                               std::stop_token stop) const {
    // The undo moved the branch once it kept the commit in its backup; its
    // message is given back then, and the record has done its work.
    journal.forget();
    if (found.paths.size() != 1) return false;
    const std::string& commit = found.paths.front();
    const auto id = [&](const std::string& revision) {
        auto run = executor.run({"rev-parse", "--verify", "-q", revision + "^{commit}"},
                                repository, GitExecutor::Options{.allowedExitCodes = {0, 1}}, stop);
        return run.exitCode == 0 ? write::trimmedOutput(run) : std::string();
    };
    // A commit id, and nothing git could take for an option.
    const bool isId = (commit.size() == 40 || commit.size() == 64) &&
                      commit.find_first_not_of("0123456789abcdef") == std::string::npos;
    if (!isId || id(found.reference) != commit || id("HEAD") == commit) return false;
    found.message = GitWriteCommands{executor}.undoneMessage(repository, commit, stop);
    return true;
}

void GitRepositoryClientLive::stash(const std::string& repository, const std::string& message, std::stop_token stop) {
    queued(repository, stop,
           [&](const GitExecutor& executor) { GitWriteCommands{executor}.stash(repository, message, stop); });
}

void GitRepositoryClientLive::restoreStash(const std::string& repository, const std::string& commit,
                                           std::stop_token stop) {
    queued(repository, stop, [&](const GitExecutor& executor) {
        GitWriteCommands{executor}.restoreStash(repository, commit, stop);
    });
}

void GitRepositoryClientLive::dropStash(const std::string& repository, const std::string& commit,
                                        std::stop_token stop) {
    queued(repository, stop,
           [&](const GitExecutor& executor) { GitWriteCommands{executor}.dropStash(repository, commit, stop); });
}

void GitRepositoryClientLive::ignore(const std::string& repository, const core::FileChange& file,
                                     std::stop_token stop) {
    queued(repository, stop,
           [&](const GitExecutor& executor) { GitWriteCommands{executor}.ignore(repository, file, *files_, stop); });
}

void GitRepositoryClientLive::addWorktree(const std::string& repository, const std::string& path,
                                          const std::string& branch, std::stop_token stop) {
    queued(repository, stop, [&](const GitExecutor& executor) {
        GitWriteCommands{executor}.addWorktree(repository, path, branch, stop);
    });
}

void GitRepositoryClientLive::removeWorktree(const std::string& repository, const std::string& path,
                                             std::stop_token stop) {
    queued(repository, stop,
           [&](const GitExecutor& executor) { GitWriteCommands{executor}.removeWorktree(repository, path, stop); });
}

void GitRepositoryClientLive::createTag(const std::string& repository, const std::string& name,
                                        const std::string& commit, std::stop_token stop) {
    queued(repository, stop, [&](const GitExecutor& executor) {
        GitWriteCommands{executor}.createTag(repository, name, commit, stop);
    });
}

void GitRepositoryClientLive::deleteTag(const std::string& repository, const std::string& name, std::stop_token stop) {
    queued(repository, stop,
           [&](const GitExecutor& executor) { GitWriteCommands{executor}.deleteTag(repository, name, stop); });
}

void GitRepositoryClientLive::renameBranch(const std::string& repository, const std::string& from,
                                           const std::string& to, std::stop_token stop) {
    queued(repository, stop, [&](const GitExecutor& executor) {
        GitWriteCommands{executor}.renameBranch(repository, from, to, stop);
    });
}

std::string GitRepositoryClientLive::deleteBranch(const std::string& repository, const std::string& name, bool force,
                                                  std::stop_token stop) {
    return queued(repository, stop, [&](const GitExecutor& executor) {
        return GitWriteCommands{executor}.deleteBranch(repository, name, force, stop);
    });
}

}  // namespace tarv::engine
