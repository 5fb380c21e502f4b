/*
 * Writes a whole file safely next to others: `writeAll` pushes the bytes through a descriptor, and
 * `replaceAt` creates a fresh draft, sets its bits, writes, flushes, closes and renames it over
 * the target in that order. Any failed step returns a `Failure` naming the step, error and draft,
 * and the draft is removed.
 */
#include "TarvCore/Files/DraftFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tarv::core::DraftFile {

namespace {

// Writes all of `bytes` to `fd`; the error number, or 0.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        // A write that takes nothing from a nonempty buffer would loop forever, so it is reported
        // as EIO.
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

}  // namespace

std::optional<Failure> replaceAt(int folder, const std::string& name, std::string_view bytes,
                                 std::optional<mode_t> mode, const std::function<std::string()>& draftName) {
    // Only permission bits reach openat: mode 04755 creates with 0755, and fchmod then sets the
    // full 04755.
    const mode_t createMode = mode ? (*mode & 0777) : 0666;
    std::string draft;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string next = draftName();
        // A generator that repeats its name would only meet EEXIST again, so the search stops.
        if (attempt > 0 && next == draft) break;
        draft = std::move(next);
        fd = ::openat(folder, draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, createMode);
        if (fd < 0 && errno != EEXIST && errno != EINTR) return Failure{"create", errno, draft};
    }
    // Reached after 100 taken names or a repeated one.
    if (fd < 0) return Failure{"create", EEXIST, draft};

    const auto abandon = [&](std::string_view step, int error) {
        ::close(fd);
        ::unlinkat(folder, draft.c_str(), 0);
        return Failure{step, error, draft};
    };
    // The umask may have narrowed the bits: the exact ones come before any
    // content is in the file.
    if (mode && ::fchmod(fd, *mode & 07777) != 0) return abandon("set permissions", errno);
    if (const int error = writeAll(fd, bytes)) return abandon("write", error);
    if (::fsync(fd) != 0) return abandon("flush", errno);
    // Once close is called the descriptor is gone whatever it returns, so only the draft is
    // removed here, not closed again.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlinkat(folder, draft.c_str(), 0);
        return Failure{"close", error, draft};
    }
    if (::renameat(folder, draft.c_str(), folder, name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder, draft.c_str(), 0);
        return Failure{"replace", error, draft};
    }
    return std::nullopt;
}

}  // namespace tarv::core::DraftFile
