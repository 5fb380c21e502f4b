#include "TarvEngine/Safety/SnapshotCommands.hpp"

#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_set>
#include <utility>

#include "TarvEngine/Execution/PathScope.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/FolderTrees.hpp"
#include "TarvEngine/Safety/IntentToAdd.hpp"
#include "TarvEngine/Safety/RecoveryPointWriter.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"

// Making a snapshot: its trees, built from HEAD's, and its commits. The
// other files of SnapshotCommands hold what each kind of write does with one.
namespace tarv::engine {

using namespace snapshots;

struct SnapshotCommands::StagedEntries {
    std::string records;             // --index-info records of the staged versions
    std::vector<std::string> gone;   // paths the index does not hold (at stage 0)
    bool empty() const { return records.empty() && gone.empty(); }
};

namespace {

// Refuses a recovery point whose tree lacks a file of `paths` present in
// the working tree (its temporary index lost half-way): nothing may be
// discarded that it does not hold.
void requireHeld(const GitExecutor& executor, const std::string& repository, const std::string& tree,
                 const std::vector<std::string>& paths, std::stop_token stop) {
    if (paths.empty()) return;
    auto listing = executor.run(PathScope::arguments({"ls-tree", "-r", "-z", "--name-only", "--end-of-options", tree},
                                                     paths),
                                repository, PathScope::literal({}), stop);
    std::unordered_set<std::string_view> held;
    bytes::forEachPiece(listing.stdoutBytes(), '\0', [&](std::string_view path) { held.insert(path); });
    for (const auto& path : paths) {
        if (!held.contains(path) && presence(repository, path) == Presence::other) {
            throw core::GitError::commandFailed("git write-tree", 128,
                                                "The recovery point does not hold '" + path +
                                                    "': its temporary index was lost; nothing was discarded.");
        }
    }
}

// Starts the temporary index from HEAD's tree, or empty before the first
// commit.
void startFromHead(const GitExecutor& executor, const std::string& repository, const std::string& head,
                   const TreeBuild& build, std::stop_token stop) {
    if (!head.empty()) {
        executor.run({"read-tree", head}, repository, build.plain, stop);
    } else {
        executor.run({"read-tree", "--empty"}, repository, build.plain, stop);
    }
}

// HEAD's tree with `paths` as they are in the working tree.
std::string workingTree(const GitExecutor& executor, const std::string& repository,
                        const std::vector<std::string>& paths, const std::string& head, const TreeBuild& build,
                        std::stop_token stop, bool started = false) {
    if (!started) startFromHead(executor, repository, head, build, stop);
    // What is in the working tree is added, ignored or not; what is gone is
    // recorded as gone. A regular file is kept as its own bytes, with no
    // filter or line-ending conversion, so that its undo writes back exactly
    // what was there; links, what is gone and what lies beyond a link go
    // through one update-index, which takes its paths as they are (and
    // refuses a path beyond a link). A folder (a repository inside this
    // one) goes through "add", which records it as git does. Any path git
    // cannot save fails the snapshot, and with it the discard.
    std::vector<std::string> plainFiles;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    for (const auto& path : paths) {
        if (WorkingFileBytes::isPlainFile(repository, path)) {
            plainFiles.push_back(path);
        } else {
            (presence(repository, path) == Presence::folder ? folders : files).push_back(path);
        }
    }
    if (!plainFiles.empty()) {
        const std::string records = WorkingFileBytes{executor, nullptr}.store(repository, plainFiles, stop);
        executor.run({"update-index", "-z", "--index-info"}, repository, build.withInput(core::toBytes(records)), stop);
    }
    if (!files.empty()) {
        executor.run({"update-index", "--add", "--remove", "--replace", "-z", "--stdin"}, repository,
                     build.withInput(nulSeparated(files)), stop);
    }
    write::runWithPathsOnInput(executor, {"add", "-A", "-f"}, folders, repository, build.naming, stop);
    return write::trimmedOutput(executor.run({"write-tree"}, repository, build.plain, stop));
}

// The entries of `paths` in the user's index that a tree of them must
// hold, as --index-info records, and the paths to leave out of it. The
// user's index is only read.
using StagedEntries = SnapshotCommands::StagedEntries;

// The records of "diff-index --cached -z --no-renames HEAD" (":<mode>
// <mode> <id> <id> <status>", then the path; the index's side second) as
// what the index holds where it differs from HEAD: a path it no longer
// holds at stage 0 (removed, or in conflict) goes. Only the paths `wanted`
// holds, when given; each path listed goes once into `listed`, when given.
void readComparison(std::string_view output, const std::unordered_set<std::string_view>* wanted,
                    StagedEntries& staged, std::vector<std::string>* listed) {
    std::unordered_set<std::string_view> seen;
    std::string_view header;
    bytes::forEachPiece(output, '\0', [&](std::string_view piece) {
        if (header.empty()) {
            header = piece;
            return;
        }
        const std::string_view fields = std::exchange(header, std::string_view());
        if ((wanted != nullptr && !wanted->contains(piece)) || fields.size() < 2) return;
        std::string_view parts[4];
        std::string_view status;
        if (!bytes::takeFields(fields.substr(1), ' ', 4, parts, status) || !seen.insert(piece).second) return;
        if (listed != nullptr) listed->emplace_back(piece);
        if (status.starts_with('D') || status.starts_with('U')) {
            staged.gone.emplace_back(piece);
        } else {
            staged.records.append(parts[1]).append(" ").append(parts[3]).append("\t").append(piece).push_back('\0');
        }
    });
}

StagedEntries stagedEntries(const GitExecutor& executor, const std::string& repository,
                            const std::vector<std::string>& paths, bool hasHead, std::stop_token stop) {
    StagedEntries staged;
    if (paths.empty()) return staged;
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    if (hasHead) {
        // Only where the index differs from HEAD is there anything to change
        // (HEAD's tree is already in place): one comparison of the index
        // with HEAD at those paths, whose records ":<mode> <mode> <id> <id>
        // <status>" name the index's side second. A path the index no longer
        // holds at stage 0 (removed, or in conflict) goes; one added with
        // "git add -N" is left out, as a tree of the index leaves it out
        // (the snapshot's note keeps it).
        auto compared = executor.run(
            PathScope::arguments({"diff-index", "--cached", "-z", "--no-renames", "--ita-invisible-in-index", "HEAD"},
                                 paths),
            repository, PathScope::literal({}), stop);
        readComparison(compared.stdoutBytes(), &wanted, staged, nullptr);
    } else {
        // Before the first commit: the merged entries (stage 0) of the
        // paths, as "<mode> <id> 0\t<path>" records that --index-info takes
        // back as they are, into an index that starts empty.
        auto listed = executor.run(PathScope::arguments({"ls-files", "-s", "-z"}, paths), repository,
                                   PathScope::literal({}), stop);
        bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view record) {
            const std::size_t tab = record.find('\t');
            if (tab == std::string_view::npos || tab == 0 || record[tab - 1] != '0') return;
            if (!wanted.contains(record.substr(tab + 1))) return;
            staged.records.append(record);
            staged.records.push_back('\0');
        });
    }
    return staged;
}

// HEAD's tree with `paths` as they are in the user's index (`staged`):
// their staged versions, or their absence.
std::string stagedTree(const GitExecutor& executor, const std::string& repository, const StagedEntries& staged,
                       const std::string& head, const TreeBuild& build, std::stop_token stop) {
    startFromHead(executor, repository, head, build, stop);
    if (!staged.gone.empty()) {
        executor.run({"update-index", "--force-remove", "-z", "--stdin"}, repository,
                     build.withInput(nulSeparated(staged.gone)), stop);
    }
    if (!staged.records.empty()) {
        executor.run({"update-index", "-z", "--index-info"}, repository,
                     build.withInput(core::toBytes(staged.records)), stop);
    }
    return write::trimmedOutput(executor.run({"write-tree"}, repository, build.plain, stop));
}

// Whether nothing stands at `path` and every folder on the way that does
// stand is a real folder (no link, no file).
bool missingPlainly(const std::string& repository, const std::string& path) {
    std::string walked = repository;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        walked.append("/").append(path, start, slash == std::string::npos ? std::string::npos : slash - start);
        struct stat info {};
        if (::lstat(walked.c_str(), &info) != 0) return errno == ENOENT;
        if (slash == std::string::npos || !S_ISDIR(info.st_mode)) return false;
        start = slash + 1;
    }
}

// --index-info records "<mode> <id>\t<path>" as the entries FolderTrees
// puts in place.
void addRecords(std::string_view records, FolderTrees::Changes& changes) {
    bytes::forEachPiece(records, '\0', [&](std::string_view record) {
        const std::size_t tab = record.find('\t');
        const std::size_t space = record.find(' ');
        if (tab == std::string_view::npos || space == std::string_view::npos || space > tab) return;
        const std::string_view mode = record.substr(0, space);
        const std::string_view type = mode == "160000" ? "commit" : "blob";
        changes[std::string(record.substr(tab + 1))] =
            std::string(mode) + " " + std::string(type) + " " + std::string(record.substr(space + 1, tab - space - 1));
    });
}

// The trees of a snapshot: the index's versions (none asked) and the
// working tree's.
struct SnapshotTrees {
    std::string staged;
    std::string worktree;
};

// The snapshot's trees built from HEAD's folders on the way to the paths
// alone (FolderTrees), with no temporary index: where HEAD exists, the paths
// are few and each is a regular file reached through real folders or
// nothing at all. Nothing where that cannot be done; the caller then builds
// them in a temporary index.
std::optional<SnapshotTrees> foldedTrees(const GitExecutor& executor, const std::string& repository,
                                         const std::vector<std::string>& paths, const std::string& head,
                                         const StagedEntries* staged,
                                         const std::map<std::string, std::string>& environment, std::stop_token stop) {
    if (head.empty() || !PathScope::names(paths)) return std::nullopt;
    std::vector<std::string> plainFiles;
    FolderTrees::Changes working;
    for (const auto& path : paths) {
        if (WorkingFileBytes::isPlainFile(repository, path)) {
            plainFiles.push_back(path);
        } else if (missingPlainly(repository, path)) {
            working[path] = std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!plainFiles.empty()) addRecords(WorkingFileBytes{executor, nullptr}.store(repository, plainFiles, stop), working);
    std::vector<FolderTrees::Changes> wanted{std::move(working)};
    if (staged) {
        FolderTrees::Changes index;
        for (const auto& path : staged->gone) index[path] = std::nullopt;
        addRecords(staged->records, index);
        wanted.push_back(std::move(index));
    }
    auto trees = FolderTrees{executor, write::addingObjects(environment)}.with(repository, head, wanted, stop);
    if (!trees) return std::nullopt;
    SnapshotTrees made;
    made.worktree = std::move(trees->front());
    if (staged) made.staged = std::move(trees->back());
    return made;
}

}  // namespace

std::string SnapshotCommands::create(const std::string& repository, const std::vector<std::string>& paths,
                                     std::int64_t now, std::stop_token stop) const {
    return make(repository, paths, now, stop).reference;
}

SnapshotCommands::Made SnapshotCommands::make(const std::string& repository, const std::vector<std::string>& paths,
                                              std::int64_t now, std::stop_token stop) const {
    // One git tells the git folder and whether HEAD exists (its id follows
    // the folder on a line of its own).
    auto located = executor.run({"rev-parse", "--absolute-git-dir", "--verify", "-q", "HEAD"}, repository,
                                write::reading({0, 1}), stop);
    Known known;
    known.gitDirectory = write::trimmedOutput(located);
    if (located.exitCode == 0) {
        const std::size_t line = std::min(known.gitDirectory.rfind('\n'), known.gitDirectory.size());
        known.head = known.gitDirectory.substr(std::min(line + 1, known.gitDirectory.size()));
        if (known.head->empty()) known.head = "HEAD";
        known.gitDirectory.erase(line);
    }
    StagedEntries staged = stagedEntries(executor, repository, paths, known.head.has_value(), stop);
    known.indexAsHead = known.head && staged.empty();
    return build(repository, paths, now, known, &staged, stop);
}

std::optional<SnapshotCommands::Made> SnapshotCommands::makeOfStaged(const std::string& repository, std::int64_t now,
                                                                     std::stop_token stop) const {
    return buildOfStaged(repository, now, false, stop);
}

std::optional<SnapshotCommands::Made> SnapshotCommands::makeOfStagedIfAny(const std::string& repository,
                                                                          std::int64_t now,
                                                                          std::stop_token stop) const {
    return buildOfStaged(repository, now, true, stop);
}

std::optional<SnapshotCommands::Made> SnapshotCommands::buildOfStaged(const std::string& repository, std::int64_t now,
                                                                      bool onlyIfAny, std::stop_token stop) const {
    // One comparison of the whole index with HEAD (no working file is
    // looked at) names the paths and tells what is staged there.
    auto compared = executor.run({"diff-index", "--cached", "-z", "--no-renames", "HEAD"}, repository,
                                 write::reading({0, 128}), stop);
    if (compared.exitCode != 0) return std::nullopt;
    return buildOfComparison(repository, now, compared.stdoutBytes(), onlyIfAny, stop);
}

std::optional<SnapshotCommands::Made> SnapshotCommands::makeOfStagedIfAny(const std::string& repository,
                                                                          std::int64_t now, std::string_view compared,
                                                                          std::stop_token stop) const {
    return buildOfComparison(repository, now, compared, true, stop);
}

std::optional<SnapshotCommands::Made> SnapshotCommands::buildOfComparison(const std::string& repository,
                                                                          std::int64_t now, std::string_view compared,
                                                                          bool onlyIfAny, std::stop_token stop) const {
    StagedEntries staged;
    std::vector<std::string> paths;
    readComparison(compared, nullptr, staged, &paths);
    if (onlyIfAny && paths.empty()) return std::nullopt;
    const Known known{{}, "HEAD", staged.empty()};
    return build(repository, paths, now, known, &staged, stop);
}

SnapshotCommands::Made SnapshotCommands::make(const std::string& repository, const std::vector<std::string>& paths,
                                              std::int64_t now, const Known& known, std::stop_token stop) const {
    return build(repository, paths, now, known, nullptr, stop);
}

SnapshotCommands::Made SnapshotCommands::build(const std::string& repository, const std::vector<std::string>& paths,
                                               std::int64_t now, const Known& known, const StagedEntries* stagedRead,
                                               std::stop_token stop) const {
    // The temporary index lives in a folder of this snapshot's own (see
    // WorkFolder): two programs (or two repositories of one) saving in the
    // same second never share one, and git never writes one through a link
    // someone put in its place.
    const WorkFolder folder(*files, std::to_string(now) + "-" + std::to_string(paths.size()) + "-");
    const std::string workingIndex = folder.path() + "/index";
    const auto removeIndexes = [&] { removeIndexQuietly(*files, workingIndex); };

    try {
        const bool hasHead = known.head.has_value();
        const std::string head = known.head.value_or("");
        const TreeBuild working(workingIndex);
        // The index's versions need a tree and a commit of their own only
        // where the index differs from HEAD at the paths; otherwise the
        // snapshot's only parent is HEAD, and its message says so (an undo
        // then leaves the index alone). Their tree is written first, in the
        // same temporary index, which then takes the working tree's
        // version (or absence) of every path.
        const bool indexAsHead = hasHead && known.indexAsHead;
        std::optional<StagedEntries> read;
        if (!indexAsHead) read = stagedRead ? *stagedRead : stagedEntries(executor, repository, paths, hasHead, stop);
        // Where the paths allow it, the trees are HEAD's with the folders on
        // the way to the paths written again; otherwise they are built in the
        // temporary index, started from HEAD's tree.
        std::string staged;
        std::string worktree;
        if (auto folded = foldedTrees(executor, repository, paths, head, read ? &*read : nullptr, working.plain.environment,
                                      stop)) {
            staged = std::move(folded->staged);
            worktree = std::move(folded->worktree);
        } else {
            if (read) staged = stagedTree(executor, repository, *read, head, working, stop);
            worktree = workingTree(executor, repository, paths, head, working, stop, !indexAsHead);
            requireHeld(executor, repository, worktree, paths, stop);
        }

        std::vector<std::string> parents;
        if (hasHead) parents.push_back(head);
        if (!indexAsHead) {
            // The index's versions: a commit of their own, the point's last
            // parent (no point of its own).
            std::vector<std::string> arguments{"commit-tree", staged};
            for (const auto& parent : parents) arguments.insert(arguments.end(), {"-p", parent});
            arguments.insert(arguments.end(), {"-m", std::string(indexSubject)});
            parents.push_back(write::trimmedOutput(
                executor.run(arguments, repository, write::addingObjects(authorship()), stop)));
        }
        // The paths added with "git add -N" are noted in its message.
        const std::string reference =
            RecoveryPointWriter{executor, files}.write(repository, worktree, parents,
                                                       RecoveryPointWriter::ownBytesMessage(
                                                           indexAsHead, IntentToAdd::note(known.intentToAdd)),
                                                       now, stop);
        removeIndexes();
        return {reference, known.gitDirectory};
    } catch (...) {
        removeIndexes();
        throw;
    }
}

}  // namespace tarv::engine
