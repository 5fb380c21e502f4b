#pragma once

#include "TarvCore/Models/BranchSwitch.hpp"
#include "TarvCore/Models/CommitMessage.hpp"
#include "TarvCore/Models/CommitSelection.hpp"
#include "TarvCore/Models/ConflictResolution.hpp"
#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Models/HistoryEdit.hpp"
#include "TarvCore/Models/MarkHolder.hpp"
#include "TarvCore/Models/MergeResult.hpp"
#include "TarvCore/Models/OperationResult.hpp"
#include "TarvCore/Models/ResetMode.hpp"
#include "TarvCore/Models/SettledLeftovers.hpp"
#include "TarvCore/Models/ShownHead.hpp"
#include "TarvCore/Models/SnapshotRestore.hpp"
#include "TarvCore/Models/Tag.hpp"
#include "TarvCore/Models/UnfinishedRestore.hpp"
#include "TarvCore/Models/Worktree.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tarv::core {

// Writes to one repository; `repository` is the path of its working
// directory. Every call blocks and throws.
class WorkingTreeWriting {
public:
    virtual ~WorkingTreeWriting() = default;

    virtual void commit(const std::string& repository, const CommitMessage& message, const CommitSelection& selection,
                        std::stop_token stop) = 0;
    virtual void amend(const std::string& repository, const CommitMessage& message, const CommitSelection& selection,
                       std::stop_token stop) = 0;
    // Discards the changes of the files after saving a snapshot; returns the
    // snapshot's reference, or an empty text when none of the files has
    // changes left to discard (nothing is saved or written then). A discard
    // that fails once the snapshot exists, having changed something, throws
    // UnfinishedDiscard, which names it and what it did; one that changed
    // nothing fails as its cause does, with no undo to offer. A discard
    // that finished while another program wrote to its files throws
    // DiscardMetOtherWrites, which names the snapshot and those files (kept
    // in the snapshot, or left as that program wrote them).
    virtual std::string discard(const std::string& repository, const std::vector<FileChange>& files,
                                std::stop_token stop) = 0;
    // Writes `paths` back from the snapshot `reference` (the undo of a
    // discard). Paths edited again since the discard are first kept in a
    // recovery point, which the result names; an undo that fails after it
    // kept them throws RestoreKeptEdits, which names it. One that fails
    // before it wrote anything throws RestoreNotStarted, holding the cause.
    virtual SnapshotRestore restoreSnapshot(const std::string& repository, const std::string& reference,
                                            const std::vector<std::string>& paths, std::stop_token stop) = 0;
    // The discard or undo that a program stopped in the middle of in this
    // repository (none when there is none, or while another program still
    // runs it): the undo of it, `restoreSnapshot` with its reference and
    // paths, finishes it. A write, it waits for the writes of this program
    // on the repository to end.
    virtual std::optional<UnfinishedRestore> unfinishedRestore(const std::string& repository,
                                                               std::stop_token stop) = 0;
    // Saving and restoring a stash throw WriteWarnings when git did it but
    // reported problems on the way (a folder it could not remove).
    virtual void stash(const std::string& repository, const std::string& message, std::stop_token stop) = 0;
    // A stash is named by its commit id (StashEntry::commit), so that a
    // stash made meanwhile cannot take its place; one no longer listed is
    // refused without a write.
    virtual void restoreStash(const std::string& repository, const std::string& commit, std::stop_token stop) = 0;
    virtual void dropStash(const std::string& repository, const std::string& commit, std::stop_token stop) = 0;
    // A merge, or a replay (revert, cherry-pick, history edit, rebase,
    // continue) that git completed but reported problems in on the way (a
    // folder it could not remove) throws WriteWarnings: it is done.
    virtual MergeResult merge(const std::string& repository, const std::string& branch, std::stop_token stop) = 0;
    // Aborts the operation in progress, keeping what was not committed in
    // a recovery point first; whether there was anything to keep (a clean
    // working tree records none).
    virtual bool abortOperation(const std::string& repository, std::stop_token stop) = 0;
    virtual OperationResult revert(const std::string& repository, const std::string& commit, std::stop_token stop) = 0;
    virtual OperationResult cherryPick(const std::string& repository, const std::string& commit,
                                       std::stop_token stop) = 0;
    // Reset and history edits move the branch the screen showed (`shown`):
    // when HEAD is no longer there, nothing is written and the refusal says
    // what changed.
    virtual void reset(const std::string& repository, const std::string& target, ResetMode mode,
                       const ShownHead& shown, std::stop_token stop) = 0;
    virtual OperationResult editHistory(const std::string& repository, const HistoryEdit& edit,
                                        const ShownHead& shown, std::stop_token stop) = 0;
    virtual OperationResult rebase(const std::string& repository, const std::string& onto, std::stop_token stop) = 0;
    virtual OperationResult continueOperation(const std::string& repository, std::stop_token stop) = 0;
    virtual void resolve(const std::string& repository, const std::string& path, ConflictResolution resolution,
                         std::stop_token stop) = 0;
    virtual void markResolved(const std::string& repository, const std::vector<std::string>& paths,
                              std::stop_token stop) = 0;
    virtual void ignore(const std::string& repository, const FileChange& file, std::stop_token stop) = 0;
    virtual std::vector<Tag> tags(const std::string& repository, std::stop_token stop) = 0;
    virtual std::vector<Worktree> worktrees(const std::string& repository, std::stop_token stop) = 0;
    virtual void addWorktree(const std::string& repository, const std::string& path, const std::string& branch,
                             std::stop_token stop) = 0;
    virtual void removeWorktree(const std::string& repository, const std::string& path, std::stop_token stop) = 0;
    virtual void createTag(const std::string& repository, const std::string& name, const std::string& commit,
                           std::stop_token stop) = 0;
    virtual void deleteTag(const std::string& repository, const std::string& name, std::stop_token stop) = 0;
    // Returns the branch git is on once it switched and the ref keeping the
    // commits a detached HEAD left behind (BranchSwitch). Switching (and
    // creating a branch, which switches to it) throws WriteWarnings when the
    // switch happened but git reported problems on the way (with that ref
    // as its `keptRef` and that branch as its `branch`). A branch that is
    // gone (deleted meanwhile) is refused in this program's words.
    virtual BranchSwitch switchBranch(const std::string& repository, const std::string& branch,
                                      std::stop_token stop) = 0;
    // Checks the pull request out into a local branch; returns that branch.
    virtual std::string checkoutPullRequest(const std::string& repository, std::int64_t number,
                                            const std::string& branch, bool fromFork, std::stop_token stop) = 0;
    virtual void renameBranch(const std::string& repository, const std::string& from, const std::string& to,
                              std::stop_token stop) = 0;
    // Deletes the branch only where it still holds the tip read first;
    // refuses with core::BranchNotDeleted when it is not fully merged (not
    // `force`; naming another branch that holds its tip, if one does) or
    // moved meanwhile. Returns the ref that keeps its tip
    // (BackupNames::deletedBranch(name) unless that clashed with a backup
    // already there).
    virtual std::string deleteBranch(const std::string& repository, const std::string& name, bool force,
                                     std::stop_token stop) = 0;
    // The ref deleteBranch would keep the tip of `name` in now, read from
    // the backups already there; writes nothing. The deletion decides again
    // when it runs (another program may write a backup meanwhile).
    virtual std::string deletedBranchBackup(const std::string& repository, const std::string& name,
                                            std::stop_token stop) = 0;
    // Returns the branch git is on once it made and switched to it (none:
    // HEAD names no branch or could not be read).
    virtual std::optional<std::string> createBranch(const std::string& repository, const std::string& name,
                                                    const std::optional<std::string>& startPoint,
                                                    std::stop_token stop) = 0;
    // Undoes the commit the screen showed at the tip of HEAD, keeping its
    // changes; returns its message. When HEAD is no longer what `shown` says,
    // nothing is written and the refusal says what changed.
    virtual CommitMessage undoLastCommit(const std::string& repository, const ShownHead& shown,
                                         std::stop_token stop) = 0;

    // Settles what an earlier run stopped half-way left in the repository
    // (a commit git finished after the program ended, temporary files whose
    // program is gone), once at opening: whether a commit was completed, and
    // the commits that could not be settled yet.
    virtual SettledLeftovers settleLeftovers(const std::string& repository, std::stop_token stop) {
        (void)repository;
        (void)stop;
        return {};
    }

    // Waits until the processes that a stopped program left holding the
    // marks of its leftovers (a commit, a discard or undo; see
    // settleLeftovers and unfinishedRestore) have ended, so that they can be
    // settled; whether any held them. Returns at once with false when none
    // is held so, or once `stop` is requested. A wait, never a write: it
    // holds no turn of the repository.
    virtual bool awaitLeftoversRelease(const std::string& repository, std::stop_token stop) {
        (void)repository;
        (void)stop;
        return false;
    }

    // From now on the program shows nothing of what its writes report: it
    // quits (the user's quit, a hangup of its terminal) and only waits for
    // the writes under way to end. A discard that completes then leaves its
    // record, so that the next opening says it was done and offers its undo
    // (see unfinishedRestore), as it does for one the program's end cut
    // short.
    virtual void stopListening() {}

    // Whether a commit (or undo of one) of this program in `repository` is
    // in its finishing step: its git has ended, and the user's index is
    // being made to follow it and its lock released. Looked at at once,
    // never waited for.
    virtual bool commitFinishing(const std::string& repository) {
        (void)repository;
        return false;
    }

    // What a write waiting for the repository's turn knows: who holds the
    // turn (none seen: processes this user cannot look at), or none once no
    // write waits.
    using WriteTurnReport = std::function<void(const std::optional<std::vector<MarkHolder>>&)>;

    // Reports each change of how this program's writes to `repository` wait
    // for its turn while another program (another copy of this one, a git
    // it left running) writes there; returns once `stop` is requested.
    // Holds no turn of the repository.
    virtual void watchWriteTurn(const std::string& repository, const WriteTurnReport& report, std::stop_token stop) {
        (void)repository;
        (void)report;
        (void)stop;
    }

    // Gives up every write of this program to `repository` that has not
    // started: those waiting for its turn and those queued behind them. They
    // fail with core::ProcessError::cancelled, having written nothing (no
    // git of theirs ran). A write whose git runs goes on to its end.
    virtual void cancelWriteTurnWaits(const std::string& repository) { (void)repository; }

    // Waits until the processes of another program still working on the
    // operation in progress (WorkingTreeStatus::operationHolders) have ended;
    // whether any was. Returns at once with false when none is, or once
    // `stop` is requested. Holds no turn of the repository.
    virtual bool awaitOperationRelease(const std::string& repository, std::stop_token stop) {
        (void)repository;
        (void)stop;
        return false;
    }

    // Commits the listed paths whole (in the given order) and nothing line by
    // line: `commit` with the selection made of those paths.
    void commitIncluding(const std::string& repository, const CommitMessage& message,
                         const std::vector<std::string>& paths, std::stop_token stop) {
        commit(repository, message, CommitSelection{paths, {}}, std::move(stop));
    }
};

}  // namespace tarv::core
