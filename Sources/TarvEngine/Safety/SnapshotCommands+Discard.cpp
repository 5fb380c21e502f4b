#include "TarvEngine/Safety/SnapshotCommands.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "TarvEngine/Execution/PathChunks.hpp"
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

void SnapshotCommands::discard(const std::string& repository, const std::vector<core::FileChange>& changes,
                               std::stop_token stop) const {
    std::vector<std::string> done;
    discard(repository, changes, done, stop);
}

void SnapshotCommands::discard(const std::string& repository, const std::vector<core::FileChange>& changes,
                               std::vector<std::string>& done, std::stop_token stop) const {
    discardGroups(repository, groupsOf(changes), false, done, stop);
}

void SnapshotCommands::discardListed(const std::string& repository, const std::vector<core::FileChange>& changes,
                                     std::vector<std::string>& done, std::stop_token stop) const {
    const bool indexAsHead = std::none_of(changes.begin(), changes.end(), [](const core::FileChange& change) {
        return change.hasStagedChanges && change.kind != core::ChangeKind::untracked;
    });
    discardGroups(repository, groupsOf(changes), indexAsHead, done, stop);
}

void SnapshotCommands::discardGroups(const std::string& repository, const DiscardGroups& groups, bool indexAsHead,
                                     std::vector<std::string>& done, std::stop_token stop) const {
    removeUntracked(repository, groups.untracked, done, stop);
    if (!groups.toRemove.empty()) {
        patiently(lockPatience, [&] {
            write::runWithPathsOnInput(executor, {"rm", "-f", "-q"}, groups.toRemove, repository,
                                       write::writingPaths(), stop);
        });
        done.insert(done.end(), groups.toRemove.begin(), groups.toRemove.end());
    }
    if (indexAsHead && !groups.toRestore.empty()) {
        // The index holds HEAD's versions: they are written out from it.
        patiently(lockPatience, [&] {
            executor.run({"checkout-index", "-f", "-u", "-z", "--stdin"}, repository,
                         writingInput(nulSeparated(groups.toRestore)), stop);
        });
        done.insert(done.end(), groups.toRestore.begin(), groups.toRestore.end());
        return;
    }
    restoreFromHead(repository, groups.toRestore, done, stop);
}

void SnapshotCommands::removeUntracked(const std::string& repository, const std::vector<std::string>& paths,
                                       std::vector<std::string>& done, std::stop_token stop) const {
    // Untracked files and links are removed here, as "clean" would remove
    // them, at the cost of one unlink each; a folder (a repository inside
    // this one) is left to "clean" itself, which decides about it.
    std::vector<std::string> folders;
    for (const auto& path : paths) {
        if (presence(repository, path) == Presence::folder) {
            folders.push_back(path);
        } else {
            removeWorkingFile(*files, repository, path);
            done.push_back(path);
        }
    }
    // "clean" cannot read paths from its input: its paths go in groups.
    for (auto group : PathChunks::split(folders)) {
        executor.run(PathChunks::arguments({"clean", "-f", "-q", "--"}, group), repository, write::writingPaths(),
                     stop);
        done.insert(done.end(), group.begin(), group.end());
    }
    removeEmptiedFolders(repository, paths, stop);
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

void SnapshotCommands::restoreFromHead(const std::string& repository, const std::vector<std::string>& paths,
                                       std::vector<std::string>& done, std::stop_token stop) const {
    if (paths.empty()) return;
    // HEAD's entries go into the index, then out to the working tree: the
    // same as "restore --source=HEAD --staged --worktree" at a cost that
    // follows the number of files, not files times paths, and in two steps
    // whose first alone may have completed (a failure says so). What HEAD holds
    // as something else than a file or a link, or not at all, takes that
    // restore itself (before the first commit it fails there, as it must).
    const TreeEntries head = entriesOf(executor, repository, "HEAD", paths, stop);
    if (!head.records.empty()) {
        patiently(lockPatience, [&] {
            executor.run({"update-index", "-z", "--index-info"}, repository,
                         writingInput(core::toBytes(head.records)), stop);
        });
        patiently(lockPatience, [&] {
            executor.run({"checkout-index", "-f", "-u", "-z", "--stdin"}, repository,
                         writingInput(nulSeparated(head.files)), stop);
        });
        done.insert(done.end(), head.files.begin(), head.files.end());
    }
    std::vector<std::string> rest = head.others;
    rest.insert(rest.end(), head.absent.begin(), head.absent.end());
    if (!rest.empty()) {
        patiently(lockPatience, [&] {
            write::runWithPathsOnInput(executor, {"restore", "--source=HEAD", "--staged", "--worktree"}, rest,
                                       repository, write::writingPaths(), stop);
        });
        done.insert(done.end(), rest.begin(), rest.end());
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
