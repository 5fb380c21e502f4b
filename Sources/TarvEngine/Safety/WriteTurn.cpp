#include "TarvEngine/Safety/WriteTurn.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"

namespace tarv::engine {

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
    throw core::GitError::commandFailed("git", 128, "fatal: cannot take the write turn '" + path + "': " + why);
}

// The turn's file, opened read-only (a lock needs no more, and another
// user who may write the repository may not write the file) and never
// through a link; made when missing. -1 when it cannot be had.
int openTurnFile(const std::string& path) {
    for (;;) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) {
            if (fd < 0 && errno == ELOOP) refuse(path, "it is a symbolic link");
            return fd;
        }
        const int made = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (made >= 0 || errno != EEXIST) return made;
        // Another program made it in between: open that one.
    }
}

std::vector<core::MarkHolder> otherHolders(const std::string& path) {
    auto holders = MarkHolders::of(path);
    std::erase_if(holders, [self = ::getpid()](const auto& holder) { return holder.pid == self; });
    return holders;
}

}  // namespace

WriteTurn WriteTurn::take(const std::string& gitDirectory, std::stop_token stop, const Waiting& waiting) {
    const std::string path = gitDirectory + "/" + std::string(fileName);
    const int fd = openTurnFile(path);
    if (fd < 0) return WriteTurn();
    WriteTurn turn(fd);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) refuse(path, "it is not a regular file");
    for (;;) {
        if (stop.stop_requested()) throw core::ProcessError::cancelled();
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return turn;
        if (errno == EINTR) continue;
        // A file system that cannot lock: the write goes on as before.
        if (errno != EWOULDBLOCK) return WriteTurn();
        if (waiting) waiting(otherHolders(path));
        if (!MarkHolders::awaitRelease(path, stop)) throw core::ProcessError::cancelled();
    }
}

WriteTurn::WriteTurn(WriteTurn&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

WriteTurn::~WriteTurn() {
    // The gits it was handed to keep the lock until they end.
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace tarv::engine
