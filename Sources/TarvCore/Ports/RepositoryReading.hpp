#pragma once

#include "TarvCore/Models/Branch.hpp"
#include "TarvCore/Models/Commit.hpp"
#include "TarvCore/Models/CommitFile.hpp"
#include "TarvCore/Models/CommitMessage.hpp"
#include "TarvCore/Models/DatedStatus.hpp"
#include "TarvCore/Models/Diff.hpp"
#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Models/HeadMessage.hpp"
#include "TarvCore/Models/StashEntry.hpp"
#include "TarvCore/Models/WorkingTreeStatus.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tarv::core {

// Reads of one repository; `repository` is the path of its working
// directory. Every call blocks; all but `repositoryExists` throw.
class RepositoryReading {
public:
    virtual ~RepositoryReading() = default;

    // Top of the working tree that contains `path`; none when none does.
    virtual std::optional<std::string> repositoryRoot(const std::string& path, std::stop_token stop) = 0;
    virtual bool repositoryExists(const std::string& path, std::stop_token stop) = 0;
    virtual WorkingTreeStatus status(const std::string& repository, std::stop_token stop) = 0;
    // The status and when its read began. A client that may answer with a
    // status read before the request (read ahead) dates it by that read's
    // start; by default the read begins with the call.
    virtual DatedStatus datedStatus(const std::string& repository, std::stop_token stop) {
        const auto began = std::chrono::steady_clock::now();
        return DatedStatus{status(repository, stop), began};
    }
    virtual Diff diff(const std::string& repository, const FileChange& file, std::stop_token stop) = 0;
    // At most `limit` commits after skipping `skip`.
    virtual std::vector<Commit> history(const std::string& repository, std::int64_t skip, std::int64_t limit,
                                        std::stop_token stop) = 0;
    // The files of a commit: the commit first, then the repository.
    virtual std::vector<CommitFile> files(const std::string& commit, const std::string& repository,
                                          std::stop_token stop) = 0;
    // The diff of one file in one commit: commit, path, then the repository.
    virtual Diff diffOfCommit(const std::string& commit, const std::string& path, const std::string& repository,
                              std::stop_token stop) = 0;
    virtual std::vector<Branch> branches(const std::string& repository, std::stop_token stop) = 0;
    virtual std::optional<std::string> remoteURL(const std::string& repository, const std::string& remote,
                                                 std::stop_token stop) = 0;
    // `limit` stashes of the list after its newest `skip`, newest first: a
    // stash log can hold millions of entries, and only a page of it is read.
    // Each entry keeps its place in the whole list (StashEntry::reference).
    virtual std::vector<StashEntry> stashPage(const std::string& repository, std::int64_t skip, std::int64_t limit,
                                              std::stop_token stop) = 0;
    // The newest `limit` stashes of the list.
    std::vector<StashEntry> stashes(const std::string& repository, std::int64_t limit, std::stop_token stop) {
        return stashPage(repository, 0, limit, stop);
    }
    // git's prepared merge message, comment lines removed; none when there
    // is none. One too long to edit in the commit box is not read: the live
    // client throws std::filesystem::filesystem_error with EFBIG.
    virtual std::optional<std::string> pendingMergeMessage(const std::string& repository, std::stop_token stop) = 0;
    // HEAD's message and commit id, read at once; none before the first
    // commit.
    virtual std::optional<HeadMessage> headMessage(const std::string& repository, std::stop_token stop) = 0;
};

}  // namespace tarv::core
