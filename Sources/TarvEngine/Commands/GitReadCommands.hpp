#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "TarvCore/Models/Branch.hpp"
#include "TarvCore/Models/Commit.hpp"
#include "TarvCore/Models/CommitFile.hpp"
#include "TarvCore/Models/CommitMessage.hpp"
#include "TarvCore/Models/HeadMessage.hpp"
#include "TarvCore/Models/Diff.hpp"
#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Models/RepositoryOperation.hpp"
#include "TarvCore/Models/StashEntry.hpp"
#include "TarvCore/Models/Tag.hpp"
#include "TarvCore/Models/WorkingTreeStatus.hpp"
#include "TarvCore/Models/Worktree.hpp"
#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// The questions the workspace asks about a repository. Every operation runs
// fresh git commands (read-only, no input, 60 s) in `path`; paths that come
// from git (the top level, status entries, diff lines, commit files) are kept
// byte for byte. Commands that name files run with literal pathspecs.
struct GitReadCommands {
    GitExecutor executor;

    // The top-level folder of the working tree containing `path`; none
    // outside a repository or when `path` does not exist. A repository git
    // refuses to read (owned by another user) throws GitError::commandFailed
    // with git's reason and advice; a git folder without a working tree (see
    // `isGitFolder`) throws GitError::noWorkingTree.
    std::optional<std::string> repositoryRoot(const std::string& path, std::stop_token stop) const;

    // Whether `path` is a bare repository, or a repository's git folder or a
    // folder inside one: git reads a repository there, but one without a
    // working tree. False for anything else, a folder git cannot enter
    // included.
    bool isGitFolder(const std::string& path, std::stop_token stop) const;

    // The working tree's status with the operation in progress (the status
    // and the operation probe run at the same time), and the processes of
    // another program still working on it (see OperationMark).
    core::WorkingTreeStatus status(const std::string& path, const core::FileStore& files, std::stop_token stop) const;

    // The operation git has in progress, judged by the marker files in the
    // git folder; a merge wins over a rebase, a rebase over a cherry-pick, a
    // cherry-pick over a revert.
    std::optional<core::RepositoryOperation> operation(const std::string& path, const core::FileStore& files,
                                                       std::stop_token stop) const;
    // The same, the marker files looked at directly, for a write that holds
    // no file store (the undo of a commit, under the index lock).
    std::optional<core::RepositoryOperation> operation(const std::string& path, std::stop_token stop) const;

    // The message of HEAD with its commit id, from one read; none before
    // the first commit.
    std::optional<core::HeadMessage> headMessage(const std::string& path, std::stop_token stop) const;

    // The most a prepared merge message may hold to be edited in the commit
    // box: far more than any message a person writes, far less than a file
    // of the git folder may hold.
    static constexpr std::size_t mergeMessageLimit = std::size_t{256} << 10;

    // The message git prepared for a pending merge, comment lines removed;
    // none when there is no such file or it cannot be read. A message of
    // more than mergeMessageLimit bytes is not read: the call throws
    // std::filesystem::filesystem_error with EFBIG (std::errc::file_too_large).
    std::optional<std::string> pendingMergeMessage(const std::string& path, const core::FileStore& files,
                                                   std::stop_token stop) const;

    // The URL of a remote; none when it has none.
    std::optional<std::string> remoteURL(const std::string& path, const std::string& remote,
                                         std::stop_token stop) const;

    // The diff of one changed file against HEAD (staged and unstaged
    // together); an untracked file, and any file before the first commit,
    // against nothing: what a commit of the file would take.
    core::Diff diff(const std::string& path, const core::FileChange& change, std::stop_token stop) const;

    // At most `limit` commits after skipping `skip`, newest first; empty
    // before the first commit.
    std::vector<core::Commit> history(const std::string& path, std::int64_t skip, std::int64_t limit,
                                      std::stop_token stop) const;

    // The files commit `sha` changed (a merge against its first parent),
    // with their line counts.
    std::vector<core::CommitFile> files(const std::string& sha, const std::string& path, std::stop_token stop) const;

    // The diff of `file` in commit `sha` (a merge against its first parent);
    // the file is named literally.
    core::Diff diffOfCommit(const std::string& sha, const std::string& file, const std::string& path,
                            std::stop_token stop) const;

    // The local and remote-tracking branches, most recently committed first.
    std::vector<core::Branch> branches(const std::string& path, std::stop_token stop) const;
    // The newest `limit` stashes of the list, newest first: git lists no
    // more than that, so the read costs the same however long the stash
    // log.
    std::vector<core::StashEntry> stashes(const std::string& path, std::int64_t limit, std::stop_token stop) const;
    // The same after the newest `skip` (git walks the skipped entries, but
    // keeps none of them): the page further down a list shown page by page.
    std::vector<core::StashEntry> stashes(const std::string& path, std::int64_t skip, std::int64_t limit,
                                          std::stop_token stop) const;
    // The tags, most recently created first.
    std::vector<core::Tag> tags(const std::string& path, std::stop_token stop) const;
    // The main worktree and the linked ones; a locked one whose folder is
    // gone is marked missing too, though git does not say so.
    std::vector<core::Worktree> worktrees(const std::string& path, std::stop_token stop) const;

    // The arguments of the history command for one page.
    static std::vector<std::string> historyArguments(std::int64_t skip, std::int64_t limit);

private:
    struct OperationProbe {
        std::optional<core::RepositoryOperation> operation;
        // The git folder the markers were looked for in; empty when unknown.
        std::string gitDirectory;
    };
    using Exists = std::function<bool(const std::string& file)>;
    OperationProbe operationProbe(const std::string& path, const Exists& exists, std::stop_token stop) const;
};

}  // namespace tarv::engine
