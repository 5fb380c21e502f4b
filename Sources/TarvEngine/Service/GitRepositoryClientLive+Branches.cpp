#include "TarvEngine/Commands/GitRemoteCommands.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"

// Changing which branch is checked out or where it points: switching,
// creating, undoing the last commit, checking out a pull request. Writes in
// the repository's turn.
namespace tarv::engine {

std::optional<std::string> GitRepositoryClientLive::switchBranch(const std::string& repository,
                                                                 const std::string& branch, std::stop_token stop) {
    return queued(repository, stop, [&](const GitExecutor& executor) {
        return GitWriteCommands{executor}.switchBranch(repository, branch, stop);
    });
}

std::string GitRepositoryClientLive::checkoutPullRequest(const std::string& repository, std::int64_t number,
                                                         const std::string& branch, bool fromFork,
                                                         std::stop_token stop) {
    // The fetch and its read of FETCH_HEAD in the remote's turn (no other
    // fetch between them), the branch and the files in the write turn.
    const GitRemoteCommands remote{provider_->executor(stop)};
    const std::string head = networkQueue_->serialized(
        repository, [&] { return remote.fetchPullRequest(repository, number, branch, fromFork, stop); });
    return writeQueue_->serialized(
        repository, [&] { return remote.switchToPullRequest(repository, number, branch, fromFork, head, stop); });
}

void GitRepositoryClientLive::createBranch(const std::string& repository, const std::string& name,
                                           const std::optional<std::string>& startPoint, std::stop_token stop) {
    queued(repository, stop, [&](const GitExecutor& executor) {
        GitWriteCommands{executor}.createBranch(repository, name, startPoint, stop);
    });
}

core::CommitMessage GitRepositoryClientLive::undoLastCommit(const std::string& repository,
                                                            const core::ShownHead& shown, std::stop_token stop) {
    const std::int64_t now = clock_->unixTime();
    return queued(repository, stop, [&](const GitExecutor& executor) {
        return GitWriteCommands{executor}.undoLastCommit(repository, shown,
                                                         keepChanges(executor, repository, now, stop), stop);
    });
}

}  // namespace tarv::engine
