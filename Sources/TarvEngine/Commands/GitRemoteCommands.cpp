#include "TarvEngine/Commands/GitRemoteCommands.hpp"

#include <variant>

#include "TarvCore/Rules/BackupNames.hpp"
#include "TarvCore/Rules/BranchNameRules.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Commands/SubmoduleFetches.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/GitFailureClassifier.hpp"
#include "TarvEngine/Parsers/GitProgressLines.hpp"

namespace tarv::engine {

namespace {

using namespace std::chrono_literals;

// Runs a network-facing command with the askpass bridge in its environment,
// bounded by `timeout` alone: a server may work silently for long (a
// pre-receive hook), and the user's cancel ends a sync that hangs. git's
// failure becomes the classified RemoteFailure.
core::ProcessResult classified(const GitExecutor& executor, const std::vector<std::string>& arguments,
                               const std::optional<std::string>& directory, std::chrono::milliseconds timeout,
                               std::stop_token stop) {
    GitExecutor::Options options = write::writing({0}, timeout);
    options.contactsRemote = true;
    try {
        return executor.run(arguments, directory, options, stop);
    } catch (const core::GitError& error) {
        if (const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value)) {
            throw GitFailureClassifier::classify(GitProgressLines::removed(failed->stderr));
        }
        throw;
    }
}

// A fetch with git's recursion off, and the submodules git would have
// fetched each fetched by a git of its own (SubmoduleFetches).
void fetchWithSubmodules(const GitExecutor& executor, const std::vector<std::string>& arguments,
                         const std::string& repository, std::chrono::milliseconds timeout, std::stop_token stop) {
    SubmoduleFetches{executor}.fetch(
        repository, arguments,
        [&](const std::string& folder, const std::vector<std::string>& own) {
            classified(executor, own, folder, timeout, stop);
        },
        stop);
}

void requireRemote(const std::string& name, const std::string& url) {
    if (!core::BranchNameRules::isValid(name) || url.empty() || url.front() == '-') {
        write::refuse(WriteMessages::invalidRemote, name + " " + url);
    }
}

// The fork half of `switchToPullRequest`: the local branch "pr/<number>"
// at `head`, checked out.
std::string switchToForkBranch(const GitExecutor& executor, const std::string& repository, std::int64_t number,
                               const std::string& head, std::stop_token stop) {
    const std::string local = "pr/" + std::to_string(number);
    auto current = executor.run({"symbolic-ref", "--short", "-q", "HEAD"}, repository, write::reading({0, 1}), stop);
    if (write::trimmedOutput(current) == local) {
        executor.run({"merge", "--ff-only", head}, repository, write::writing(), stop);
        return local;
    }

    // A local branch of that name may hold commits of the user's own: its
    // old tip is kept under a backup when the pull request's head does not
    // contain it, and only then is the branch moved.
    auto existing =
        executor.run({"rev-parse", "--verify", "-q", "refs/heads/" + local}, repository, write::reading({0, 1}), stop);
    const std::string oldTip = write::trimmedOutput(existing);
    if (!oldTip.empty()) {
        auto contained =
            executor.run({"merge-base", "--is-ancestor", oldTip, head}, repository, write::reading({0, 1}), stop);
        if (contained.exitCode != 0) {
            const BackupRefs backups{executor};
            backups.write(
                repository,
                backups.transactionFor(repository, core::BackupNames::deletedFolder, local, oldTip, stop).lines, stop);
        }
    }
    // Refused by git when the branch is checked out in another worktree.
    executor.run({"branch", "-f", local, head}, repository, write::writing(), stop);
    executor.run({"switch", local}, repository, write::writing(), stop);
    return local;
}

// Removes the ref the pull request's head was fetched to, where it still
// names `head` (another fetch of the same pull request may have moved it
// since, for a checkout of its own). Never fails: a ref left over is
// harmless, and the next fetch reuses it.
void forgetPullRequestRef(const GitExecutor& executor, const std::string& repository, std::int64_t number,
                          const std::string& head) {
    try {
        executor.run({"update-ref", "--no-deref", "-d", GitRemoteCommands::pullRequestRef(number), head}, repository,
                     write::writing(), std::stop_token{});
    } catch (...) {
    }
}

}  // namespace

void GitRemoteCommands::fetch(const std::string& repository, std::stop_token stop) const {
    fetchWithSubmodules(executor, {"fetch", "--prune"}, repository, 300s, stop);
}

void GitRemoteCommands::pull(const std::string& repository, std::stop_token stop) const {
    fetchForPull(repository, stop);
    fastForward(repository, stop);
}

void GitRemoteCommands::fetchForPull(const std::string& repository, std::stop_token stop) const {
    fetchWithSubmodules(executor, {"fetch"}, repository, 600s, stop);
}

void GitRemoteCommands::fastForward(const std::string& repository, std::stop_token stop) const {
    try {
        write::runReporting(executor, {"merge", "--ff-only", "@{upstream}"}, repository, stop);
    } catch (const core::GitError& error) {
        if (const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value)) {
            throw GitFailureClassifier::classify(failed->stderr);
        }
        throw;
    }
}

void GitRemoteCommands::push(const std::string& repository, const std::string& branch, bool setUpstream,
                             std::stop_token stop) const {
    // A detached HEAD is no branch: nothing is pushed under its name.
    if (branch == "HEAD") write::refuse(WriteMessages::pushWithoutBranch);
    if (setUpstream) GitWriteCommands::requireRevision(branch);
    std::vector<std::string> arguments{"push", SubmoduleFetches{executor}.pushRecursion(repository, stop),
                                       "--follow-tags"};
    if (setUpstream) arguments.insert(arguments.end(), {"-u", "origin", branch});
    classified(executor, arguments, repository, 600s, stop);
}

void GitRemoteCommands::clone(const std::string& url, const std::string& destination, std::stop_token stop) const {
    classified(executor, {"clone", "--", url, destination}, std::nullopt, 1800s, stop);
}

void GitRemoteCommands::addRemote(const std::string& repository, const std::string& name, const std::string& url,
                                  std::stop_token stop) const {
    requireRemote(name, url);
    executor.run({"remote", "add", name, url}, repository, write::writing(), stop);
}

void GitRemoteCommands::setRemoteURL(const std::string& repository, const std::string& name, const std::string& url,
                                     std::stop_token stop) const {
    requireRemote(name, url);
    executor.run({"remote", "set-url", name, url}, repository, write::writing(), stop);
}

std::string GitRemoteCommands::checkoutPullRequest(const std::string& repository, std::int64_t number,
                                                   const std::string& branch, bool fromFork,
                                                   std::stop_token stop) const {
    const std::string head = fetchPullRequest(repository, number, branch, fromFork, stop);
    return switchToPullRequest(repository, number, branch, fromFork, head, stop);
}

std::string GitRemoteCommands::fetchPullRequest(const std::string& repository, std::int64_t number,
                                                const std::string& branch, bool fromFork,
                                                std::stop_token stop) const {
    if (number < 1) write::refuse(WriteMessages::invalidPullRequestNumber, std::to_string(number));
    if (!fromFork) {
        // The head branch is the server's text. A name git refuses for a
        // branch never reaches the refspec: "HEAD" would make it
        // refs/remotes/origin/HEAD, whose link git writes through, moving
        // the branch it points at (origin/main) to the pull request's head.
        // A name that begins with "refs/" is a branch name like any other:
        // git switches to refs/heads/ + it, as it does for a branch so named.
        if (!core::BranchNameRules::isValid(branch)) {
            write::refuse(WriteMessages::invalidBranchName, branch);
        }
        fetchWithSubmodules(executor, {"fetch", "origin", "+refs/heads/" + branch + ":refs/remotes/origin/" + branch},
                            repository, 300s, stop);
        return {};
    }
    // The head goes into a ref of its own, read back from there: FETCH_HEAD
    // is anybody's, and a fetch of another copy of the program, or of a
    // shell, may rewrite it between this fetch and the read.
    const std::string kept = pullRequestRef(number);
    fetchWithSubmodules(executor, {"fetch", "origin", "+refs/pull/" + std::to_string(number) + "/head:" + kept},
                        repository, 300s, stop);
    return write::trimmedOutput(executor.run({"rev-parse", "--verify", kept + "^{commit}"}, repository, stop));
}

std::string GitRemoteCommands::switchToPullRequest(const std::string& repository, std::int64_t number,
                                                   const std::string& branch, bool fromFork, const std::string& head,
                                                   std::stop_token stop) const {
    if (!fromFork) {
        auto local = executor.run({"show-ref", "--verify", "-q", "refs/heads/" + branch}, repository,
                                  write::reading({0, 1}), stop);
        if (local.exitCode == 0) {
            executor.run({"switch", branch}, repository, write::writing(), stop);
        } else {
            executor.run({"switch", "-c", branch, "--track", "origin/" + branch}, repository, write::writing(), stop);
        }
        return branch;
    }

    try {
        const std::string local = switchToForkBranch(executor, repository, number, head, stop);
        forgetPullRequestRef(executor, repository, number, head);
        return local;
    } catch (...) {
        forgetPullRequestRef(executor, repository, number, head);
        throw;
    }
}

}  // namespace tarv::engine
