#include "TarvSystem/FileWatching/GitFolders.hpp"

#include "TarvCore/Files/BoundedFile.hpp"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string_view>
#include <sys/stat.h>

namespace tarv::system {

namespace {

// ".git" and "commondir" hold one path: no more than the system allows for
// one, and a line end.
constexpr std::size_t pointerLimit = PATH_MAX + 16;

// The one path a pointer file holds (after `prefix`, before its line end);
// none when the file is refused or holds anything else.
std::optional<std::string> pointedPath(const std::string& file, std::string_view prefix) {
    const auto text = core::BoundedFile::readQuietly(file, pointerLimit);
    if (!text) return std::nullopt;
    std::string_view path = *text;
    if (path.substr(0, prefix.size()) != prefix) return std::nullopt;
    path.remove_prefix(prefix.size());
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.remove_suffix(1);
    if (path.empty() || path.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(path);
}

// `path` (relative to `base` unless absolute) at its real place, as git
// takes it; none unless it is a folder.
std::optional<std::string> realFolder(const std::string& base, const std::string& path) {
    const std::string joined = path.front() == '/' ? path : base + "/" + path;
    char* resolved = ::realpath(joined.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string folder(resolved);
    std::free(resolved);
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return folder;
}

}  // namespace

std::optional<GitFolders> GitFolders::named(const std::string& root) {
    const auto gitdir = pointedPath(root + "/.git", "gitdir: ");
    if (!gitdir) return std::nullopt;
    const auto own = realFolder(root, *gitdir);
    if (!own) return std::nullopt;
    std::optional<std::string> common;
    if (const auto shared = pointedPath(*own + "/commondir", "")) common = realFolder(*own, *shared);
    return GitFolders{*own, common.value_or(*own)};
}

std::optional<std::string> GitFolders::workingTreeOf(const std::string& own) {
    // The path of the worktree's ".git" file, absolute or (as newer gits
    // may write it) relative to `own`.
    auto dotGit = pointedPath(own + "/gitdir", "");
    if (!dotGit || !dotGit->ends_with("/.git")) return std::nullopt;
    dotGit->resize(dotGit->size() - 5);
    if (dotGit->empty()) return "/";
    return dotGit->front() == '/' ? *dotGit : own + "/" + *dotGit;
}

void GitFolders::visitEntries(const std::string& common, const EntryVisitor& visit) {
    const std::string folder = common + "/worktrees";
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;
    while (const dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        const std::string own = folder + "/" + entry->d_name;
        if (!visit(own, workingTreeOf(own))) break;
    }
    ::closedir(listing);
}

std::vector<GitFolders::Linked> GitFolders::linkedIn(const std::string& common) {
    std::vector<Linked> linked;
    visitEntries(common, [&](const std::string& own, const std::optional<std::string>& workingTree) {
        if (workingTree) linked.push_back(Linked{own, *workingTree});
        return true;
    });
    return linked;
}

}  // namespace tarv::system
