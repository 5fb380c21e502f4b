/*
 * Writes one working-tree entry under a random temporary name in the entry's folder, then renames
 * it into place. finish replaces whatever stands there; finishWithoutReplacing moves it only where
 * nothing does. For a file, the constructor opens the temporary at once so append streams bytes to
 * it; for a link, append gathers the target and complete makes the link. complete must run before
 * either rename. temporary_, fd_ and finished_ tell the destructor and fail what is left to clean
 * up.
 */
#include "TarvSystem/FileSystem/LocalPlacedEntry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>

#include "TarvSystem/FileSystem/FileErrors.hpp"
#include "TarvSystem/IPC/SecureRandom.hpp"

namespace tarv::system {

namespace {

using Kind = core::FileStore::WorkingTreeEntry;

// A fresh name in a folder for what then replaces an entry there: short
// and of one length whatever the entry's name (a name near the system's
// limit leaves no room to add to it), and one nobody can guess.
std::string temporaryName() {
    // Each digit takes the lowest four bits of the random number, which are then shifted out, so
    // up to sixteen digits draw on distinct bits.
    static constexpr char digits[] = "0123456789abcdef";
    std::string name(core::FileStore::placedTemporaryPrefix);
    std::uint64_t bits = SecureRandom::next64();
    for (std::size_t i = 0; i < core::FileStore::placedTemporaryDigits; ++i, bits >>= 4) name.push_back(digits[bits & 15]);
    return name;
}

// Makes an entry under a fresh temporary name in `folder` with `make`,
// trying another name when one is taken; the name, or none with errno set.
template <class Make>
std::optional<std::string> madeUnderFreshName(Make make) {
    // A name is taken only by chance or by another writer. After 100 tries errno is still EEXIST,
    // and the caller reports it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryName();
        if (make(name)) return name;
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

LocalPlacedEntry::LocalPlacedEntry(const std::string& root, const std::string& path, Kind kind)
    : folder_(root, path, true), kind_(kind) {
    struct stat info {};
    // Checked without following links: a link to a folder is replaced like any entry, while a real
    // folder there is refused before anything is written.
    if (::fstatat(folder_.fd(), folder_.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode)) {
        throwFileError("write file", folder_.fullPath(), EISDIR);
    }
    // A link is made only in complete, once its target is known, so nothing is created yet.
    if (kind_ == Kind::link) return;
    const mode_t mode = kind_ == Kind::executable ? 0777 : 0666;  // the umask applies
    temporary_ = madeUnderFreshName([&](const std::string& name) {
        // O_EXCL with O_NOFOLLOW makes a new file or fails, so an existing file or link under the
        // name is never opened, and EEXIST leads to another name.
        fd_ = ::openat(folder_.fd(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        return fd_ >= 0;
    });
    if (!temporary_) throwFileError("write file", folder_.fullPath(), errno);
}

// Runs on every early exit: an open file is closed and its temporary removed. After a successful
// finish the temporary name has become the entry's own and is kept.
LocalPlacedEntry::~LocalPlacedEntry() {
    if (fd_ >= 0) ::close(fd_);
    if (temporary_ && !finished_) ::unlinkat(folder_.fd(), temporary_->c_str(), 0);
}

// fd_ and temporary_ are cleared before throwing so the destructor does not close or remove them
// again.
void LocalPlacedEntry::fail(int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (temporary_) ::unlinkat(folder_.fd(), temporary_->c_str(), 0);
    temporary_.reset();
    throwFileError("write file", folder_.fullPath(), error);
}

void LocalPlacedEntry::append(std::string_view bytes) {
    if (kind_ == Kind::link) {
        // The target is checked against linkTargetLimit as it grows, so a long stream fails early
        // with ENAMETOOLONG.
        if (linkTarget_.size() + bytes.size() > core::FileStore::linkTargetLimit) fail(ENAMETOOLONG);
        linkTarget_.append(bytes);
        return;
    }
    if (fd_ < 0) fail(EBADF);
    while (!bytes.empty()) {
        // write may take fewer bytes than asked, so the loop goes on with the rest. It retries on
        // EINTR and treats a result of 0 as EIO so it cannot spin.
        const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) fail(written < 0 ? errno : EIO);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void LocalPlacedEntry::complete() {
    if (kind_ == Kind::link) {
        // symlinkat takes a C string, so a NUL inside the target would cut it short; such a target
        // is refused.
        if (linkTarget_.find('\0') != std::string::npos) fail(EINVAL);
        temporary_ = madeUnderFreshName(
            [&](const std::string& name) { return ::symlinkat(linkTarget_.c_str(), folder_.fd(), name.c_str()) == 0; });
        if (!temporary_) fail(errno);
    } else {
        if (fd_ < 0) fail(EBADF);
        // close can report a failed earlier write, so its error fails the entry too.
        const int closed = ::close(fd_);
        fd_ = -1;
        if (closed != 0) fail(errno);
    }
}

void LocalPlacedEntry::finish() {
    complete();
    // renameat replaces a file or link at the path in one step; on failure, fail removes the
    // temporary.
    if (::renameat(folder_.fd(), temporary_->c_str(), folder_.fd(), folder_.name().c_str()) != 0) fail(errno);
    finished_ = true;
}

bool LocalPlacedEntry::finishWithoutReplacing() {
    complete();
    // An entry already stands there: the temporary goes, false is returned, and the standing entry
    // is untouched.
    const auto standing = [&] {
        ::unlinkat(folder_.fd(), temporary_->c_str(), 0);
        temporary_.reset();
        return false;
    };
    if (::renameat2(folder_.fd(), temporary_->c_str(), folder_.fd(), folder_.name().c_str(), RENAME_NOREPLACE) == 0) {
        finished_ = true;
        return true;
    }
    if (errno == EEXIST) return standing();
    if (errno != EINVAL && errno != ENOSYS) fail(errno);
    // linkat gives the temporary a second name and fails with EEXIST where an entry stands, so
    // nothing is replaced.
    if (::linkat(folder_.fd(), temporary_->c_str(), folder_.fd(), folder_.name().c_str(), 0) != 0) {
        if (errno == EEXIST) return standing();
        fail(errno);
    }
    ::unlinkat(folder_.fd(), temporary_->c_str(), 0);
    finished_ = true;
    return true;
}

}  // namespace tarv::system
