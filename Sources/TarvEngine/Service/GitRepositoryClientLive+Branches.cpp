#include <string_view>
#include <variant>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Commands/GitRemoteCommands.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Safety/RecoveryPoint.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"

// Changing which branch is checked out or where it points: switching,
// creating, undoing the last commit, checking out a pull request. Writes in
// the repository's turn.
namespace tarv::engine {

namespace {

// Whether HEAD is `commit` (an empty one: whether there is no commit).
bool headIs(const GitExecutor& executor, const std::string& repository, const std::string& commit) {
    try {
        auto head = executor.run({"rev-parse", "--verify", "-q", "HEAD"}, repository,
                                 GitExecutor::Options{.allowedExitCodes = {0, 1}}, std::stop_token{});
        std::string id = head.exitCode == 0 ? head.stdoutString() : std::string();
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
        return id == commit;
    } catch (...) {
        return false;
    }
}

}  // namespace

core::BranchSwitch GitRepositoryClientLive::switchBranch(const std::string& repository, const std::string& branch,
                                                         std::stop_token stop) {
    return queued(repository, stop, [&](const GitExecutor& executor) {
        return GitWriteCommands{executor}.switchBranch(repository, branch, stop);
    });
}

std::string GitRepositoryClientLive::checkoutPullRequest(const std::string& repository, std::int64_t number,
                                                         const std::string& branch, bool fromFork,
                                                         std::stop_token stop) {
    // The fetch and its read of the fetched head in the remote's turn (no
    // other fetch between them), the branch and the files in the write turn.
    const GitExecutor executor = provider_->executor(stop);
    const std::string head = networkQueue_->serialized(repository, [&] {
        return GitRemoteCommands{executor}.fetchPullRequest(repository, number, branch, fromFork, stop);
    });
    return inTurn(repository, executor, stop, [&](const GitExecutor& held) {
        return GitRemoteCommands{held}.switchToPullRequest(repository, number, branch, fromFork, head, stop);
    });
}

std::optional<std::string> GitRepositoryClientLive::createBranch(const std::string& repository,
                                                                 const std::string& name,
                                                                 const std::optional<std::string>& startPoint,
                                                                 std::stop_token stop) {
    return queued(repository, stop, [&](const GitExecutor& executor) {
        return GitWriteCommands{executor}.createBranch(repository, name, startPoint, stop);
    });
}

core::CommitMessage GitRepositoryClientLive::undoLastCommit(const std::string& repository,
                                                            const core::ShownHead& shown, std::stop_token stop) {
    const std::int64_t now = clock_->unixTime();
    return queued(repository, stop, [&](const GitExecutor& executor) {
        // Recorded before the branch can move and ended once the message is
        // handed back: a program stopped in between leaves the record, and
        // the next start gives the message back (see unfinishedRestore).
        const auto place = GitWriteCommands{executor}.undoPlace(repository, stop);
        RestoreJournal journal{place.gitDirectory};
        journal.begin({core::UnfinishedRestore::Step::commitUndo, std::string(GitWriteCommands::undoneBackup),
                       {shown.commit}});
        GitExecutor held = executor;
        if (const auto mark = journal.ownerDescriptor()) held.heldDescriptors.push_back(*mark);
        try {
            // Only a version staged beyond HEAD can be lost: the index alone
            // moves back to the parent, and the commit is kept in a backup.
            const auto keep = [&](std::string_view staged) {
                RecoveryPoint{held, files_}.recordStagedIfAny(repository, now, staged, stop);
            };
            core::CommitMessage message = GitWriteCommands{held}.undoLastCommit(repository, place, shown, keep, stop);
            journal.end();
            return message;
        } catch (const core::GitError& failed) {
            // Refused (even once another program moved the branch), or
            // failed before the branch left the commit: there is no message
            // to give back. Otherwise the record stays for the next start.
            if (std::holds_alternative<core::GitError::InvalidArgument>(failed.value) ||
                headIs(executor, repository, shown.commit)) {
                journal.end();
            }
            throw;
        } catch (...) {
            if (headIs(executor, repository, shown.commit)) journal.end();
            throw;
        }
    });
}

}  // namespace tarv::engine
