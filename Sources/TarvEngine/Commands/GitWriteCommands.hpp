#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Models/BranchSwitch.hpp"
#include "TarvCore/Models/CommitMessage.hpp"
#include "TarvCore/Models/CommitSelection.hpp"
#include "TarvCore/Models/ConflictResolution.hpp"
#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Models/HistoryEdit.hpp"
#include "TarvCore/Models/MergeResult.hpp"
#include "TarvCore/Models/OperationResult.hpp"
#include "TarvCore/Models/RepositoryOperation.hpp"
#include "TarvCore/Models/ResetMode.hpp"
#include "TarvCore/Models/ShownHead.hpp"
#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

class StashDropJournal;

struct HeadNow;

// Every local write to a repository: the commit (built in a private index
// from HEAD that holds exactly the selection), branches and tags, stashes,
// worktrees, ignoring, merge, rebase, the operation in progress, undoing the
// last commit and history edits. `repository` is the working tree's path;
// every git call runs there. Holds no state; the caller runs at most one
// write per repository at a time. Refusals are GitError::invalidArgument
// (the texts of WriteMessages) thrown before anything changes; git's own
// failures are GitError::commandFailed; process errors pass through.
//
// Commands that name files run with literal pathspecs, so "a[1].txt" never
// selects "a1.txt", and read long path lists from standard input
// ("--pathspec-from-file=-", NUL-separated), so that no command line grows
// past the system's limit and one git process does the whole list.
struct GitWriteCommands {
    GitExecutor executor;

    // Keeps every uncommitted change and the index as a recovery point under
    // refs/tarv/ (the live client gives a snapshot of every changed path).
    // Called right before a step that can reset the working tree or the
    // index; when it throws, that step does not run.
    using KeepChanges = std::function<void()>;
    // The same for the abort of `operation`, which may keep less.
    using KeepChangesOf = std::function<void(core::RepositoryOperation operation)>;

    // --- Commit -----------------------------------------------------------

    // Makes one commit holding exactly `selection` on top of HEAD (on top of
    // the merge's index while a merge is in progress), or with `amend`
    // replaces the last commit (an empty selection then only rewrites the
    // message). A selection that completes a merge (`completesMerge`) may be
    // empty while the merge lasts: the merge is committed as its index
    // stands. Otherwise a commit needs one. A whole path that is gone is committed as a deletion, and
    // the new path of a staged rename takes its original path along.
    // Partial files are applied as patches built from the chosen lines, all
    // in one "apply" (all or none); a new file keeps the executable bit (or
    // the link) of the working file. A failed signing or a missing Git LFS
    // is thrown as that RemoteFailure.
    //
    // Outside a merge the commit is built in a private index (CommitIndex):
    // afterwards the chosen paths of the user's index hold what was
    // committed and every other path keeps what the user staged; HEAD's
    // reflog gets the commit's line only. A commit that fails leaves the
    // user's index as it was. Whole files that are every change there is
    // are staged with one whole-tree "add -A".
    //
    // The commit goes where the screen showed it (`shownHead`: the branch,
    // or a detached HEAD, at the tip shown); elsewhere it is refused before
    // anything is written. Should something that takes no index lock move
    // the branch while git commits, the commit stays, the tip it was built
    // on is kept under `movedDuringCommitBackup`, and the commit is reported
    // as made, with a notice saying so (core::WriteWarnings).
    void commit(const std::string& repository, const core::CommitMessage& message,
                const core::CommitSelection& selection, bool amend, std::stop_token stop) const;
    // The backup of the tip a commit was built on when the branch moved
    // while git made it; older ones move to "<name>-1", ... (BackupRefs).
    static constexpr std::string_view movedDuringCommitBackup = "refs/tarv/backups/moved-during-commit";
    // An amend goes only onto the commit whose message it loaded
    // (`shownHead`): elsewhere it is refused before anything is written, as
    // core::AmendTargetMoved. Should something that takes no index lock move
    // the branch before git reads HEAD, git amends the commit it finds: the
    // amend stays, what it replaced (read from the branch's reflog) is kept
    // under `amendReplacedBackup`, and the amend is reported as made, with a
    // notice saying so (core::WriteWarnings).
    static constexpr std::string_view amendReplacedBackup = "refs/tarv/backups/replaced-by-amend";

    // Replaces the last commit (`commit` with amend); refused before the
    // first commit.
    void amend(const std::string& repository, const core::CommitMessage& message,
               const core::CommitSelection& selection, std::stop_token stop) const;

    // Turns the existing folder `path` into a new, empty repository; its
    // branch is init.defaultBranch when set, else "main".
    void initRepository(const std::string& path, std::stop_token stop) const;

    // --- Branches and tags ------------------------------------------------

    // Refuses a revision or name git could take for an option or that holds
    // white space: empty, beginning with "-", or containing any Unicode
    // white space.
    static void requireRevision(std::string_view revision);

    // Checks out the local branch `name`; a remote-tracking name such as
    // "origin/feature" creates the local branch that tracks it. Returns the
    // branch git is on afterwards (read from HEAD: "feature" there) and,
    // when leaving a detached HEAD with commits no branch, tag or
    // remote-tracking ref has, `detachedBackup`, under which they were kept
    // first (BackupRefs). When git refuses the switch, HEAD still holds them
    // and that backup goes again; a name that resolves to nothing (a branch
    // deleted meanwhile) is refused as a missing branch. When git switched
    // but reported problems on the way (a file it could not remove), throws
    // core::WriteWarnings with its words (and that name and branch) after
    // the switch.
    core::BranchSwitch switchBranch(const std::string& repository, const std::string& name,
                                    std::stop_token stop) const;
    // The backup of the commits the last switch left behind on a detached
    // HEAD; older ones move to "<name>-1", "<name>-2", ... (BackupRefs).
    static constexpr std::string_view detachedBackup = "refs/tarv/backups/detached";

    // Creates the branch `name` at `startPoint` (none: HEAD) and checks it
    // out; returns the branch git is on afterwards. git's problems on the
    // way as for `switchBranch`.
    std::optional<std::string> createBranch(const std::string& repository, const std::string& name,
                                            const std::optional<std::string>& startPoint,
                                            std::stop_token stop) const;
    // The branch HEAD names now ("feature" for refs/heads/feature); none
    // when it names no branch or cannot be read. Read once a switch is done,
    // so it never turns that switch into a failure.
    std::optional<std::string> branchNow(const std::string& repository) const;

    // Renames the local branch `from` to `to` (a valid branch name).
    void renameBranch(const std::string& repository, const std::string& from, const std::string& to,
                      std::stop_token stop) const;

    // Deletes a local branch and keeps its tip under a backup, returned:
    // core::BackupNames::deletedBranch(name) unless that clashes with a
    // backup already there (BackupPlan::named); an older backup of the same
    // name moves to a numbered name (see BackupRefs). It makes first the checks
    // `git branch` makes: not the current branch, not in use in a worktree
    // (refused naming it), and unless `force`, merged into its upstream or
    // else HEAD (core::BranchNotDeleted otherwise, with another branch that
    // holds its tip, read by one more git), read in one git (two for an
    // unforced deletion of a branch without an upstream). The backup and
    // the deletion are one ref transaction, all or nothing, and the branch
    // goes only at the tip read: when it moved meanwhile (a commit landed on
    // it) nothing is written and core::BranchNotDeleted says so; a backup
    // that cannot be written refuses the deletion. Its settings
    // (branch.<name>) go after it; settings that cannot be removed are told
    // as core::WriteWarnings.
    std::string deleteBranch(const std::string& repository, const std::string& name, bool force,
                             std::stop_token stop) const;

    // An annotated tag `name` on `commit` whose message is its name.
    void createTag(const std::string& repository, const std::string& name, const std::string& commit,
                   std::stop_token stop) const;

    // Keeps the tagged commit under core::BackupNames::deletedTag(name), or
    // another name in its folder where that clashes (BackupPlan::named, see
    // BackupRefs), and deletes the tag, in one ref transaction and only
    // where the tag still names what was read: when git refuses, nothing is
    // written.
    void deleteTag(const std::string& repository, const std::string& name, std::stop_token stop) const;

    // --- Stashes, worktrees, ignoring -------------------------------------

    // Saves every local change, untracked files included, as a stash named
    // "tarv: " + message.
    void stash(const std::string& repository, const std::string& message, std::stop_token stop) const;
    // The stash is named by its commit id (StashEntry::commit) and found in
    // the list when the write runs, wherever stashes made since have moved
    // it; when the list no longer holds it, nothing is written and the
    // refusal says so.
    //
    // git removes a stash from the list only by its place in it, which
    // another program that changes the list meanwhile shifts. So the stash
    // is applied by its id, its place is read from the list right before
    // git removes it (no git runs when it is gone by then), and what git
    // removed is read from its words ("Dropped stash@{N} (<id>)") checked
    // against the list before and after it (ids in order). A stash git
    // removed besides the one chosen goes back into the list at once (git
    // stash store, at the top, with its own message) and the write says so;
    // what another program removed stays removed. Where git's words and the
    // list disagree (a stash log cut by hand), the list alone tells.
    //
    // Applies the stash and removes it from the list (kept when it conflicts).
    void restoreStash(const std::string& repository, const std::string& commit, std::stop_token stop) const;
    // Removes the stash from the list after keeping its commit (and with it
    // the stash's index and untracked files) under `droppedStashBackup`; a
    // refused removal takes that backup back.
    void dropStash(const std::string& repository, const std::string& commit, std::stop_token stop) const;
    // A stash drop (or a restore's) that a program was stopped in the middle
    // of, once its git had run (StashDropJournal), settled as the drop
    // itself would have: from the list as it stands, a stash its git removed
    // in place of the one chosen goes back at the top of the list; where
    // that cannot be told, the stashes that left the list stay kept under
    // `leftStashBackup` and are named with the refs that hold them. The
    // left-stash backups of stashes listed again go. A drop or restore
    // settles one first; so does an opening. What was done, to be said
    // (`said` Spanish, `englishSaid` English); none where there is nothing
    // to say (no record, or git removed only the stash chosen). Never
    // throws: a settling that fails keeps the record and says so.
    // `commonGitDirectory`: the repository's shared git folder, where the
    // record is.
    std::optional<core::WriteWarnings> settleStoppedStashDrop(const std::string& repository,
                                                              const std::string& commonGitDirectory) const;
    // The backup of the last dropped stash; older drops move to
    // "<name>-1", "<name>-2", ... (BackupRefs).
    static constexpr std::string_view droppedStashBackup = "refs/tarv/backups/stashes/dropped";
    // The backup of a stash git removed in place of the one chosen, while it
    // goes back into the list (and after, when it could not); older ones
    // numbered.
    static constexpr std::string_view leftStashBackup = "refs/tarv/backups/stashes/left";
    // The first window of the stash list a stash write reads before its git;
    // it doubles until it holds the stash acted on (one the picker reached by
    // paging may lie further down) or the whole list. After git, the same
    // window + `stashListMargin`, so that entries pushed down by stashes
    // saved meanwhile are still seen. A stash log of millions of entries is
    // never read whole for a stash near its top.
    static constexpr std::int64_t stashListWindow = 1000;
    static constexpr std::int64_t stashListMargin = 64;
    // Commits a rewrite found on no branch and in no backup any more; older
    // ones move to "<name>-1", "<name>-2", ... (BackupRefs).
    static constexpr std::string_view orphanedBackup = "refs/tarv/backups/orphaned";

    // Adds a linked worktree at `path` with `branch`, creating the branch at
    // HEAD when it does not exist.
    void addWorktree(const std::string& repository, const std::string& path, const std::string& branch,
                     std::stop_token stop) const;
    // Removes a linked worktree (git refuses one with local changes).
    void removeWorktree(const std::string& repository, const std::string& path, std::stop_token stop) const;

    // Adds a rule for exactly this file to the top-level .gitignore and stops
    // tracking it (its working file stays). The .gitignore is edited as
    // bytes: its other lines stay byte for byte, and it is replaced whole
    // through `files` (the live store writes atomically).
    void ignore(const std::string& repository, const core::FileChange& file, const core::FileStore& files,
                std::stop_token stop) const;

    // --- Merge, rebase, operations in progress ----------------------------

    // Runs one history-changing git command (read-write, exit codes 0, 1 and
    // 128, no time limit) with the per-call `environment`; a stop on
    // conflicts is the result `conflicts` with the conflicted paths, any
    // other failure is GitError::commandFailed carrying git's whole output.
    core::OperationResult outcome(const std::vector<std::string>& arguments, const std::string& repository,
                                  const std::map<std::string, std::string>& environment, std::stop_token stop) const;

    core::MergeResult merge(const std::string& repository, const std::string& branch, std::stop_token stop) const;

    // Reverts or cherry-picks one commit (its changes made again, or undone,
    // on the current branch), through `outcome`.
    core::OperationResult revert(const std::string& repository, const std::string& commit,
                                 std::stop_token stop) const;
    core::OperationResult cherryPick(const std::string& repository, const std::string& commit,
                                     std::stop_token stop) const;

    // Moves the branch of `shown` from its tip there to `target` (soft: the
    // index is kept; mixed: the index follows, the working tree is kept),
    // after keeping that tip under `preResetBackup`: no backup, no reset.
    // With the user's index locked, HEAD must still be the branch and
    // commit of `shown`; the branch is named and moved with that tip as its
    // expected old value, so nothing else is ever reset. When git refuses
    // (another program moved the branch since), the backup goes again and
    // what that move left on no branch is kept (`keepLostCommits`). Commits
    // a completed reset leaves on no branch are kept as well, and the reset
    // says where (core::WriteWarnings, see `orphanedNotice`).
    void reset(const std::string& repository, const std::string& target, core::ResetMode mode,
               const core::ShownHead& shown, std::stop_token stop) const;

    // Rebases the current branch onto `onto`, keeping the old HEAD under
    // `preRebaseBackup`; a rebase git refuses takes the backup back.
    core::OperationResult rebase(const std::string& repository, const std::string& onto, std::stop_token stop) const;
    // The backups of the tip before the last reset and before the last
    // rebase or history edit; older ones move to "<name>-1", "<name>-2",
    // ... (BackupRefs).
    static constexpr std::string_view preResetBackup = "refs/tarv/backups/pre-reset";
    static constexpr std::string_view preRebaseBackup = "refs/tarv/backups/pre-rebase";

    // Continues the merge, rebase, cherry-pick or revert in progress. A step
    // with nothing staged, whose commit would be empty, is skipped, and git
    // resets the working tree and the index when it skips: with unstaged
    // edits there it refuses; otherwise `keep` runs first, and the result
    // says the step was skipped.
    core::OperationResult continueOperation(const std::string& repository, const core::FileStore& files,
                                            const KeepChanges& keep, std::stop_token stop) const;
    // Aborts the operation in progress after `keep` (git's abort cannot
    // always rebuild what was staged or edited meanwhile); nothing in
    // progress: nothing happens.
    void abortOperation(const std::string& repository, const core::FileStore& files, const KeepChangesOf& keep,
                        std::stop_token stop) const;

    // Takes one side of the conflicted file `path` whole and marks it
    // resolved; taking a side that deleted the file removes it. During a
    // rebase git's sides are swapped: "mine" is the branch being rebased.
    void resolve(const std::string& repository, const std::string& path, core::ConflictResolution resolution,
                 const core::FileStore& files, std::stop_token stop) const;

    // Stages the resolved files, which clears their conflict state.
    void markResolved(const std::string& repository, const std::vector<std::string>& paths, std::stop_token stop) const;

    // --- Undo -------------------------------------------------------------

    // Takes back the commit the screen showed at the tip of HEAD (`shown`):
    // the branch moves to its parent (a branch's only commit leaves it
    // unborn), its changes stay in the working tree, unstaged, and its
    // message comes back. Refused, before anything changes, for a commit
    // that is published (reachable from any remote-tracking ref), for a
    // merge commit, for one whose parent this clone lacks (shallow or
    // grafted history) and for a first commit on a detached HEAD. The user's
    // index is locked as git locks it; only then is HEAD read, and when it is
    // no longer the branch and commit shown nothing is written and the
    // refusal says what changed. Before the branch moves (from exactly that
    // commit) `keep` runs (the index is replaced) and the commit is kept
    // under `undoneBackup` (BackupRefs), so it stays reachable, the root
    // commit included.
    core::CommitMessage undoLastCommit(const std::string& repository, const core::ShownHead& shown,
                                       const KeepChanges& keep, std::stop_token stop) const;
    // Where an undo works and whether the parents written in a commit are
    // the ones git walks to (no shallow boundary, no graft file; replaced
    // objects the undo looks for itself), read in one git.
    struct UndoPlace {
        std::string gitDirectory;
        bool parentsAsRecorded = false;
    };
    UndoPlace undoPlace(const std::string& repository, std::stop_token stop) const;
    // `undoLastCommit` where `place` (from `undoPlace`) is known already;
    // `keep` is handed what "diff-index --cached -z --no-renames HEAD" says
    // of the user's index, read under its lock (empty: nothing staged).
    using KeepStaged = std::function<void(std::string_view compared)>;
    core::CommitMessage undoLastCommit(const std::string& repository, const UndoPlace& place,
                                       const core::ShownHead& shown, const KeepStaged& keep,
                                       std::stop_token stop) const;
    // The message of `commit` as an undo gives it back: the first line as
    // the summary, the rest as the description, both trimmed.
    core::CommitMessage undoneMessage(const std::string& repository, const std::string& commit,
                                      std::stop_token stop) const;
    // The backup of the last undone commit; older ones move to "<name>-1",
    // "<name>-2", ... (BackupRefs).
    static constexpr std::string_view undoneBackup = "refs/tarv/backups/undone";

    // --- History edits ----------------------------------------------------

    // Squashes a commit into its parent or swaps it with a neighbour by an
    // interactive rebase whose to-do list is written here. Refuses what
    // would need a force-push or could not be replayed safely; keeps the old
    // HEAD under `preRebaseBackup` (taken back when git refuses the rebase
    // or the script stops it). The script folder is private
    // (made 0700 under `files.temporaryDirectory()`, never reused) and is
    // removed when the rebase completes.
    // The commits rewritten are those of `shown`'s tip, and HEAD must still
    // be there when the edit is worked out and again just before the
    // rebase starts.
    core::OperationResult editHistory(const std::string& repository, const core::HistoryEdit& edit,
                                      const core::ShownHead& shown, const core::FileStore& files,
                                      std::stop_token stop) const;

private:
    // A backup written before a write: the commit kept and the ref lines
    // that kept it (BackupRefs::transaction), to take back when git refuses.
    struct KeptBackup {
        std::string commit;
        std::string lines;
    };
    // Keeps the commits of a detached HEAD that no branch, tag or
    // remote-tracking ref has under `detachedBackup`; none when HEAD is on a
    // branch or has nothing of its own.
    std::optional<KeptBackup> keepDetachedCommits(const std::string& repository, std::stop_token stop) const;
    // The commit a tag names, from its object id, type, and its target's id
    // and type (BackupRefs::readBeside); empty when it names no commit.
    std::string taggedCommit(const std::string& repository, const std::vector<std::string>& tag,
                             std::stop_token stop) const;
    // Takes back the backup `lines` of a rebase that git refused, where HEAD
    // is still where it was `before` (on its branch, unless it was detached:
    // a rebase in progress detaches it). Never fails.
    void withdrawRefusedRebase(const std::string& repository, const std::string& lines,
                               const HeadNow& before) const;
    // Whether `commit` is reachable from any remote-tracking ref (what undo
    // never takes back).
    bool isPublished(const std::string& repository, const std::string& commit, std::stop_token stop) const;
    // The tip of every local branch, read just before a rewrite.
    std::vector<std::string> branchTips(const std::string& repository, std::stop_token stop) const;
    // Once git ended a rewrite (however it ended): whatever commit one of
    // `tips` had on a branch and that is now on no branch and in no backup
    // (another program switched or moved a branch meanwhile) is kept under
    // `orphanedBackup`. Whether any was kept, for the write to say where
    // (`orphanedNotice` on a write that completed, else `refuseOrphaned`).
    // Not cancellable.
    bool keepLostCommits(const std::string& repository, const std::vector<std::string>& tips) const;
    // The notice of a completed write (`command`) that left commits on no
    // branch, kept under `orphanedBackup`; git's own warnings (`gitSaid`)
    // follow it.
    static core::WriteWarnings orphanedNotice(const std::string& command, const std::string& gitSaid = {});
    // The same told as the failure of a write that did not complete.
    [[noreturn]] static void refuseOrphaned();
    // Refuses, saying what changed, when HEAD is no longer the branch and
    // commit of `shown`. Run with the user's index locked where the write
    // can hold it.
    void requireShownHead(const std::string& repository, const core::ShownHead& shown, std::stop_token stop) const;
    // Refuses a history edit over tracked changes, or when `oldest` is
    // already in the current branch's upstream (none: no such check).
    void requireRewritable(const std::string& repository, const std::string& oldest, std::stop_token stop) const;
    std::string fullMessage(const std::string& repository, const std::string& commit, std::stop_token stop) const;
    std::vector<core::FileChange> conflictedFiles(const std::string& repository, std::stop_token stop) const;
    // After git refused a merge or a rebase onto `branch`: refuses with "The
    // branch X does not exist" when `branch` no longer names a commit (it
    // was deleted since it was listed); returns otherwise, for git's own
    // failure to be told. Never fails on its own.
    void refuseIfVanished(const std::string& repository, const std::string& branch) const;
    // Whether `path` is unmerged and has no entry at `stage` ('2' ours,
    // '3' theirs): that side deleted it.
    bool isUnmergedWithout(const std::string& repository, const std::string& path, char stage,
                           std::stop_token stop) const;
    // The bodies of restoreStash and dropStash once a stopped drop was
    // settled; `journal` records their own drop.
    void restoreListed(const std::string& repository, const std::string& commit, const StashDropJournal& journal,
                       std::stop_token stop) const;
    void dropListedStash(const std::string& repository, const std::string& commit, const StashDropJournal& journal,
                         std::stop_token stop) const;
};

}  // namespace tarv::engine
