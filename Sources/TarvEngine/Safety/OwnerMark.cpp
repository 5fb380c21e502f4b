#include "TarvEngine/Safety/OwnerMark.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Files/SameFile.hpp"

namespace tarv::engine {

namespace {

// The content of a mark once its maker holds the lock: a mark still empty
// is one whose maker is between creating and locking it.
constexpr char lockedContent[] = "locked\n";
// How long an empty mark is taken for one being made; older, its maker died
// in that moment.
constexpr std::time_t makingPatience = 60;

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
                      ::lstat(path.c_str(), &named) == 0 && core::sameFile(opened, named) &&
                      (opened.st_size > 0 || std::time(nullptr) - opened.st_mtime > makingPatience);
    if (!free) {
        ::close(fd);
        return std::nullopt;
    }
    return OwnerMark(path, fd);
}

bool OwnerMark::ownerless(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat opened {};
    const bool free = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_size > 0 &&
                      ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

}  // namespace tarv::engine
