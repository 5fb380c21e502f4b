#include "TarvEngine/Safety/WriteTurn.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Files/SameFile.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Safety/SharedFileMode.hpp"
#include "TarvEngine/Safety/TurnLockWait.hpp"

namespace tarv::engine {

namespace {

// Refuses the turn's file `path` for `why` (followed by `detail`).
[[noreturn]] void refuse(const std::string& path, const WriteMessages::Refusal& why, std::string_view detail = {}) {
    const auto text = [&](std::string_view before, std::string_view after) {
        std::string out(before);
        ((out += path) += after) += detail;
        return out;
    };
    using WriteMessages::turnRefused;
    throw core::GitError::invalidArgument(text(turnRefused.spanish, why.spanish),
                                          text(turnRefused.english, why.english));
}

[[noreturn]] void refuseUnopenable(const std::string& path, int error) {
    refuse(path, WriteMessages::turnUnopenable, std::strerror(error));
}

constexpr int openFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Refuses a turn's file that is no regular file.
void requireRegular(const std::string& path, const struct stat& found) {
    if (S_ISLNK(found.st_mode)) refuse(path, WriteMessages::turnIsLink);
    if (!S_ISREG(found.st_mode)) refuse(path, WriteMessages::turnNotRegular);
}

// Opens the turn's file `path` read-write, as a lock on every file system
// needs (NFS takes flock as a lock of the file's bytes, which a read-only
// descriptor cannot hold); read-only where the file is another user's that
// this one may not write (a repository shared with `core.sharedRepository`
// that gives others no write), which a local lock still serves.
int openExisting(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | openFlags);
    if (fd >= 0 || errno != EACCES) return fd;
    return ::open(path.c_str(), O_RDONLY | openFlags);
}

// Makes the turn's file, with the permissions git gives its files under
// `sharing`; -1 (errno EEXIST) when another program made it first.
int makeTurnFile(const std::string& path, const WriteTurn::Sharing& sharing) {
    const std::string setting = sharing ? sharing() : std::string();
    const int fd = ::open(path.c_str(), O_RDWR | openFlags | O_CREAT | O_EXCL, 0666);
    if (fd < 0) return -1;
    struct stat made {};
    if (::fstat(fd, &made) == 0) {
        const unsigned mode = SharedFileMode::modeFor(setting, made.st_mode);
        if (mode != (made.st_mode & 0777)) ::fchmod(fd, mode);
    }
    return fd;
}

// The turn's file (see `openExisting`), looked at before it is opened and
// never opened through a link; made when missing.
int openTurnFile(const std::string& path, const WriteTurn::Sharing& sharing) {
    for (;;) {
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0) {
            requireRegular(path, named);
            const int fd = openExisting(path);
            if (fd >= 0) {
                struct stat opened {};
                if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)) return fd;
                ::close(fd);
                refuse(path, WriteMessages::turnNotRegular);
            }
            if (errno == ELOOP) refuse(path, WriteMessages::turnIsLink);
            // A FIFO or socket refuses O_RDWR|O_NONBLOCK in its own ways.
            if (errno == ENXIO || errno == EOPNOTSUPP || errno == EISDIR) refuse(path, WriteMessages::turnNotRegular);
            if (errno != ENOENT) refuseUnopenable(path, errno);
        } else if (errno != ENOENT) {
            refuseUnopenable(path, errno);
        }
        const int made = makeTurnFile(path, sharing);
        if (made >= 0) return made;
        if (errno != EEXIST) refuseUnopenable(path, errno);
        // Another program made it in between: open that one.
    }
}

// The git folder `gitDirectory`, locked (waiting while another copy holds
// it); -1 where it cannot be opened or its file system cannot lock it.
int lockFolder(const std::string& gitDirectory, std::stop_token stop, const WriteTurn::Waiting& waiting) {
    const int fd = ::open(gitDirectory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    try {
        if (TurnLockWait::lock(fd, stop, waiting)) return fd;
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return -1;
}

}  // namespace

WriteTurn WriteTurn::take(const std::string& gitDirectory, std::stop_token stop, const Waiting& waiting,
                          const Sharing& sharing) {
    const std::string path = gitDirectory + "/" + std::string(fileName);
    for (;;) {
        if (stop.stop_requested()) throw core::ProcessError::cancelled();
        WriteTurn turn(openTurnFile(path, sharing));
        // A file system that cannot lock: the write would go on with no
        // turn, and another copy could write at the same time.
        if (!TurnLockWait::lock(turn.fd_, stop, waiting)) {
            refuse(path, WriteMessages::turnUnlockable, std::strerror(errno));
        }
        if (core::stillNamed(path, turn.fd_)) {
            turn.folder_ = lockFolder(gitDirectory, stop, waiting);
            return turn;
        }
        // Removed or replaced while it was waited for: the lock on a file
        // nobody else will lock is no turn, the file named now is.
    }
}

WriteTurn::WriteTurn(WriteTurn&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), folder_(std::exchange(other.folder_, -1)) {}

WriteTurn::~WriteTurn() {
    // The gits it was handed to keep the locks until they end.
    if (folder_ >= 0) ::close(folder_);
    if (fd_ >= 0) ::close(fd_);
}

std::vector<int> WriteTurn::descriptors() const {
    std::vector<int> held;
    if (fd_ >= 0) held.push_back(fd_);
    if (folder_ >= 0) held.push_back(folder_);
    return held;
}

}  // namespace tarv::engine
