/*
 * Sorts a discard's file changes into the paths to delete, to take out of the index and to set
 * back to HEAD, and lists every path the changes touch. Nested repositories and conflicts are
 * refused while sorting. After the files are gone, removeEmptiedFolders asks git which parent
 * folders still hold tracked files. It then removes the others deepest first, so a child folder is
 * tried before its parent.
 */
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
        // A rename touches its old path as well, since the discard writes that path back.
        if (change.kind == core::ChangeKind::renamed && change.originalPath) paths.push_back(*change.originalPath);
    }
    return paths;
}

SnapshotCommands::DiscardGroups SnapshotCommands::groupsOf(const std::vector<core::FileChange>& changes) {
    DiscardGroups groups;
    for (const auto& change : changes) {
        switch (change.kind) {
            case core::ChangeKind::untracked:
                // An untracked folder that is a repository of its own is refused rather than
                // deleted.
                if (change.isNestedRepository()) {
                    write::refuse(WriteMessages::nestedRepositoryPrefix, change.path,
                                  WriteMessages::nestedRepositorySuffix);
                }
                groups.untracked.push_back(change.path);
                break;
            case core::ChangeKind::added:
            case core::ChangeKind::copied:
                groups.toRemove.push_back(change.path);
                break;
            // A rename is undone by removing the new path and restoring the old one; without an
            // old path only the removal is done.
            case core::ChangeKind::renamed:
                groups.toRemove.push_back(change.path);
                if (change.originalPath) groups.toRestore.push_back(*change.originalPath);
                break;
            case core::ChangeKind::modified:
            case core::ChangeKind::deleted:
            case core::ChangeKind::typeChanged:
                groups.toRestore.push_back(change.path);
                break;
            // A conflicted path is refused and joins no group.
            case core::ChangeKind::conflicted:
                write::refuse(WriteMessages::conflictPrefix, change.path, WriteMessages::conflictSuffix);
        }
    }
    return groups;
}

namespace {

// How many folders deep `path` lies.
std::size_t depthOf(const std::string& path) {
    // Counts slashes, so "a/b/c.txt" lies 2 deep and "x" lies 0 deep.
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// Adds to `folders` the folders on the way to `path`, the top excepted.
void addFoldersOf(std::string_view path, std::unordered_set<std::string>& folders) {
    // Walks the slashes from the right, so "a/b/c.txt" adds "a/b" and then "a"; `slash > 0` keeps
    // a leading slash from adding an empty name.
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        // A folder already in the set had its own parents added with it, so the walk stops there.
        if (!folders.emplace(path.substr(0, slash)).second) return;
    }
}

}  // namespace

void SnapshotCommands::removeEmptiedFolders(const std::string& repository, const std::vector<std::string>& paths,
                                            std::stop_token stop) const {
    std::unordered_set<std::string> candidates;
    for (const auto& path : paths) addFoldersOf(path, candidates);
    // Only top-level paths were given, so there is no folder to check and git is not run.
    if (candidates.empty()) return;
    std::vector<std::string> folders(candidates.begin(), candidates.end());
    std::unordered_set<std::string> tracked;
    try {
        // Lists the tracked files under the candidate folders; each one marks every folder above
        // it as still in use.
        auto listed = executor.run(PathScope::arguments({"ls-files", "-z"}, folders), repository,
                                   PathScope::literal({}), stop);
        bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view path) { addFoldersOf(path, tracked); });
    } catch (const core::GitError&) {
        return;
    }
    // Deepest first: "a/b" must be gone before "a" can be empty; folders of equal depth keep no
    // set order.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return depthOf(a) > depthOf(b); });
    for (const auto& folder : folders) {
        // Only folders with no tracked file below them are handed to the file store.
        if (!tracked.contains(folder)) files->removeEmptyFolderInWorkingTree(repository, folder);
    }
}

}  // namespace tarv::engine
