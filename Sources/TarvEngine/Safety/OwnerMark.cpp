#include "TarvEngine/Safety/OwnerMark.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Files/SameFile.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"

namespace tarv::engine {

namespace {

// The content of a mark once its maker holds the lock. A mark still empty
// is one whose maker is between creating and locking it while that maker
// is there (it has the file open); once nobody has it open, its maker died
// in that moment (or could not write it, its disk full) and nobody owns it.
constexpr char lockedContent[] = "locked\n";

// Whether the mark open at `fd` (its lock free) has no owner: it says it
// was locked, or nobody else has it open.
bool unowned(int fd, const struct stat& opened) {
    return opened.st_size > 0 || !MarkHolders::openedElsewhere(fd);
}

}  // namespace

OwnerMark::OwnerMark(std::string path, const std::string& command) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        throw core::GitError::commandFailed(command, 128,
                                            "fatal: Unable to create '" + path_ + "': " + std::strerror(errno));
    }
    // Where the file system cannot lock, the mark stays unlockable for
    // everyone, which leaves the work alone.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
    [[maybe_unused]] const auto written = ::write(fd_, lockedContent, sizeof lockedContent - 1);
}

OwnerMark::OwnerMark(OwnerMark&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

OwnerMark::~OwnerMark() {
    if (fd_ < 0) return;
    // The name goes first: a program that opened it before and locks it
    // once this closes finds the name gone or naming another file.
    ::unlink(path_.c_str());
    ::close(fd_);
}

void OwnerMark::leaveMarked() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::optional<OwnerMark> OwnerMark::takeOver(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    struct stat opened {};
    struct stat named {};
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
                      ::lstat(path.c_str(), &named) == 0 && core::sameFile(opened, named) && unowned(fd, opened);
    if (!free) {
        ::close(fd);
        return std::nullopt;
    }
    // An empty mark taken over says it is locked from now on.
    if (opened.st_size == 0) {
        [[maybe_unused]] const auto written = ::write(fd, lockedContent, sizeof lockedContent - 1);
    }
    return OwnerMark(path, fd);
}

bool OwnerMark::ownerless(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat opened {};
    const bool free = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                      ::flock(fd, LOCK_SH | LOCK_NB) == 0 && unowned(fd, opened);
    ::close(fd);
    return free;
}

}  // namespace tarv::engine
