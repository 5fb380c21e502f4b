#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Models/MarkHolder.hpp"

namespace tarv::engine {

// A repository's write turn across processes: an exclusive lock (flock) on
// a file of its git folder, taken in the write queue's turn, held for the
// whole write and handed to the keepers of the write's gits
// (GitExecutor::heldDescriptors), so that two copies of the program never
// write one repository at once, a git left running by a copy that was
// killed keeps the turn to its end, and nothing a git leaves running holds
// it. The file stays between turns: only the lock on it is taken and given.
//
// The turn is the file the name stands for once the lock is had: a file
// removed or replaced meanwhile is let go and the one named then is taken.
// Where the file system cannot lock it, the write is refused and says so:
// it never goes on without the turn unsaid.
//
// A file can be removed by hand while its lock is held, and the next copy
// would then lock a new one beside a write that still runs. So once the
// file is had, the git folder itself is locked too (an exclusive flock on
// a read-only descriptor of it; nobody removes that folder while its
// repository is in use) and handed on with the file: the file first, then
// the folder, in every copy, so two never wait on each other. Copies of an
// older build lock the file alone, and still exclude each other and these.
// Where the file system locks the file but not the folder (NFS takes a
// flock for a lock of bytes, which a read-only descriptor cannot hold) the
// file alone is the turn.
class WriteTurn {
public:
    // Its name in the git folder.
    static constexpr std::string_view fileName = "tarv-write-turn";

    // Told who holds the turn (MarkHolders::lockHolders; none seen: a
    // process this user may not look at) when the wait first finds it held,
    // and again now and then while it waits.
    using Waiting = std::function<void(const std::vector<core::MarkHolder>&)>;
    // The repository's core.sharedRepository as SharedFileMode::settingIn
    // reads it, asked only when the file is to be made; where that read
    // fails it throws, and the turn is not taken (no file is made with a
    // guessed mode).
    using Sharing = std::function<std::string()>;

    // Takes the turn of the repository whose git folder is `gitDirectory`
    // (its file, then the folder), waiting as long as another process holds
    // either; a release, however it
    // comes, is found within a fraction of a second. The file is made when
    // missing, with the permissions git gives its files under `sharing`.
    // Throws core::ProcessError::cancelled when `stop` is requested first,
    // and GitError::invalidArgument (the program's words, WriteMessages)
    // when the turn's file is there but no regular file (a link, a folder,
    // a socket, a FIFO), cannot be opened or made, or cannot be locked:
    // nothing is written then.
    static WriteTurn take(const std::string& gitDirectory, std::stop_token stop, const Waiting& waiting,
                          const Sharing& sharing = {});

    // No turn: for a repository whose git folder cannot be told.
    WriteTurn() = default;
    ~WriteTurn();
    WriteTurn(WriteTurn&& other) noexcept;
    WriteTurn& operator=(WriteTurn&&) = delete;
    WriteTurn(const WriteTurn&) = delete;
    WriteTurn& operator=(const WriteTurn&) = delete;

    // The locked descriptors, for the write's gits: the file's, then the
    // git folder's where it could be locked; none without a turn.
    std::vector<int> descriptors() const;

private:
    explicit WriteTurn(int fd) noexcept : fd_(fd) {}

    int fd_ = -1;
    int folder_ = -1;
};

}  // namespace tarv::engine
