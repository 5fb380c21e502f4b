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
#include "TarvEngine/Commands/DiscardWrite.hpp"
#include "TarvEngine/Commands/LeftWrites.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngine/Commands/UndoWrite.hpp"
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

std::string GitRepositoryClientLive::discard(const std::string& repository, const std::vector<core::FileChange>& files,
                                             std::stop_token stop) {
    const GitExecutor located = provider_->executor(stop);
    const std::int64_t now = clock_->unixTime();
    SnapshotCommands::checkDiscardable(files);
    return inTurn(repository, located, stop, [&](const GitExecutor& executor) {
        const std::optional<std::string> folder = gitFolder(repository);
        const std::string gitDirectory = folder ? *folder : SnapshotCommands{executor, files_}.gitDirectoryOf(repository, stop);
        RestoreJournal journal{gitDirectory};
        GitExecutor untimed = executor;
        untimed.withoutTimeLimits = true;
        const std::size_t digits = objectFormats_->hexDigits(executor, repository, gitDirectory, stop);
        DiscardEnding ending =
            DiscardWrite{untimed, files_, gitDirectory, digits}.run(repository, files, now, journal, stop);
        // Only what is still changed is discarded: with nothing left,
        // nothing is recorded or written.
        if (ending.reference.empty()) return std::string();
        // A failure once every path stands discarded (git wrote everything,
        // then its outcome was lost) stopped nothing: the discard is done.
        if (ending.failure && !ending.discarded.empty() && ending.untouched.empty() &&
            ending.othersStanding.empty() && ending.replaced.empty() && ending.copies.empty()) {
            ending.failure = nullptr;
        }
        if (ending.failure && ending.changedNothing()) {
            // Nothing changed: there is nothing to undo, and the next start
            // finds nothing to finish. The recovery point stays a ref.
            journal.withdraw();
            std::rethrow_exception(ending.failure);
        }
        // One that ends once the program shows nothing more leaves its
        // record: the next opening says what it finds and offers its undo.
        if (unheard_->load()) {
            journal.leave();
        } else {
            journal.end(ending.copies);
        }
        if (ending.failure) {
            core::UnfinishedDiscard unfinished(ending.reference, ending.failure, std::move(ending.discarded), true);
            unfinished.untouched = std::move(ending.untouched);
            unfinished.othersStanding = std::move(ending.othersStanding);
            unfinished.replaced = std::move(ending.replaced);
            unfinished.othersKept = std::move(ending.othersKept);
            unfinished.keptIn = std::move(ending.keptIn);
            unfinished.copies = std::move(ending.copies);
            throw unfinished;
        }
        // Done; what another program wrote meanwhile is kept or left, and
        // said.
        if (!ending.othersKept.empty() || !ending.othersStanding.empty() || !ending.replaced.empty() ||
            !ending.copies.empty()) {
            // Where the user's version left the tree, that program's write
            // stands too: named among what stands, and as replaced.
            std::vector<std::string> standing;
            for (const auto& path : ending.paths) {
                if (std::find(ending.othersStanding.begin(), ending.othersStanding.end(), path) !=
                        ending.othersStanding.end() ||
                    std::find(ending.replaced.begin(), ending.replaced.end(), path) != ending.replaced.end()) {
                    standing.push_back(path);
                }
            }
            core::DiscardMetOtherWrites met(ending.reference, std::move(ending.othersKept), std::move(standing),
                                            ending.keptIn.value_or(""), std::move(ending.copies));
            met.replaced = std::move(ending.replaced);
            throw met;
        }
        return ending.reference;
    });
}

void GitRepositoryClientLive::stopListening() { unheard_->store(true); }

core::SnapshotRestore GitRepositoryClientLive::restoreSnapshot(const std::string& repository,
                                                               const std::string& reference,
                                                               const std::vector<std::string>& paths,
                                                               std::stop_token stop) {
    const std::int64_t now = clock_->unixTime();
    try {
        return queued(repository, stop, [&](const GitExecutor& executor) {
            const std::optional<std::string> folder = gitFolder(repository);
            const std::string gitDirectory =
                folder ? *folder : SnapshotCommands{executor, files_}.gitDirectoryOf(repository, stop);
            RestoreJournal journal{gitDirectory};
            GitExecutor untimed = executor;
            untimed.withoutTimeLimits = true;
            UndoEnding ending =
                UndoWrite{untimed, files_, gitDirectory}.run(repository, reference, paths, now, journal, stop);
            if (ending.failure && ending.wroteNothing) {
                // Everything went back where it stood: nothing to finish.
                journal.withdraw();
                throw core::RestoreNotStarted(ending.failure, ending.keptEdits);
            }
            journal.end(ending.copies);
            if (ending.failure) {
                core::RestoreKeptEdits unfinished(ending.keptEdits.value_or(""), ending.failure);
                unfinished.restored = std::move(ending.restored);
                unfinished.notRestored = std::move(ending.notRestored);
                unfinished.copies = std::move(ending.copies);
                throw unfinished;
            }
            return core::SnapshotRestore{ending.keptEdits, std::move(ending.editedPaths),
                                         std::move(ending.notRestored), std::move(ending.copies)};
        });
    } catch (const core::RestoreNotStarted&) {
        throw;
    } catch (const core::RestoreKeptEdits&) {
        throw;
    } catch (...) {
        // Whatever ends the undo before its record (its turn, a refused
        // path) leaves everything as it was, and says so.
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
        const std::string gitDirectory = SnapshotCommands{executor, files_}.gitDirectoryOf(repository, stop);
        const RestoreJournal journal{gitDirectory};
        // Settled while its record is held, so that no discard or undo
        // begins meanwhile; read without time limits, so that a write of
        // many files is said as it is.
        GitExecutor untimed = executor;
        untimed.withoutTimeLimits = true;
        return journal.left([&](core::UnfinishedRestore& found) {
            if (found.step == core::UnfinishedRestore::Step::commitUndo) {
                return settleCommitUndo(executor, repository, journal, found, stop);
            }
            const std::size_t digits = objectFormats_->hexDigits(executor, repository, gitDirectory, stop);
            return LeftWrites{untimed, files_, digits}.settle(repository, journal, found, stop);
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
