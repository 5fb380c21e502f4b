#include <filesystem>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Commands/GitRemoteCommands.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"

// Remotes and new repositories. Failures of fetch, pull, push and clone
// arrive as the classified RemoteFailure; a time-out stays the runner's
// error. Every git that talks to a repository's remote takes the remote's
// turn, so no two of them write FETCH_HEAD or the remote-tracking branches
// at once; none of them waits on the network while holding the write turn,
// so a fetch or a push that hangs never holds up a local write: a fetch and
// a push take only the remote's turn (a push writes neither the index nor
// the working tree), a pull fetches in that turn and then fast-forwards in
// the repository's write turn; clone takes none.
namespace tarv::engine {

namespace {

// `directory` when it exists, else the nearest folder above it that does
// (the current folder for a relative path none of whose folders exist).
std::string nearestFolder(const core::FileStore& files, const std::string& directory) {
    std::filesystem::path folder(directory);
    while (!folder.empty() && !files.isDirectory(folder.string())) {
        const std::filesystem::path above = folder.parent_path();
        if (above == folder) break;
        folder = above;
    }
    return folder.empty() ? std::string(".") : folder.string();
}

}  // namespace

void GitRepositoryClientLive::fetch(const std::string& repository, std::stop_token stop) {
    GitExecutor executor = provider_->executor(stop);
    networkQueue_->serialized(repository, [&] { GitRemoteCommands{executor}.fetch(repository, stop); });
}

void GitRepositoryClientLive::fetchInBackground(const std::string& repository, std::stop_token stop) {
    GitExecutor executor = provider_->executor(stop);
    executor.unattended = true;
    networkQueue_->serialized(repository, [&] { GitRemoteCommands{executor}.fetch(repository, stop); });
}

void GitRepositoryClientLive::pull(const std::string& repository, std::stop_token stop) {
    const GitExecutor executor = provider_->executor(stop);
    networkQueue_->serialized(repository, [&] { GitRemoteCommands{executor}.fetchForPull(repository, stop); });
    inTurn(repository, executor, stop, [&](const GitExecutor& held) {
        // Stopped before its turn came: nothing has changed yet. Once git
        // moves the branch and the files, nothing stops it half-way.
        if (stop.stop_requested()) throw core::ProcessError::cancelled();
        GitRemoteCommands{held}.fastForward(repository, {});
    });
}

void GitRepositoryClientLive::push(const std::string& repository, const std::string& branch, bool setUpstream,
                                   std::stop_token stop) {
    GitExecutor executor = provider_->executor(stop);
    networkQueue_->serialized(repository,
                              [&] { GitRemoteCommands{executor}.push(repository, branch, setUpstream, stop); });
}

void GitRepositoryClientLive::clone(const std::string& url, const std::string& directory, std::stop_token stop) {
    // No queue: the destination is not a repository yet, and a clone must
    // never wait for another repository's writes.
    GitRemoteCommands{provider_->executor(stop)}.clone(url, directory, stop);
}

void GitRepositoryClientLive::initRepository(const std::string& directory, std::stop_token stop) {
    // Nothing is made in a git folder, not even the new folder: git would
    // put a repository there that hides the one holding it.
    if (GitReadCommands{provider_->executor(stop)}.isGitFolder(nearestFolder(*files_, directory), stop)) {
        throw core::GitError::noWorkingTree(directory);
    }
    if (!files_->isDirectory(directory)) files_->createDirectory(directory);
    queued(directory, stop,
           [&](const GitExecutor& executor) { GitWriteCommands{executor}.initRepository(directory, stop); });
}

void GitRepositoryClientLive::addRemote(const std::string& repository, const std::string& name,
                                        const std::string& url, std::stop_token stop) {
    queued(repository, stop,
           [&](const GitExecutor& executor) { GitRemoteCommands{executor}.addRemote(repository, name, url, stop); });
}

void GitRepositoryClientLive::setRemoteURL(const std::string& repository, const std::string& name,
                                           const std::string& url, std::stop_token stop) {
    queued(repository, stop, [&](const GitExecutor& executor) {
        GitRemoteCommands{executor}.setRemoteURL(repository, name, url, stop);
    });
}

}  // namespace tarv::engine
