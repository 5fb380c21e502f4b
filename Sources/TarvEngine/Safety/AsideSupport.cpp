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
