#include "TarvEngine/Safety/AsideSupport.hpp"

#include <dirent.h>
#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/ObjectHash.hpp"

namespace tarv::engine::aside {

std::string nameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The working tree's folder `folder` ("" or ending in "/"), opened one
// folder at a time without following a link; none when it cannot be.
core::Descriptor openFolder(const std::string& repository, std::string_view folder) {
    core::Descriptor at(::open(repository.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t start = 0, slash; at && (slash = folder.find('/', start)) != std::string_view::npos;
         start = slash + 1) {
        const std::string part(folder.substr(start, slash - start));
        at.reset(::openat(at.get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return at;
}

// What stands at `name` in `folder`, not followed: 0 for nothing.
mode_t kindAt(int folder, const std::string& name) {
    struct stat info {};
    if (folder < 0 || ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    return info.st_mode & S_IFMT;
}

// Renames the folder `from` to `to` in the working tree's folder `folder`,
// never over anything; whether it moved.
bool renameFolder(const std::string& repository, std::string_view folder, const std::string& from,
                  const std::string& to) {
    const core::Descriptor at = openFolder(repository, folder);
    if (kindAt(at.get(), from) != S_IFDIR) return false;
    if (::renameat2(at.get(), from.c_str(), at.get(), to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == ENOENT || errno == EEXIST || errno == ENOTEMPTY) return false;
    throw std::system_error(errno, std::generic_category());
}

// The names in the folder open as `folder`, "." and ".." left out; none
// when it cannot be read (errno says why). The descriptor stays open.
std::optional<std::vector<std::string>> namesIn(int folder) {
    const int copy = ::dup(folder);
    DIR* listing = copy < 0 ? nullptr : ::fdopendir(copy);
    if (listing == nullptr) {
        const int error = errno;
        if (copy >= 0) ::close(copy);
        errno = error;
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view child = entry->d_name;
        if (child != "." && child != "..") names.emplace_back(child);
    }
    ::closedir(listing);
    return names;
}

// Removes `name` in `folder` with all it holds, never through a link.
void removeTree(int folder, const std::string& name) {
    if (kindAt(folder, name) == S_IFDIR) {
        const core::Descriptor inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!inner) throw std::system_error(errno, std::generic_category());
        const auto names = namesIn(inner.get());
        if (!names) throw std::system_error(errno, std::generic_category());
        for (const auto& child : *names) removeTree(inner.get(), child);
        if (::unlinkat(folder, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            throw std::system_error(errno, std::generic_category());
        }
        return;
    }
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
        throw std::system_error(errno, std::generic_category());
    }
}

// The files and links inside the folder moved aside as `moved`, each as
// moved on its own: where it stood, and where it is now. Anything else
// inside (a FIFO, an empty folder) holds no bytes and is not listed.
void addInside(const std::string& repository, const AsideFiles::Moved& moved, std::vector<AsideFiles::Moved>& into) {
    const core::Descriptor at = openFolder(repository, moved.aside + "/");
    if (!at) return;
    auto names = namesIn(at.get());
    if (!names) return;
    std::sort(names->begin(), names->end());
    for (const auto& name : *names) {
        const AsideFiles::Moved inner{moved.path + "/" + name, moved.aside + "/" + name};
        const mode_t kind = kindAt(at.get(), name);
        if (kind == S_IFDIR) {
            addInside(repository, inner, into);
        } else if (kind == S_IFREG || kind == S_IFLNK) {
            into.push_back(inner);
        }
    }
}

Opened open(const std::string& repository, const AsideFiles::Moved& moved) {
    Opened opened{openFolder(repository, AsideFiles::folderOf(moved.aside)), nameOf(moved.aside), {}, {}, {}};
    const auto gone = [&] {
        write::refuse(WriteMessages::setAsideGone, moved.path, WriteMessages::setAsideGoneAfter);
    };
    const auto notAFile = [&] {
        write::refuse(WriteMessages::setAsideGone, moved.path + " (" + moved.aside + ")",
                      WriteMessages::setAsideNotAFileAfter);
    };
    if (!opened.folder) gone();
    opened.file.reset(::openat(opened.folder.get(), opened.name.c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!opened.file && errno == ENOENT) gone();
    if (!opened.file && (errno == ELOOP || errno == EMLINK)) {
        std::array<char, core::FileStore::linkTargetLimit + 1> target{};
        const ssize_t size = ::readlinkat(opened.folder.get(), opened.name.c_str(), target.data(), target.size());
        if (size < 0 || static_cast<std::size_t>(size) >= target.size()) notAFile();
        opened.target = std::string(target.data(), static_cast<std::size_t>(size));
        return opened;
    }
    if (!opened.file || ::fstat(opened.file.get(), &opened.info) != 0 || !S_ISREG(opened.info.st_mode)) notAFile();
    return opened;
}

// The blob id of the regular file `file`: its size told first, so a file
// still written by a program that holds it open is read again until its
// size holds still.
std::string blobIdOf(const AsideFiles::Moved& moved, int file, std::size_t hexDigits) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat info {};
        if (::fstat(file, &info) != 0) break;
        auto stream = ObjectHash::Stream::of("blob", static_cast<std::uint64_t>(info.st_size), hexDigits);
        if (!stream) break;
        if (readPieces(file, [&](std::string_view piece) { stream->add(piece); }) ==
            static_cast<std::uint64_t>(info.st_size)) {
            return stream->id();
        }
    }
    write::refuse(WriteMessages::setAsideGone, moved.path + " (" + moved.aside + ")",
                  WriteMessages::setAsideNotAFileAfter);
}

// Copies `file` into a new file at `copy`; false when it could not.
bool copyTo(int file, const std::string& copy) {
    const core::Descriptor out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) return false;
    bool written = true;
    readPieces(file, [&](std::string_view piece) {
        while (written && !piece.empty()) {
            const ssize_t put = ::write(out.get(), piece.data(), piece.size());
            if (put < 0 && errno == EINTR) continue;
            written = put > 0;
            if (written) piece.remove_prefix(static_cast<std::size_t>(put));
        }
    });
    return written;
}

// The ids of `ids` that the repository's objects do not hold.
std::unordered_set<std::string> missingOf(const GitExecutor& executor, const std::string& repository,
                                          const std::vector<std::string>& ids, std::stop_token stop) {
    std::string input;
    for (const auto& id : ids) input.append(id).push_back('\n');
    GitExecutor::Options options{.stdin = core::toBytes(input)};
    auto checked = executor.run({"cat-file", "--batch-check"}, repository, options, stop);
    std::unordered_set<std::string> missing;
    bytes::forEachPiece(checked.stdoutBytes(), '\n', [&](std::string_view line) {
        if (line.ends_with(" missing")) missing.emplace(line.substr(0, line.size() - 8));
    });
    return missing;
}

}  // namespace tarv::engine::aside
