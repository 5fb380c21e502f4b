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

// Safety snapshots and the discard they protect. `create` records the
// working-tree state of the given paths as a commit under
// refs/tarv/snapshots/ without touching the user's index, branch or working
// tree; `discardListed` then throws the changes away. The caller runs the two back
// to back (never overlapping another write on the repository) and discards
// only when the snapshot was made.
//
// Paths are taken literally and handed to git on standard input
// (NUL-separated), so no command line grows with them. Bulk work costs what
// git's own commands cost: the snapshot and the restores go through
// update-index and checkout-index (which take paths as they are, with no
// pattern matching of every path against every other), untracked files are
// unlinked one by one; only what those cannot express (folders, submodules,
// paths HEAD does not hold) takes git's own clean, add, rm and restore.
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

    // Refuses a discard of `changes` that holds a conflicted file
    // (GitError::invalidArgument), before anything is saved or changed.
    static void checkDiscardable(const std::vector<core::FileChange>& changes) { groupsOf(changes); }

    // What another program did to a discard's files while it ran.
    struct Meanwhile {
        // Changed after the recovery point was made and before the discard
        // took them: the recovery point now holds them as they were taken.
        std::vector<std::string> kept;
        // Written again once the discard had taken them (before git wrote
        // HEAD's version, or where the discard removes the file): left as
        // that program wrote them.
        std::vector<std::string> standing;
        // The recovery point of its own that holds `kept` as that program
        // left them (the discard's own recovery point is never made again).
        std::optional<std::string> keptIn = std::nullopt;
        // Names set aside that could not be removed once git wrote: they
        // stay in the working tree, and what they hold is kept.
        std::vector<std::string> leftAside = {};
        bool empty() const { return kept.empty() && standing.empty() && leftAside.empty(); }
    };
    // Discards `changes`, as a status read in the write's turn lists them
    // (their staged flags are what the index holds): untracked files are
    // deleted, added files and the new side of renames and copies removed,
    // modified, deleted and type-changed files (and the old side of
    // renames) set back to HEAD in index and working tree. A conflicted
    // file refuses the whole discard before anything changes; a step that
    // finds the index locked by another git process waits for it
    // (`lockPatience`) and tries again. `done` gets the paths of each step
    // as it completes, so that a discard that fails part-way can say what
    // it did. It never writes over or removes anything the
    // recovery point `reference` (made of these paths just before) does not
    // hold: every file and link it removes or replaces is first moved aside
    // in its own folder (AsideFiles, the names told to
    // `beforeSettingAside` first), what moved is compared with the recovery
    // point, and where it differs (another program wrote to it meanwhile)
    // what moved goes into a recovery point of its own
    // (`meanwhile.keptIn`); the discard's own is never made again. git then
    // creates HEAD's versions, read from HEAD whatever the index holds
    // meanwhile, without replacing anything: a file another program made at
    // the path after the move stays as it is, and so does its index entry.
    // What moved is removed once git's writes are done; a discard that
    // fails puts back what git has not written over (the recovery point
    // holds the rest). `meanwhile` says what was kept and what stood. Paths
    // of the same kind go through one git together.
    void discardListed(const std::string& repository, const std::vector<core::FileChange>& changes,
                       const std::string& reference, std::vector<std::string>& done, Meanwhile& meanwhile,
                       std::stop_token stop) const;
    // Settles the files a discard or an undo whose program is gone set
    // aside (`setAside`, from its record; `reference` its recovery point):
    // each goes back to its own path where nothing stands there; where
    // something does, one that the recovery point or HEAD of its moment
    // holds byte for byte at that path goes, and any other stays. Returns
    // the names that stay, those of ours in the folders of `paths` that the
    // record does not name among them, for the user to be told. Nothing at
    // a name is read but a regular file or a link, and only by this
    // program. Errors leave the name standing (and named).
    std::vector<std::string> settleSetAside(const std::string& repository, const std::string& reference,
                                            const std::vector<core::UnfinishedRestore::SetAside>& setAside,
                                            const std::vector<std::string>& paths, std::stop_token stop) const;

    // Refuses (GitError::invalidArgument naming it) a path of `paths` that
    // git would not check out (CheckoutPathRule: inside the git folder,
    // outside the working tree), which a planted snapshot or record may
    // name; every entry `restore` writes is checked with its mode as well
    // (a link named .gitmodules).
    // `restore` checks its paths, and every entry it writes, so before
    // anything is written; a caller may check them sooner.
    static void checkRestorable(const std::vector<std::string>& paths);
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
    // Writes `paths` back from the snapshot `reference`, whose parents were
    // read already (the undo of a discard): into the working tree as the
    // snapshot holds them, files, links and folders (what it holds inside a
    // path that is a folder), as the files' own bytes for a snapshot that
    // kept them so; then into the index as they were staged (a snapshot
    // made before the index was kept restores the working tree only), but
    // only where the index still holds what the discard left there: an
    // entry changed since (a commit or an add made after the discard) stays
    // as it is; a file added with "git add -N" gets that mark back. A step
    // that finds the index locked by another git process waits for it
    // (`lockPatience`) and tries again; every step can run again, so a
    // restore that still failed can simply be run once more.
    //
    // It never writes over or removes what it has not kept, for a snapshot
    // of own bytes (an older one is written through git's filters): every
    // file and link it replaces or removes is first moved aside in its own
    // folder (AsideFiles); what moved that differs from what the discard
    // left and from what the recovery point holds is kept, in
    // `outcome.keptEdits` (made again with it; a new recovery point made at
    // `now` where there is none) and named in `outcome.editedPaths`; then
    // each entry is put in place only where nothing stands, and a path
    // another program wrote again meanwhile stays as it wrote it
    // (`outcome.standingPaths`).
    void restore(const std::string& repository, const std::string& reference, const Parents& parents,
                 const std::vector<std::string>& paths, std::int64_t now, core::SnapshotRestore& outcome,
                 std::stop_token stop) const;

    // Whether each of `paths` (a few) still stands exactly as the discard
    // that made a snapshot on `parents` left it: a regular file holding,
    // byte for byte and with its mode, what a checkout of HEAD's entry of
    // that moment writes, or nothing where HEAD held nothing. Then a
    // restore writes over nothing but what HEAD holds, and needs no record
    // of its own. False whenever that cannot be told this cheaply (many
    // paths, links, folders, submodules, no HEAD then): the caller records
    // and compares in full.
    bool asDiscardLeft(const std::string& repository, const Parents& parents, const std::vector<std::string>& paths,
                       std::stop_token stop) const;

    // The paths of `paths` (those of the discard that made the snapshot
    // `reference`) whose state in `recorded` (a snapshot of them made just
    // now, before anything is written) differs from what that discard left,
    // in the given order: a file or a link there that differs, byte for
    // byte, from HEAD's version of that moment written as a checkout writes
    // it, or one where the discard left nothing (inside a folder too). What
    // a restore of them would write over; a path with nothing there is not
    // one of them.
    std::vector<std::string> changedSinceDiscard(const std::string& repository, const std::string& reference,
                                                 const std::string& recorded, const std::vector<std::string>& paths,
                                                 std::stop_token stop) const;

    // Whether every one of `paths` (those of the discard that made the
    // snapshot `reference`) stands as that discard leaves it, in the index
    // and in the working tree: HEAD's version of that moment (as git
    // compares a file with it), or nothing where HEAD held nothing. False
    // where that cannot be told (no HEAD then, no paths).
    bool discardFinished(const std::string& repository, const std::string& reference,
                         const std::vector<std::string>& paths, std::stop_token stop) const;

    // The paths of `paths` (a few, each with something there) whose working
    // entry cannot be told to be what the snapshot `reference`, one of own
    // bytes, saved of it, in the given order: all but the regular files
    // reached through real folders whose bytes and runnable bit are those
    // the snapshot holds as a file there. For a discard that failed: what
    // it changed of what it found.
    std::vector<std::string> unlikeSaved(const std::string& repository, const std::string& reference,
                                         const std::vector<std::string>& paths, std::stop_token stop) const;

    // Deletes the snapshot `reference` (one that holds nothing worth keeping).
    void drop(const std::string& repository, const std::string& reference, std::stop_token stop) const;

    // The repository's git folder, as an absolute path.
    std::string gitDirectoryOf(const std::string& repository, std::stop_token stop) const;

    // How long a step waits, in all, while another git process holds the
    // index's lock.
    std::chrono::milliseconds lockPatience = std::chrono::seconds(3);

    // Told the names files are about to be set aside under, each with its
    // path, before any of them moves (the write's record keeps them); when
    // it throws nothing moves.
    std::function<void(const std::vector<AsideFiles::Moved>&)> beforeSettingAside = {};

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

    // Removes the folders that removing the untracked `paths` left empty,
    // deepest first, as "clean -d" would: only folders on the way to those
    // paths, only once nothing is in them (a folder that holds anything
    // else stays), never one the index holds a file in (its file deleted
    // from the working tree, say), never the top; never through a link.
    // What cannot be told or removed stays.
    void removeEmptiedFolders(const std::string& repository, const std::vector<std::string>& paths,
                              std::stop_token stop) const;
    // Moves `paths` aside and keeps in the recovery point `reference` what
    // of them differs from it (`meanwhile.kept`); returns what moved, still
    // aside. What moved goes back when that fails (see the guarded
    // `discardListed`).
    // `hexDigits`: the length of the repository's object ids, 0 when not
    // known yet.
    std::vector<AsideFiles::Moved> takeAside(const std::string& repository, const std::string& reference,
                                             const std::vector<std::string>& paths, std::size_t hexDigits,
                                             Meanwhile& meanwhile, std::stop_token stop) const;
    // Sets `paths` aside (see `beforeSettingAside`); returns what moved.
    std::vector<AsideFiles::Moved> setAside(const std::string& repository, const std::vector<std::string>& paths) const;
    // The length of the repository's object ids: that of `known` (an id
    // read already) or else of `reference`'s commit.
    std::size_t hexDigitsOf(const std::string& repository, const std::string& reference, std::string_view known,
                            std::stop_token stop) const;
    // The untracked folders cleaned and the added files (`removed`: those
    // that were files, already taken) out of the index.
    void removeTaken(const std::string& repository, const DiscardGroups& groups,
                     const std::vector<std::string>& removed, std::vector<std::string>& done,
                     std::stop_token stop) const;
    // The toRestore part of the guarded `discardListed`, once their files
    // moved aside: HEAD's entries (`head`) into the index (unless it holds
    // them already) and out to the working tree where nothing stands.
    // HEAD's files of `head` written where nothing stands, from an index of
    // their own; what stood is left, named in `meanwhile.standing`.
    void writeHeadVersions(const std::string& repository, const snapshots::TreeEntries& head,
                           std::vector<std::string>& done, Meanwhile& meanwhile, std::stop_token stop) const;
    void restoreMoved(const std::string& repository, const snapshots::TreeEntries& head,
                      std::vector<std::string>& done, Meanwhile& meanwhile, std::stop_token stop) const;
    // Makes the recovery point `reference` again with `entries` in place of
    // what it holds at their paths (kept edits of an undo).
    void keepInRecoveryPoint(const std::string& repository, const std::string& reference,
                             const std::vector<WorkingFileBytes::Entry>& entries, std::stop_token stop) const;
    // What a guarded restore is given and tells (see `restore`).
    struct Guard {
        std::int64_t now;
        core::SnapshotRestore& outcome;
    };
    void restoreAll(const std::string& repository, const std::string& reference, const Parents& parents,
                    const std::vector<std::string>& paths, Guard& guard, std::stop_token stop) const;
    void restoreWorkingFiles(const std::string& repository, const std::string& reference, bool ownBytes,
                             const std::vector<std::string>& paths, Guard& guard, std::stop_token stop) const;
    // Keeps what moved aside before a guarded restore of `paths` from
    // `reference` wrote, where it is a later edit (see `restore`).
    void keepMovedEdits(const std::string& repository, const std::string& reference,
                        const std::vector<std::string>& paths, const std::vector<WorkingFileBytes::Entry>& moved,
                        Guard& guard, std::stop_token stop) const;
    // A new recovery point of HEAD's tree with `entries` in place (own
    // bytes; the index taken as HEAD), made at `now`; its ref.
    std::string makeOfEntries(const std::string& repository, const std::vector<WorkingFileBytes::Entry>& entries,
                              std::int64_t now, std::stop_token stop) const;
    // Refreshes the index's file stats at `paths` (the whole index when
    // they are many), waiting for another process's lock as `restore` does.
    void refreshIndex(const std::string& repository, const std::vector<std::string>& paths,
                      std::stop_token stop) const;
    void restoreStaged(const std::string& repository, const Parents& parents, const std::vector<std::string>& paths,
                       std::stop_token stop) const;
    // The `paths` whose index entry is still what the discard made on
    // `head` (HEAD of that moment; none before the first commit) left.
    std::vector<std::string> indexAsDiscardLeft(const std::string& repository, const std::optional<std::string>& head,
                                                const std::vector<std::string>& paths, std::stop_token stop) const;

    // The `paths` (regular files in `left`, HEAD's entries "<mode> <id>" by
    // path, and in `now`, the recorded ones) whose recorded bytes differ
    // from what a checkout of HEAD's entry writes there; each is converted
    // by git as a checkout converts it, without writing anything.
    std::vector<std::string> differFromCheckout(const std::string& repository,
                                                const std::unordered_map<std::string, std::string>& left,
                                                const std::unordered_map<std::string, std::string>& now,
                                                const std::vector<std::string>& paths, std::stop_token stop) const;
    // The blob ids of what a checkout of `records` (--index-info records of
    // regular files) writes, as the written files' own bytes, by path.
    std::unordered_map<std::string, std::string> idsAsCheckedOut(const std::string& repository,
                                                                 const std::string& records,
                                                                 const std::vector<std::string>& paths,
                                                                 std::stop_token stop) const;
};

}  // namespace tarv::engine
