#include "TarvEngine/Safety/SnapshotCommands.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "TarvEngine/Execution/PathScope.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"

// The discard a snapshot protects: untracked files removed, added ones taken
// out, the rest set back to HEAD.
namespace tarv::engine {

using namespace snapshots;

std::vector<std::string> SnapshotCommands::pathsTouchedBy(const std::vector<core::FileChange>& changes) {
    std::vector<std::string> paths;
    paths.reserve(changes.size());
    for (const auto& change : changes) {
        paths.push_back(change.path);
        if (change.kind == core::ChangeKind::renamed && change.originalPath) paths.push_back(*change.originalPath);
    }
    return paths;
}

SnapshotCommands::DiscardGroups SnapshotCommands::groupsOf(const std::vector<core::FileChange>& changes) {
    DiscardGroups groups;
    for (const auto& change : changes) {
        switch (change.kind) {
            case core::ChangeKind::untracked:
                groups.untracked.push_back(change.path);
                break;
            case core::ChangeKind::added:
            case core::ChangeKind::copied:
                groups.toRemove.push_back(change.path);
                break;
            case core::ChangeKind::renamed:
                groups.toRemove.push_back(change.path);
                if (change.originalPath) groups.toRestore.push_back(*change.originalPath);
                break;
            case core::ChangeKind::modified:
            case core::ChangeKind::deleted:
            case core::ChangeKind::typeChanged:
                groups.toRestore.push_back(change.path);
                break;
            case core::ChangeKind::conflicted:
                write::refuse(WriteMessages::conflictPrefix, change.path, WriteMessages::conflictSuffix);
        }
    }
    return groups;
}

namespace {

// How many folders deep `path` lies.
std::size_t depthOf(const std::string& path) {
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// Adds to `folders` the folders on the way to `path`, the top excepted.
void addFoldersOf(std::string_view path, std::unordered_set<std::string>& folders) {
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        if (!folders.emplace(path.substr(0, slash)).second) return;
    }
}

}  // namespace

void SnapshotCommands::removeEmptiedFolders(const std::string& repository, const std::vector<std::string>& paths,
                                            std::stop_token stop) const {
    std::unordered_set<std::string> candidates;
    for (const auto& path : paths) addFoldersOf(path, candidates);
    if (candidates.empty()) return;
    std::vector<std::string> folders(candidates.begin(), candidates.end());
    std::unordered_set<std::string> tracked;
    try {
        auto listed = executor.run(PathScope::arguments({"ls-files", "-z"}, folders), repository,
                                   PathScope::literal({}), stop);
        bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view path) { addFoldersOf(path, tracked); });
    } catch (const core::GitError&) {
        return;
    }
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return depthOf(a) > depthOf(b); });
    for (const auto& folder : folders) {
        if (!tracked.contains(folder)) files->removeEmptyFolderInWorkingTree(repository, folder);
    }
}

bool SnapshotCommands::discardFinished(const std::string& repository, const std::string& reference,
                                       const std::vector<std::string>& paths, std::stop_token stop) const {
    if (paths.empty()) return false;
    const Parents parents = parentsOf(repository, reference, stop);
    if (!parents.head) return false;
    // Whether git lists any of the paths as differing from HEAD of that
    // moment: the index, then the working tree (content, not stat data).
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    const auto listsAny = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.end(), {"--name-only", "-z", "--no-renames", *parents.head});
        auto listed = executor.run(PathScope::arguments(std::move(arguments), paths), repository,
                                   PathScope::literal({}), stop);
        bool any = false;
        bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view path) { any = any || wanted.contains(path); });
        return any;
    };
    if (listsAny({"diff-index", "--cached"}) || listsAny({"diff", "--no-ext-diff"})) return false;
    // Where HEAD held nothing, nothing stands (an untracked file is in no
    // comparison).
    const TreeEntries held = entriesOf(executor, repository, *parents.head, paths, stop);
    return std::all_of(held.absent.begin(), held.absent.end(),
                       [&](const std::string& path) { return presence(repository, path) == Presence::missing; });
}

std::vector<std::string> SnapshotCommands::unlikeSaved(const std::string& repository, const std::string& reference,
                                                      const std::vector<std::string>& paths,
                                                      std::stop_token stop) const {
    if (paths.empty()) return {};
    const TreeEntries saved = entriesOf(executor, repository, reference, paths, stop, Entries::listed);
    std::unordered_map<std::string_view, const WorkingFileBytes::Entry*> savedFiles;
    for (const auto& entry : saved.listed) {
        if (entry.mode != "120000") savedFiles.emplace(entry.path, &entry);
    }
    std::vector<std::string> plain;
    for (const auto& path : paths) {
        if (savedFiles.contains(path) && WorkingFileBytes::isPlainFile(repository, path)) plain.push_back(path);
    }
    const std::vector<std::string> ids = WorkingFileBytes{executor, files}.ids(repository, plain, stop);
    std::unordered_set<std::string_view> same;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        struct stat info {};
        const bool runnable = ::lstat((repository + "/" + plain[i]).c_str(), &info) == 0 && (info.st_mode & S_IXUSR);
        const WorkingFileBytes::Entry& entry = *savedFiles.at(plain[i]);
        if (ids[i] == entry.id && (entry.mode == "100755") == runnable) same.insert(plain[i]);
    }
    std::vector<std::string> unlike;
    for (const auto& path : paths) {
        if (!same.contains(path)) unlike.push_back(path);
    }
    return unlike;
}

}  // namespace tarv::engine
