/*
 * Maps each file store operation onto POSIX calls, std::filesystem and the helpers BoundedFile,
 * AtomicFile, WorkingTreeFolder and LocalPlacedEntry, and keeps no state between calls. Plain-path
 * operations act on the path as given. The working-tree ones first reach the entry's folder
 * through a WorkingTreeFolder built from the root and the relative path, then act on the entry by
 * name, relative to that folder's descriptor. Writes keep the permission bits of the file they
 * replace. Removal and move-aside treat a missing folder, or a link on the way, as nothing there.
 */
#include "TarvSystem/FileSystem/LocalFileStore.hpp"

#include "TarvSystem/FileSystem/FileErrors.hpp"

#include "TarvCore/Files/BoundedFile.hpp"
#include "TarvSystem/FileSystem/AtomicFile.hpp"
#include "TarvSystem/FileSystem/LocalPlacedEntry.hpp"
#include "TarvSystem/FileSystem/TemporaryDirectory.hpp"
#include "TarvSystem/FileSystem/WorkingTreeFolder.hpp"

#include <cstdint>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <pwd.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tarv::system {

namespace {

// Fallback for homeDirectory: asks the password database for the real user's entry, growing the
// buffer until it fits. It settles on "/" when there is no entry or its home is not absolute.
std::string passwordDatabaseHome() {
    // sysconf gives -1 when the system sets no bound; 16384 bytes is then the first guess.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0) size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* result = nullptr;
    // getpwuid_r returns ERANGE while the buffer is too small for the entry's strings, and each
    // round doubles it, e.g. 16384 then 32768. Any other result ends the loop, with `result` null
    // when the lookup failed or found no entry.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == ERANGE) {
        buffer.resize(buffer.size() * 2);
    }
    if (result != nullptr && result->pw_dir != nullptr && result->pw_dir[0] == '/') return result->pw_dir;
    return "/";
}

// A missing final part gives ENOENT, and a file standing where a folder is needed on the way gives
// ENOTDIR; both mean nothing is at the path.
bool isMissing(const std::filesystem::filesystem_error& error) {
    return error.code() == std::errc::no_such_file_or_directory || error.code() == std::errc::not_a_directory;
}

}  // namespace

// A relative or empty HOME is passed over, so the result is always an absolute path or "/".
std::string LocalFileStore::homeDirectory() const {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return home;
    return passwordDatabaseHome();
}

std::string LocalFileStore::temporaryDirectory() const { return TemporaryDirectory::current(); }

// stat follows links, so a dangling link counts as absent and a folder counts as present.
bool LocalFileStore::fileExists(const std::string& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

std::optional<core::Bytes> LocalFileStore::readFile(const std::string& path, std::size_t limit) const {
    return core::BoundedFile::read(path, limit);
}

std::optional<core::Bytes> LocalFileStore::readFileThroughLink(const std::string& path, std::size_t limit) const {
    return core::BoundedFile::readThroughLink(path, limit);
}

// Parent folders are made first so the atomic write has a folder to write into.
void LocalFileStore::writeFile(const std::string& path, const core::Bytes& bytes) const {
    createDirectory(parentFolder(path));
    std::optional<mode_t> mode;
    struct stat info {};
    // Only the permission bits (07777, setuid, setgid and sticky included) are kept. Because stat
    // follows a link, they are its target's bits. With nothing there, `mode` stays empty and the
    // new file gets the default bits.
    if (::stat(path.c_str(), &info) == 0) mode = info.st_mode & 07777;
    AtomicFile::write(path, bytes, mode);
}

std::optional<core::Bytes> LocalFileStore::readFileInWorkingTree(const std::string& root,
                                                                 const std::string& path) const {
    // The largest size_t stands for no size limit.
    return readSmallFileInWorkingTree(root, path, std::numeric_limits<std::size_t>::max());
}

std::optional<core::Bytes> LocalFileStore::readSmallFileInWorkingTree(const std::string& root, const std::string& path,
                                                                      std::size_t limit) const {
    std::optional<WorkingTreeFolder> folder;
    try {
        // false: the folders on the way are not created for a read.
        folder.emplace(root, path, false);
    } catch (const std::filesystem::filesystem_error& error) {
        // A folder missing on the way means the file is missing too, so the read returns none just
        // as for a missing file. Any other failure, a link on the way among them, propagates.
        if (isMissing(error)) return std::nullopt;
        throw;
    }
    // The file is opened by name relative to the folder's descriptor, so no folder on the way is
    // looked up again after it was reached.
    return core::BoundedFile::readAt(folder->fd(), folder->name(), folder->fullPath(), limit);
}

void LocalFileStore::writeFileInWorkingTree(const std::string& root, const std::string& path,
                                            const core::Bytes& bytes) const {
    // true: missing folders between the root and the file are made.
    const WorkingTreeFolder folder(root, path, true);
    std::optional<mode_t> mode;
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW makes a link at the file's place show as a link rather than as its
    // target.
    if (::fstatat(folder.fd(), folder.name().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        // Renaming over a link would quietly turn it into a file.
        if (S_ISLNK(info.st_mode)) throwFileError("write file", folder.fullPath(), ELOOP);
        mode = info.st_mode & 07777;
    }
    AtomicFile::writeAt(folder.fd(), folder.name(), folder.fullPath(), bytes, mode);
}

void LocalFileStore::placeInWorkingTree(const std::string& root, const std::string& path, const core::Bytes& bytes,
                                        WorkingTreeEntry kind) const {
    // The entry is created under a temporary name beside the path, the bytes go in at once, and
    // finish renames it over the path. If append or finish throws, the entry's destructor removes
    // the temporary.
    LocalPlacedEntry entry(root, path, kind);
    entry.append(core::byteView(bytes));
    entry.finish();
}

std::unique_ptr<core::PlacedEntry> LocalFileStore::startPlacing(const std::string& root, const std::string& path,
                                                                 WorkingTreeEntry kind) const {
    // The caller owns the entry and ends it with finish or finishWithoutReplacing; dropping it
    // earlier removes what was written.
    return std::make_unique<LocalPlacedEntry>(root, path, kind);
}

void LocalFileStore::removeFromWorkingTree(const std::string& root, const std::string& path) const {
    std::optional<WorkingTreeFolder> folder;
    try {
        folder.emplace(root, path, false);
    } catch (const std::filesystem::filesystem_error& error) {
        // A folder missing on the way, or a link there, means the entry cannot be reached inside
        // the tree, so the call ends without error.
        if (isMissing(error) || error.code() == std::errc::too_many_symbolic_link_levels) return;
        throw;
    }
    // Flags 0 remove only non-folders; an entry already gone counts as removed.
    if (::unlinkat(folder->fd(), folder->name().c_str(), 0) == 0 || errno == ENOENT) return;
    // POSIX lets unlinking a folder fail with EPERM, where Linux gives EISDIR; an EPERM is
    // reported as EISDIR.
    throwFileError("remove", folder->fullPath(), errno == EPERM ? EISDIR : errno);
}

// Returns true when the entry now stands under `aside` in the same folder. It returns false when
// there was nothing to move: missing, unreachable, or a folder. An entry already named `aside`
// makes the call throw.
bool LocalFileStore::moveAsideInWorkingTree(const std::string& root, const std::string& path,
                                            const std::string& aside) const {
    std::optional<WorkingTreeFolder> folder;
    try {
        folder.emplace(root, path, false);
    } catch (const std::filesystem::filesystem_error& error) {
        if (isMissing(error) || error.code() == std::errc::too_many_symbolic_link_levels) return false;
        throw;
    }
    struct stat info {};
    if (::fstatat(folder->fd(), folder->name().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return false;
        throwFileError("move aside", folder->fullPath(), errno);
    }
    // Folders are never moved aside; false tells the caller nothing moved.
    if (S_ISDIR(info.st_mode)) return false;
    if (::renameat2(folder->fd(), folder->name().c_str(), folder->fd(), aside.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // The entry went between the stat and the rename.
    if (errno == ENOENT) return false;
    // EINVAL or ENOSYS means the file system or kernel lacks RENAME_NOREPLACE. Anything else,
    // EEXIST for a taken `aside` name among them, is thrown.
    if (errno != EINVAL && errno != ENOSYS) throwFileError("move aside", folder->fullPath(), errno);
    // No RENAME_NOREPLACE here: a second name, then the first one goes.
    if (::linkat(folder->fd(), folder->name().c_str(), folder->fd(), aside.c_str(), 0) != 0) {
        if (errno == ENOENT) return false;
        throwFileError("move aside", folder->fullPath(), errno);
    }
    // After the link, unlinking the first name leaves the file under `aside` alone; if that name
    // went meanwhile, the move still stands.
    if (::unlinkat(folder->fd(), folder->name().c_str(), 0) != 0 && errno != ENOENT) {
        throwFileError("move aside", folder->fullPath(), errno);
    }
    return true;
}

// Any failure gives false rather than an error: the folder could not be reached, or the entry is
// missing or not an empty folder.
bool LocalFileStore::removeEmptyFolderInWorkingTree(const std::string& root, const std::string& path) const {
    try {
        const WorkingTreeFolder folder(root, path, false);
        // Only an empty folder goes (a link there is no folder: ENOTDIR).
        return ::unlinkat(folder.fd(), folder.name().c_str(), AT_REMOVEDIR) == 0;
    } catch (...) {
        return false;
    }
}

void LocalFileStore::removeItem(const std::string& path) const {
    struct stat info {};
    // lstat first so a missing item is an error, because remove_all reports nothing for a missing
    // path. lstat does not follow a link, so a dangling link counts as present.
    if (::lstat(path.c_str(), &info) != 0) throwFileError("remove", path, errno);
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) throw std::filesystem::filesystem_error("remove", std::filesystem::path(path), error);
}

void LocalFileStore::createDirectory(const std::string& path) const {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) throw std::filesystem::filesystem_error("create folder", std::filesystem::path(path), error);
    // create_directories can end without error while something other than a folder stands at the
    // path, so that case becomes EEXIST. stat follows links, so a link to a folder passes.
    if (!isDirectory(path)) throwFileError("create folder", path, EEXIST);
}

std::vector<std::string> LocalFileStore::contentsOfDirectory(const std::string& path) const {
    DIR* listing = ::opendir(path.c_str());
    if (listing == nullptr) throwFileError("list folder", path, errno);
    std::vector<std::string> names;
    // readdir returns null both at the end and on error, and only errno tells them apart, so errno
    // is cleared before every call.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
        errno = 0;
    }
    // Saved before closedir, which may change errno.
    const int error = errno;
    ::closedir(listing);
    // On a read error the names gathered so far are dropped.
    if (error != 0) throwFileError("list folder", path, error);
    return names;
}

bool LocalFileStore::isDirectory(const std::string& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// absolute resolves a relative path against the current folder. weakly_canonical then resolves
// links and dots in the part that exists and normalizes the rest as written.
std::string LocalFileStore::canonicalPath(const std::string& path) const {
    std::string resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path)).string();
    while (resolved.size() > 1 && resolved.ends_with('/')) resolved.pop_back();
    return resolved;
}

}  // namespace tarv::system
