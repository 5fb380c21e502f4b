#include "TarvEngine/Safety/SnapshotCommands.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "TarvCore/Text/Trim.hpp"
#include "TarvEngine/Execution/PathScope.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/CheckoutPathRule.hpp"
#include "TarvEngine/Safety/IntentToAdd.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"

// The undo of a discard: a snapshot's files and staged versions written
// back, and what a snapshot tells of the moment it was made.
namespace tarv::engine {

using namespace snapshots;

namespace {

[[noreturn]] void refuseInvalidPath(std::string_view path) {
    write::refuse(WriteMessages::restoreInvalidPath, path, WriteMessages::restoreInvalidPathAfter);
}

// Refuses an entry of `records` ("<mode> <type> <id>\t<path>", NUL-ended)
// that git would not check out with its mode.
void checkRecords(std::string_view records) {
    bytes::forEachPiece(records, '\0', [](std::string_view record) {
        const std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos) return;
        const std::string_view path = record.substr(tab + 1);
        if (!CheckoutPathRule::allows(path, CheckoutPathRule::entryOf(record.substr(0, record.find(' '))))) {
            refuseInvalidPath(path);
        }
    });
}

// Whether the folder `folder` holds nothing but entries of `moved` (by
// their names aside) and folders that hold nothing else; never through a
// link.
bool holdsOnlyMoved(const core::FileStore& files, const std::string& repository, const std::string& folder,
                    const std::unordered_set<std::string>& moved) {
    std::vector<std::string> names;
    try {
        names = files.contentsOfDirectory(repository + "/" + folder);
    } catch (...) {
        return false;
    }
    return std::all_of(names.begin(), names.end(), [&](const std::string& name) {
        const std::string path = folder + "/" + name;
        if (moved.contains(path)) return true;
        struct stat info {};
        return ::lstat((repository + "/" + path).c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
               holdsOnlyMoved(files, repository, path, moved);
    });
}

std::unordered_set<std::string> asideNamesOf(const std::vector<AsideFiles::Moved>& moved) {
    std::unordered_set<std::string> names;
    for (const auto& entry : moved) names.insert(entry.aside);
    return names;
}

// The folders standing where the recovery point holds a file or a link
// (`entries`): a file that became a folder and was discarded. Each holds
// what the undo moved aside alone (what the discard put there), or the
// undo is refused before it writes anything.
std::vector<std::string> foldersInTheWay(const core::FileStore& files, const std::string& repository,
                                         const std::vector<WorkingFileBytes::Entry>& entries,
                                         const std::vector<AsideFiles::Moved>& moved) {
    const std::unordered_set<std::string> aside = asideNamesOf(moved);
    std::vector<std::string> folders;
    for (const auto& entry : entries) {
        if (presence(repository, entry.path) != Presence::folder) continue;
        if (!holdsOnlyMoved(files, repository, entry.path, aside)) {
            write::refuse(WriteMessages::restoreFolderInTheWay, entry.path, WriteMessages::restoreFolderInTheWayAfter);
        }
        folders.push_back(entry.path);
    }
    return folders;
}

// Removes a folder `foldersInTheWay` found, with the moved entries in it,
// deepest first. Something made in it meanwhile keeps it standing, and the
// write then refuses.
void removeFolderInTheWay(const core::FileStore& files, const std::string& repository, const std::string& folder,
                          const std::vector<AsideFiles::Moved>& moved) {
    const std::unordered_set<std::string> aside = asideNamesOf(moved);
    std::vector<std::string> names;
    try {
        names = files.contentsOfDirectory(repository + "/" + folder);
    } catch (...) {
        return;
    }
    for (const auto& name : names) {
        const std::string path = folder + "/" + name;
        if (aside.contains(path)) {
            files.removeFromWorkingTree(repository, path);
        } else if (presence(repository, path) == Presence::folder) {
            removeFolderInTheWay(files, repository, path, moved);
        }
    }
    files.removeEmptyFolderInWorkingTree(repository, folder);
}

// The entries of `moved` still aside (not put back, not gone with a folder).
std::vector<AsideFiles::Moved> stillAside(const std::string& repository, const std::vector<AsideFiles::Moved>& moved) {
    std::vector<AsideFiles::Moved> left;
    for (const auto& entry : moved) {
        struct stat info {};
        if (::lstat((repository + "/" + entry.aside).c_str(), &info) == 0) left.push_back(entry);
    }
    return left;
}

}  // namespace

void SnapshotCommands::checkRestorable(const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        if (!CheckoutPathRule::allows(path, CheckoutPathRule::Entry::other)) refuseInvalidPath(path);
    }
}

void SnapshotCommands::checkRestorable(const std::string& repository, const std::string& reference,
                                       const std::vector<std::string>& paths, std::stop_token stop) const {
    checkRestorable(paths);
    const TreeEntries entries = entriesOf(executor, repository, reference, paths, stop, Entries::left, Inside::counted);
    checkRecords(entries.records);
    checkRecords(entries.otherRecords);
}

void SnapshotCommands::restore(const std::string& repository, const std::string& reference, const Parents& parents,
                               const std::vector<std::string>& paths, std::int64_t now, core::SnapshotRestore& outcome,
                               std::stop_token stop) const {
    Guard guard{now, outcome};
    restoreAll(repository, reference, parents, paths, guard, stop);
}

void SnapshotCommands::restoreAll(const std::string& repository, const std::string& reference, const Parents& parents,
                                  const std::vector<std::string>& paths, Guard& guard, std::stop_token stop) const {
    if (paths.empty()) return;
    checkRestorable(paths);
    restoreWorkingFiles(repository, reference, parents.ownBytes, paths, guard, stop);
    // Then the staged versions, when the snapshot kept them, and the index
    // is refreshed so that the files written above count as unchanged where
    // they match them: at those of the paths it holds, when they are few.
    // A snapshot made while the index held HEAD's versions leaves the index
    // alone (each file written differs from its entry, or has none), but
    // for the files added with "git add -N": they get that mark back where
    // the index holds nothing at them (an entry added since stays).
    if (parents.staged) restoreStaged(repository, parents, paths, stop);
    if (!parents.intentToAdd.empty()) {
        patiently(lockPatience, [&] { IntentToAdd::addBack(executor, repository, parents.intentToAdd, stop); });
    }
    if (parents.staged) refreshIndex(repository, paths, stop);
}

void SnapshotCommands::refreshIndex(const std::string& repository, const std::vector<std::string>& paths,
                                    std::stop_token stop) const {
    if (!PathScope::names(paths)) {
        patiently(lockPatience, [&] {
            executor.run({"update-index", "-q", "--refresh"}, repository, write::writing({0, 1}), stop);
        });
        return;
    }
    auto listed = executor.run(PathScope::arguments({"ls-files", "-z"}, paths), repository, PathScope::literal({}),
                               stop);
    std::vector<std::string> tracked;
    bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view path) {
        if (!path.empty()) tracked.emplace_back(path);
    });
    patiently(lockPatience, [&] {
        write::runWithPathsOnInput(executor, {"add", "--refresh"}, tracked, repository, write::writingPaths({0, 1}),
                                   stop);
    });
}

void SnapshotCommands::restoreStaged(const std::string& repository, const Parents& parents,
                                     const std::vector<std::string>& paths, std::stop_token stop) const {
    // The index entries of the paths become those of the staged commit (a
    // path it does not hold leaves the index), where the index still holds
    // what the discard left: one changed since (a commit or an add made
    // after the discard) is later work, which the undo leaves as it is.
    const std::vector<std::string> untouched = indexAsDiscardLeft(repository, parents.head, paths, stop);
    if (untouched.empty()) return;
    const TreeEntries entries = entriesOf(executor, repository, *parents.staged, untouched, stop);
    const std::string records = entries.records + entries.otherRecords;
    const std::vector<std::string>& gone = entries.absent;
    if (!records.empty()) {
        patiently(lockPatience, [&] {
            executor.run({"update-index", "-z", "--index-info"}, repository, writingInput(core::toBytes(records)),
                         stop);
        });
    }
    if (!gone.empty()) {
        patiently(lockPatience, [&] {
            executor.run({"update-index", "--force-remove", "-z", "--stdin"}, repository,
                         writingInput(nulSeparated(gone)), stop);
        });
    }
}

std::vector<std::string> SnapshotCommands::indexAsDiscardLeft(const std::string& repository,
                                                              const std::optional<std::string>& head,
                                                              const std::vector<std::string>& paths,
                                                              std::stop_token stop) const {
    // The discard left HEAD's entry of that moment (none where HEAD held
    // none, and before the first commit); a path in conflict now is not as
    // it left it.
    std::unordered_map<std::string, std::string> left;
    if (head) {
        const TreeEntries entries = entriesOf(executor, repository, *head, paths, stop);
        left = recordsByPath(entries.records + entries.otherRecords);
    }
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    std::unordered_map<std::string, std::string> now;
    std::unordered_set<std::string> conflicted;
    auto listed = executor.run(PathScope::arguments({"ls-files", "-s", "-z"}, paths), repository,
                               PathScope::literal({}), stop);
    bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view record) {
        // "<mode> <id> <stage>\t<path>"
        const std::size_t tab = record.find('\t');
        if (tab == std::string_view::npos || tab < 2 || !wanted.contains(record.substr(tab + 1))) return;
        const std::string path(record.substr(tab + 1));
        if (record[tab - 1] != '0') {
            conflicted.insert(path);
            return;
        }
        now.emplace(path, std::string(record.substr(0, tab - 2)));
    });
    std::vector<std::string> untouched;
    for (const auto& path : paths) {
        const auto before = left.find(path);
        const auto after = now.find(path);
        const bool same = before == left.end() ? after == now.end() : after != now.end() && after->second == before->second;
        if (same && !conflicted.contains(path)) untouched.push_back(path);
    }
    return untouched;
}

void SnapshotCommands::restoreWorkingFiles(const std::string& repository, const std::string& reference, bool ownBytes,
                                           const std::vector<std::string>& paths, Guard& guard,
                                           std::stop_token stop) const {
    // The snapshot's files and links of the paths, and what it holds inside
    // those that were folders, are written to the working tree: as their
    // own bytes when the snapshot kept them so, otherwise through a
    // temporary index of their own and checkout-index (and so through the
    // filters they were saved with). A path the snapshot does not hold is
    // removed from the working tree; a submodule is left as it is. The
    // user's index is not touched here.
    const TreeEntries entries = entriesOf(executor, repository, reference, paths, stop,
                                          ownBytes ? Entries::listed : Entries::left, Inside::counted);
    checkRecords(entries.records);
    checkRecords(entries.otherRecords);
    if (ownBytes) {
        // What the write replaces or removes moves aside first, and what of
        // it is later work is kept; then nothing is replaced.
        std::vector<std::string> taken;
        std::unordered_set<std::string> seen;
        const auto take = [&](const std::string& path) {
            if (seen.insert(path).second && presence(repository, path) != Presence::folder) taken.push_back(path);
        };
        for (const auto& path : paths) take(path);
        for (const auto& entry : entries.listed) take(entry.path);
        const std::vector<AsideFiles::Moved> moved = setAside(repository, taken);
        std::vector<std::string> cleared;
        try {
            if (!moved.empty()) {
                const std::size_t digits =
                    hexDigitsOf(repository, reference, entries.listed.empty() ? "" : entries.listed.front().id, stop);
                keepMovedEdits(repository, reference, paths,
                               AsideFiles::entries(executor, *files, repository, moved, digits, true, stop), guard,
                               stop);
            }
            cleared = foldersInTheWay(*files, repository, entries.listed, moved);
        } catch (...) {
            AsideFiles::putBack(*files, repository, moved);
            throw;
        }
        // Everything that moved is kept now (what the discard left is
        // HEAD's of that moment; the rest is in `outcome.keptEdits`). It
        // stays aside until the write is done, so that a write that fails
        // puts it back; what stood in a folder in the way goes with it.
        try {
            for (const auto& folder : cleared) removeFolderInTheWay(*files, repository, folder, moved);
            WorkingFileBytes{executor, files}.writeWhereNothingStands(repository, entries.listed, paths,
                                                                      guard.outcome.standingPaths, stop);
        } catch (...) {
            // What cannot go back (the recovery point's version was written
            // there) is kept, and goes.
            AsideFiles::putBack(*files, repository, stillAside(repository, moved));
            try {
                AsideFiles::remove(*files, repository, stillAside(repository, moved));
            } catch (...) {
            }
            throw;
        }
        AsideFiles::remove(*files, repository, stillAside(repository, moved));
        return;
    }
    if (!entries.records.empty()) {
        const WorkFolder folder(*files, "undo-");
        const TreeBuild build(folder.path() + "/index");
        executor.run({"update-index", "-z", "--index-info"}, repository,
                     build.withInput(core::toBytes(entries.records)), stop);
        executor.run({"checkout-index", "-f", "-a"}, repository, build.plain, stop);
    }
    for (const auto& path : entries.absent) {
        if (presence(repository, path) != Presence::folder) removeWorkingFile(*files, repository, path);
    }
}

std::string SnapshotCommands::gitDirectoryOf(const std::string& repository, std::stop_token stop) const {
    return write::trimmedOutput(executor.run({"rev-parse", "--absolute-git-dir"}, repository, stop));
}

void SnapshotCommands::drop(const std::string& repository, const std::string& reference, std::stop_token stop) const {
    executor.run({"update-ref", "-d", reference}, repository, write::writing(), stop);
}

SnapshotCommands::Parents SnapshotCommands::parentsOf(const std::string& repository, const std::string& reference,
                                                      std::stop_token stop) const {
    // HEAD at the time of the snapshot first, when there was one; the commit
    // of the index's versions last. A snapshot of the oldest kind has HEAD
    // alone, or nothing.
    auto shown = executor.run({"show", "-s", "--format=%P%x00%B", "--end-of-options", reference}, repository, stop);
    const std::string_view output = shown.stdoutBytes();
    const std::size_t end = std::min(output.find('\0'), output.size());
    std::vector<std::string> ids;
    bytes::forEachPiece(output.substr(0, end), ' ', [&](std::string_view id) { ids.emplace_back(core::text::trimmed(std::string(id))); });
    Parents parents;
    parents.ownBytes = output.substr(end).find(ownBytesNote) != std::string_view::npos;
    parents.intentToAdd = IntentToAdd::listedIn(output.substr(std::min(end + 1, output.size())));
    const bool indexAsHead = output.substr(end).find(indexAsHeadNote) != std::string_view::npos;
    if (ids.size() >= 2) {
        parents.head = ids.front();
        parents.staged = ids.back();
    } else if (ids.size() == 1 && indexAsHead) {
        parents.head = ids.front();
    } else if (ids.size() == 1) {
        auto subject = executor.run({"show", "-s", "--format=%s", ids.back()}, repository, stop);
        (write::trimmedOutput(subject) == indexSubject ? parents.staged : parents.head) = ids.back();
    }
    return parents;
}

}  // namespace tarv::engine
