#include "TarvCore/Files/BoundedFile.hpp"

#include "TarvCore/Files/FileError.hpp"
#include "TarvCore/Files/FileReading.hpp"

#include <cerrno>
#include <cstdint>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::core::BoundedFile {

namespace {

// The error for an entry that is not a regular file; 0 for one.
int refusal(const struct stat& info) {
    if (S_ISREG(info.st_mode)) return 0;
    if (S_ISLNK(info.st_mode)) return ELOOP;
    if (S_ISDIR(info.st_mode)) return EISDIR;
    return EINVAL;
}

// The error for an entry that is not a regular file of the user's own; 0
// for one.
int ownRefusal(const struct stat& info) {
    if (const int error = refusal(info)) return error;
    return info.st_uid == ::geteuid() ? 0 : EPERM;
}

// The bytes of the open `fd`, which it closes. `own`: only a file of the
// user's own is read.
core::Bytes readOpened(int fd, const std::string& path, std::size_t limit, bool own) {
    // What was opened may have replaced what was looked at.
    struct stat opened {};
    int error = ::fstat(fd, &opened) != 0 ? errno : own ? ownRefusal(opened) : refusal(opened);
    if (error == 0 && opened.st_size > 0 && static_cast<std::uintmax_t>(opened.st_size) > limit) error = EFBIG;
    core::Bytes bytes;
    if (error == 0) {
        bytes.reserve(static_cast<std::size_t>(opened.st_size));
        if (!readToEnd(fd, bytes, limit)) error = errno;
    }
    ::close(fd);
    if (error != 0) throwFileError("read file", path, error);
    return bytes;
}

// `readAt`, where `own` asks for a file of the user's own.
std::optional<core::Bytes> readEntry(int folder, const std::string& name, const std::string& path, std::size_t limit,
                                     bool own) {
    // Looked at before it is opened: opening a device can have effects of
    // its own.
    struct stat before {};
    if (::fstatat(folder, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throwFileError("read file", path, errno);
    }
    if (const int error = own ? ownRefusal(before) : refusal(before)) throwFileError("read file", path, error);
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throwFileError("read file", path, errno);
    }
    return readOpened(fd, path, limit, own);
}

}  // namespace

std::optional<core::Bytes> readAt(int folder, const std::string& name, const std::string& path, std::size_t limit) {
    return readEntry(folder, name, path, limit, false);
}

std::optional<core::Bytes> read(const std::string& path, std::size_t limit) {
    return readAt(AT_FDCWD, path, path, limit);
}

std::optional<core::Bytes> readOwn(const std::string& path, std::size_t limit) {
    return readEntry(AT_FDCWD, path, path, limit, true);
}

std::optional<std::string> readOwnQuietly(const std::string& path, std::size_t limit) {
    try {
        const auto bytes = readOwn(path, limit);
        if (!bytes) return std::nullopt;
        return std::string(core::byteView(*bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<core::Bytes> readThroughLink(const std::string& path, std::size_t limit) {
    // The final target is looked at, then opened, the same way.
    struct stat before {};
    if (::stat(path.c_str(), &before) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throwFileError("read file", path, errno);
    }
    if (const int error = refusal(before)) throwFileError("read file", path, error);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throwFileError("read file", path, errno);
    }
    return readOpened(fd, path, limit, false);
}

std::optional<std::string> readQuietly(const std::string& path, std::size_t limit) {
    try {
        const auto bytes = read(path, limit);
        if (!bytes) return std::nullopt;
        return std::string(core::byteView(*bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {

// The regular file at `path` (its last name not followed, no wait on a FIFO
// or a device) open for reading, with its size; -1 when nothing is there or
// it is refused.
int openRegular(const std::string& path, std::uintmax_t& size) {
    struct stat before {};
    if (::lstat(path.c_str(), &before) != 0 || refusal(before) != 0) return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || refusal(opened) != 0) {
        ::close(fd);
        return -1;
    }
    size = static_cast<std::uintmax_t>(opened.st_size > 0 ? opened.st_size : 0);
    return fd;
}

// Reads `bytes.size()` bytes at `start` of `fd` (fewer where the file ends
// first); whether no read failed.
bool readAt(int fd, std::string& bytes, std::uintmax_t start) {
    std::size_t got = 0;
    bool failed = false;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(start + got));
        if (n < 0 && errno == EINTR) continue;
        failed = n < 0;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return !failed;
}

}  // namespace

std::optional<std::string> readOwnOpen(int fd, std::size_t limit) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || ownRefusal(info) != 0 || static_cast<std::uintmax_t>(info.st_size) > limit) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(bytes.size()));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return bytes;
        // A file grown past the bound since it was looked at.
        if (static_cast<std::size_t>(got) > limit - bytes.size()) return std::nullopt;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<Tail> tailQuietly(const std::string& path, std::size_t limit) {
    std::uintmax_t size = 0;
    const int fd = openRegular(path, size);
    if (fd < 0) return std::nullopt;
    const std::uintmax_t start = size > limit ? size - limit : 0;
    Tail read{std::string(static_cast<std::size_t>(size - start), '\0'), start == 0, start};
    const bool done = readAt(fd, read.bytes, start);
    ::close(fd);
    if (!done) return std::nullopt;
    return read;
}

std::optional<std::string> fromQuietly(const std::string& path, std::uintmax_t from, std::size_t limit) {
    std::uintmax_t size = 0;
    const int fd = openRegular(path, size);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> read;
    if (size >= from && size - from <= limit) {
        std::string bytes(static_cast<std::size_t>(size - from), '\0');
        if (readAt(fd, bytes, from) && bytes.size() == size - from) read = std::move(bytes);
    }
    ::close(fd);
    return read;
}

}  // namespace tarv::core::BoundedFile
