/*
 * Answers the client's reads, each through a command object built from the provider's executor.
 * Status and repository root are first offered to a current read-ahead. Also finds a repository's
 * git folder and shared git folder by reading its `.git` and `commondir` files, and settles what
 * earlier runs left behind when a repository opens. Failures to read those files count as "not
 * found", while errors from the git reads pass through.
 */
#include <chrono>

#include "TarvCore/Rules/BackupNames.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/CommitIndex.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Safety/OperationMark.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"
#include "TarvEngine/Safety/ScriptFolder.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"

// The reads: no write queue, read-only git (no optional locks), the
// executor's 60-second limit. Parsers get git's output byte for byte.
namespace tarv::engine {

std::optional<std::string> GitRepositoryClientLive::repositoryRoot(const std::string& path, std::stop_token stop) {
    // A double optional: the outer level says whether the read-ahead answered at all. A read-ahead
    // answer of "no repository" (an inner nullopt) is therefore used as is, without asking git
    // again.
    std::optional<std::optional<std::string>> taken;
    if (const auto ahead = currentReadAhead()) taken = ahead->takeRoot(path, stop);
    std::optional<std::string> root =
        taken ? std::move(*taken) : GitReadCommands{provider_->executor(stop)}.repositoryRoot(path, stop);
    return root;
}

// `.git` is either the folder itself or a file holding "gitdir: <path>". For example, root "/r"
// whose `.git` reads "gitdir: ../g\n" gives "/r/../g", left unnormalized. Any read error gives
// nullopt.
std::optional<std::string> GitRepositoryClientLive::gitFolder(const std::string& root) const {
    const std::string dotGit = root + "/.git";
    try {
        if (files_->isDirectory(dotGit)) return dotGit;
        const auto link = files_->readFile(dotGit, core::FileStore::gitFileLimit);
        if (!link) return std::nullopt;
        std::string_view text = core::byteView(*link);
        if (!text.starts_with("gitdir: ")) return std::nullopt;
        // 8 is the length of "gitdir: ".
        text.remove_prefix(8);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        return text.starts_with('/') ? std::string(text) : root + "/" + std::string(text);
    } catch (...) {
        return std::nullopt;
    }
}

// `commondir`, read relative to the git folder, names the folder shared by the worktrees. For
// example, "/r/.git/worktrees/w" whose `commondir` reads "../..\n" gives
// "/r/.git/worktrees/w/../..". When that file is missing, empty or unreadable, the git folder
// itself is the answer.
std::optional<std::string> GitRepositoryClientLive::commonGitFolder(const std::string& root) const {
    std::optional<std::string> folder = gitFolder(root);
    if (!folder) return folder;
    try {
        const auto common = files_->readFile(*folder + "/commondir", 4096);
        if (!common) return folder;
        std::string_view text = core::byteView(*common);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
        if (text.empty()) return folder;
        return text.starts_with('/') ? std::string(text) : *folder + "/" + std::string(text);
    } catch (...) {
        return folder;
    }
}

// Runs in a fixed order: snapshot leftovers, the operation mark, script leftovers in the temporary
// folder, then the index and its lock, then a stopped stash drop. Without a git folder nothing is
// settled and the result is empty.
core::SettledLeftovers GitRepositoryClientLive::removeLeftovers(const std::string& root,
                                                                const GitExecutor& executor,
                                                                std::stop_token stop) const {
    const std::optional<std::string> gitDirectory = gitFolder(root);
    if (!gitDirectory) return {};
    SnapshotCommands::removeLeftovers(*files_, *gitDirectory);
    // The operation's mark, once every git that held it is gone (a rebase
    // that ran on to its end after its program was killed); taken over, it
    // goes with the value.
    { const auto gone = OwnerMark::takeOver(*gitDirectory + "/" + std::string(OperationMark::name)); }
    try {
        // A failure here is ignored so that opening goes on.
        ScriptFolder::removeLeftovers(*files_, files_->temporaryDirectory());
    } catch (...) {
    }
    const std::string lock = *gitDirectory + "/index.lock";
    // Checked before settling, so the refresh below runs only when this call saw the lock and it
    // is gone afterwards.
    const bool locked = files_->fileExists(lock);
    core::SettledLeftovers settled = CommitIndex::settleLeftovers(executor, root, *gitDirectory, stop);
    // A discard or undo stopped while it held the index: the files its
    // record put back at this opening get their stat data once its lock
    // is gone, as git status records it.
    if (locked && !files_->fileExists(lock)) write::refreshStatData(executor, root, stop);
    // The stash list is shared by every worktree: its drop's record is in
    // the shared git folder.
    const std::optional<std::string> common = commonGitFolder(root);
    // When a stopped drop is settled, its messages in both languages go into the result.
    if (auto stashDrop = GitWriteCommands{executor}.settleStoppedStashDrop(root, common.value_or(*gitDirectory))) {
        settled.stashDrop = std::move(stashDrop->said);
        settled.englishStashDrop = std::move(stashDrop->englishSaid);
    }
    return settled;
}

// Checks only that `.git` exists, as a file or a folder, without running git. The stop token is
// unused, and any error counts as no repository.
bool GitRepositoryClientLive::repositoryExists(const std::string& path, std::stop_token) {
    try {
        return files_->fileExists(path + "/.git");
    } catch (...) {
        return false;
    }
}

core::WorkingTreeStatus GitRepositoryClientLive::status(const std::string& repository, std::stop_token stop) {
    return datedStatus(repository, stop).status;
}

core::DatedStatus GitRepositoryClientLive::datedStatus(const std::string& repository, std::stop_token stop) {
    // Taken before the read-ahead or git is asked, so a status read here is dated from the moment
    // before git ran. A read-ahead's answer brings its own date.
    const auto began = std::chrono::steady_clock::now();
    if (const auto ahead = currentReadAhead()) {
        if (auto dated = ahead->takeDatedStatus(repository, stop)) return std::move(*dated);
    }
    return core::DatedStatus{GitReadCommands{provider_->executor(stop)}.status(repository, *files_, stop), began};
}

core::Diff GitRepositoryClientLive::diff(const std::string& repository, const core::FileChange& file,
                                         std::stop_token stop) {
    return GitReadCommands{provider_->executor(stop)}.diff(repository, file, stop);
}

std::vector<core::Commit> GitRepositoryClientLive::history(const std::string& repository, std::int64_t skip,
                                                           std::int64_t limit, std::stop_token stop) {
    return historyStreams_->page(provider_->executor(stop), repository, skip, limit, {}, stop);
}

std::vector<core::CommitFile> GitRepositoryClientLive::files(const std::string& commit,
                                                             const std::string& repository, std::stop_token stop) {
    // The executor is fetched inside the function given to `commitListings_`, so locating git,
    // when needed, happens within that run.
    return commitListings_->run(
        stop, [&] { return GitReadCommands{provider_->executor(stop)}.files(commit, repository, stop); });
}

core::Diff GitRepositoryClientLive::diffOfCommit(const std::string& commit, const std::string& path,
                                                 const std::string& repository, std::stop_token stop) {
    return GitReadCommands{provider_->executor(stop)}.diffOfCommit(commit, path, repository, stop);
}

std::vector<core::Branch> GitRepositoryClientLive::branches(const std::string& repository, std::stop_token stop) {
    return GitReadCommands{provider_->executor(stop)}.branches(repository, stop);
}

std::optional<std::string> GitRepositoryClientLive::remoteURL(const std::string& repository,
                                                              const std::string& remote, std::stop_token stop) {
    return GitReadCommands{provider_->executor(stop)}.remoteURL(repository, remote, stop);
}

std::vector<core::StashEntry> GitRepositoryClientLive::stashPage(const std::string& repository, std::int64_t skip,
                                                                std::int64_t limit, std::stop_token stop) {
    return GitReadCommands{provider_->executor(stop)}.stashes(repository, skip, limit, stop);
}

std::optional<std::string> GitRepositoryClientLive::pendingMergeMessage(const std::string& repository,
                                                                        std::stop_token stop) {
    return GitReadCommands{provider_->executor(stop)}.pendingMergeMessage(repository, *files_, stop);
}

std::optional<core::HeadMessage> GitRepositoryClientLive::headMessage(const std::string& repository,
                                                                        std::stop_token stop) {
    return GitReadCommands{provider_->executor(stop)}.headMessage(repository, stop);
}

std::vector<core::Tag> GitRepositoryClientLive::tags(const std::string& repository, std::stop_token stop) {
    return GitReadCommands{provider_->executor(stop)}.tags(repository, stop);
}

std::string GitRepositoryClientLive::deletedBranchBackup(const std::string& repository, const std::string& name,
                                                         std::stop_token stop) {
    return BackupRefs{provider_->executor(stop)}.nameFor(repository, core::BackupNames::deletedFolder, name, stop);
}

std::vector<core::Worktree> GitRepositoryClientLive::worktrees(const std::string& repository, std::stop_token stop) {
    return GitReadCommands{provider_->executor(stop)}.worktrees(repository, stop);
}

}  // namespace tarv::engine
