#pragma once

#include <chrono>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Models/SnapshotRestore.hpp"
#include "TarvCore/Models/UnfinishedRestore.hpp"
#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"

namespace tarv::engine::snapshots {
struct TreeEntries;
}  // namespace tarv::engine::snapshots

namespace tarv::engine {

// Safety snapshots: `create` records the working-tree state of the given
// paths as a recovery point under refs/tarv/snapshots/ (through the one
// writer of points, RecoveryPointWriter) without touching the user's index,
// branch or working tree, and the pieces the discard (DiscardWrite) and its
// undo (UndoWrite) share: what a point was made on, what a discard of which
// changes touches, and the checks of paths a point may name.
//
// Paths are taken literally and handed to git on standard input
// (NUL-separated), so no command line grows with them. Bulk work costs what
// git's own commands cost: a point's trees are built from HEAD's folders on
// the way to its paths, or in a private index through update-index (which
// takes paths as they are, with no pattern matching of every path against
// every other).
struct SnapshotCommands {
    // Author and committer of every snapshot.
    static constexpr const char* authorName = "Tarv";
    static constexpr const char* authorEmail = "tarv@localhost";
    // The start of the names of the temporary indexes an earlier form kept
    // in the git folder.
    static constexpr std::string_view temporaryIndexPrefix = "tarv-snapshot-index-";

    GitExecutor executor;
    std::shared_ptr<core::FileStore> files;

    // Saves `paths` (every path a discard will touch, the original path of a
    // rename included) and returns the snapshot's ref,
    // "refs/tarv/snapshots/<now>-<7 hex digits>". The snapshot's tree is
    // HEAD's (empty before the first commit) with each path as it is in the
    // working tree: its content, ignored files included, or its absence; a
    // regular file as its own bytes, with no filter or line-ending
    // conversion (the message says so). Its
    // parents are HEAD (when there is one) and, last, a commit ("tarv
    // snapshot index") of HEAD's tree with each path as it is in the user's
    // index, the way a stash keeps both: a version staged before the discard
    // is kept too. A path git cannot save fails the whole snapshot
    // (GitError::commandFailed), so nothing is discarded that the snapshot
    // does not hold, and so does a working file the snapshot's tree lacks
    // once it is written. The temporary index lives in a folder of
    // their own made in the program's private temporary folder (git follows
    // a link standing where it writes an index, so they are never where
    // others may write), beside an owner mark held while this runs, and the
    // folder is removed in every case; the user's index is only read.
    std::string create(const std::string& repository, const std::vector<std::string>& paths, std::int64_t now,
                       std::stop_token stop) const;
    // A snapshot made, and the repository's git folder (absolute) that
    // making it found.
    struct Made {
        std::string reference;
        std::string gitDirectory;
    };
    // `create`, also giving the git folder. Every check reads the paths
    // alone (PathScope): the cost follows the paths, not the repository,
    // beyond HEAD's tree read into the temporary index (which also primes
    // git's cache of folder trees, so that writing the tree rehashes only
    // the folders of the paths). Where the index holds HEAD's version of
    // every path, no tree of the index is built: the index commit takes
    // HEAD's tree and the message says so.
    Made make(const std::string& repository, const std::vector<std::string>& paths, std::int64_t now,
              std::stop_token stop) const;
    // What the caller read in the write's turn just before: the git folder,
    // HEAD's commit (none before the first commit), and whether the index
    // holds HEAD's version of every path (a status of the paths listing no
    // staged change there), and the paths added with "git add -N" (the
    // status lists them as added, nothing staged), which the snapshot notes
    // for its undo (see IntentToAdd).
    struct Known {
        std::string gitDirectory;
        std::optional<std::string> head;
        bool indexAsHead = false;
        std::vector<std::string> intentToAdd = {};
    };
    // What the index holds at a snapshot's paths where it differs from HEAD
    // (defined where it is read).
    struct StagedEntries;
    // `make`, asking git none of what `known` says.
    Made make(const std::string& repository, const std::vector<std::string>& paths, std::int64_t now,
              const Known& known, std::stop_token stop) const;

    // A snapshot of every path whose index entry differs from HEAD's
    // (staged, added, removed or in conflict): what a reset of the index
    // and of those files to HEAD that keeps every other working change
    // ("reset --merge", a merge's abort) would change. Nothing where HEAD
    // cannot be read (before the first commit).
    std::optional<Made> makeOfStaged(const std::string& repository, std::int64_t now, std::stop_token stop) const;
    // The same where something is staged; nothing where the index holds
    // HEAD's tree (what a reset of the index alone would lose is then in
    // HEAD's commit).
    std::optional<Made> makeOfStagedIfAny(const std::string& repository, std::int64_t now,
                                          std::stop_token stop) const;
    // The same from `compared`, the output of a "diff-index --cached -z
    // --no-renames HEAD" its caller ran already.
    std::optional<Made> makeOfStagedIfAny(const std::string& repository, std::int64_t now,
                                          std::string_view compared, std::stop_token stop) const;

    // Removes what a snapshot stopped or killed half-way left: its folders
    // in the program's private temporary folder once their owner mark (see
    // OwnerMark) says the program that made them is gone (an unmarked one
    // once it is an hour old), and the temporary indexes an earlier form
    // left in the git folder `gitDirectory` (with their ".lock" files) on
    // the same terms. Another program's snapshot in progress is left alone.
    // Errors are ignored.
    static void removeLeftovers(const core::FileStore& files, const std::string& gitDirectory);

    // The paths a discard of `changes` touches, in order: each change's path
    // and, for a rename, its original path (which the discard brings back).
    // What `create` must be given before that discard.
    static std::vector<std::string> pathsTouchedBy(const std::vector<core::FileChange>& changes);

    // Refuses a discard of `changes` that holds a conflicted file or an
    // untracked repository inside this one (GitError::invalidArgument),
    // before anything is saved or changed.
    static void checkDiscardable(const std::vector<core::FileChange>& changes) { groupsOf(changes); }

    // Refuses (GitError::invalidArgument naming it) a path of `paths` that
    // git would not check out (CheckoutPathRule: inside the git folder,
    // outside the working tree), which a planted snapshot or record may
    // name; every entry `restore` writes is checked with its mode as well
    // (a link named .gitmodules).
    // `restore` checks its paths, and every entry it writes, so before
    // anything is written; a caller may check them sooner.
    static void checkRestorable(const std::vector<std::string>& paths);
    // Refuses an entry of `records` ("<mode> <type> <id>\t<path>",
    // NUL-ended) that git would not check out with its mode.
    static void checkRecords(std::string_view records);
    // `checkRestorable` of `paths`, then of every entry the snapshot
    // `reference` holds at them (inside those that are folders too), with
    // its mode: for a caller that refuses before it writes anything.
    void checkRestorable(const std::string& repository, const std::string& reference,
                         const std::vector<std::string>& paths, std::stop_token stop) const;

    // What a snapshot was made on: HEAD of that moment (none before the
    // first commit), the commit of the index's versions (none for a
    // snapshot that kept none), whether its files are their own bytes, and
    // the paths it found added with "git add -N".
    struct Parents {
        std::optional<std::string> head;
        std::optional<std::string> staged;
        bool ownBytes = false;
        std::vector<std::string> intentToAdd = {};
    };
    Parents parentsOf(const std::string& repository, const std::string& reference, std::stop_token stop) const;
    // Deletes the snapshot `reference` (one that holds nothing worth keeping).
    void drop(const std::string& repository, const std::string& reference, std::stop_token stop) const;

    // The repository's git folder, as an absolute path.
    std::string gitDirectoryOf(const std::string& repository, std::stop_token stop) const;

    // Removes the folders that removing the untracked `paths` left empty,
    // deepest first, as "clean -d" would: only folders on the way to those
    // paths, only once nothing is in them (a folder that holds anything
    // else stays), never one the index holds a file in (its file deleted
    // from the working tree, say), never the top; never through a link.
    // What cannot be told or removed stays.
    void removeEmptiedFolders(const std::string& repository, const std::vector<std::string>& paths,
                              std::stop_token stop) const;
    // The `paths` whose index entry is still what the discard made on
    // `head` (HEAD of that moment; none before the first commit) left.
    std::vector<std::string> indexAsDiscardLeft(const std::string& repository, const std::optional<std::string>& head,
                                                const std::vector<std::string>& paths, std::stop_token stop) const;

private:
    // `makeOfStaged`, or `makeOfStagedIfAny` when `onlyIfAny`.
    std::optional<Made> buildOfStaged(const std::string& repository, std::int64_t now, bool onlyIfAny,
                                      std::stop_token stop) const;
    std::optional<Made> buildOfComparison(const std::string& repository, std::int64_t now,
                                          std::string_view compared, bool onlyIfAny, std::stop_token stop) const;
    // `make` with `known`; `stagedRead`, when given, is what the index holds
    // at the paths, read already.
    Made build(const std::string& repository, const std::vector<std::string>& paths, std::int64_t now,
               const Known& known, const StagedEntries* stagedRead, std::stop_token stop) const;
    struct DiscardGroups {
        std::vector<std::string> untracked;
        std::vector<std::string> toRemove;
        std::vector<std::string> toRestore;
    };
    // The changes sorted by what their discard does; a conflicted file
    // refuses.
    static DiscardGroups groupsOf(const std::vector<core::FileChange>& changes);
};

}  // namespace tarv::engine
