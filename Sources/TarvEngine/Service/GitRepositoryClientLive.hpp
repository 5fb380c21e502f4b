#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Ports/AppClock.hpp"
#include "TarvCore/Ports/FileStore.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvEngine/Commands/IndexLockRefusal.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Service/GitExecutorProvider.hpp"
#include "TarvEngine/Service/GitWriteQueue.hpp"
#include "TarvEngine/Service/HistoryStreams.hpp"
#include "TarvEngine/Service/ObjectFormats.hpp"
#include "TarvEngine/Safety/WriteTurn.hpp"
#include "TarvEngine/Service/ReadTurn.hpp"
#include "TarvEngine/Service/StartReadAhead.hpp"
#include "TarvEngine/Service/WriteTurnWaits.hpp"

namespace tarv::engine {

class RestoreJournal;

// The live repository client: every repository operation of the program
// ends here as git child processes.
//
// - Reads (and the listings of tags and worktrees) run at once, read-only,
//   beside each other and beside writes; only the files of a commit are
//   listed one listing at a time (ReadTurn), so that a listing replaced
//   while it waits starts no git.
// - Writes follow one frame: locate git through the provider (a missing git
//   fails at once), wait for the repository's turn on the write queue (keyed
//   by the path exactly as given), then for its turn across processes (a
//   lock in its git folder, WriteTurn, handed to every git of the write),
//   validate, run git, give both turns away on every exit. A refusal
//   therefore runs no git process at all. While another program holds the
//   repository's turn the wait says who (`watchWriteTurn`), and the user
//   may give it up (`cancelWriteTurnWaits`).
// - A fetch waits for no write: it touches no working file, no index and no
//   local branch, only the remote's references, so a fetch that hangs on
//   its network never holds up a commit. Fetches take turns among
//   themselves (and with pull and push) on a queue of their own. A pull
//   fetches in that turn, then fast-forwards in the write turn (the branch
//   and the files move there); a push, which reads the branch it sends,
//   takes that turn and then the write turn.
// - Clone never waits for the queue; initRepository queues on the new path.
// - Cancellation reaches the running git process through the stop token;
//   waiting for this client's turn ignores it (the caller keeps its place),
//   while waiting for another program's ends with it, or when the user
//   gives that wait up, with nothing written.
// - The turn across processes is the repository's, in the git folder its
//   worktrees share: a write in a linked worktree waits for one in the main
//   worktree (they share the branches and the stashes).
// - History pages come from one kept-open `git log` while they continue one
//   another (HistoryStreams); that git belongs to the client and ends with
//   it, when another repository's history replaces it, after a few minutes
//   unused, or through `closeHistoryStream`.
// - The start folder's root and status can be read ahead (`readAhead`), so
//   that the first screen need not wait for the program's start-up checks
//   before its slowest read begins.
//
// The program makes exactly one client, so all its writes share one queue;
// copies share it too. Two clients made separately serialise their writes
// only through the turn across processes.
class GitRepositoryClientLive final : public core::GitRepositoryClient {
public:
    GitRepositoryClientLive(std::shared_ptr<GitExecutorProvider> provider, std::shared_ptr<core::FileStore> files,
                            std::shared_ptr<core::AppClock> clock);

    const std::shared_ptr<GitExecutorProvider>& provider() const { return provider_; }
    const std::shared_ptr<GitWriteQueue>& writeQueue() const { return writeQueue_; }
    const std::shared_ptr<GitWriteQueue>& networkQueue() const { return networkQueue_; }
    const std::shared_ptr<ReadTurn>& commitListings() const { return commitListings_; }

    // Ends the kept-open history read of `repository` (when it is closed or
    // another one is opened), or of any repository (at quit).
    void closeHistoryStream(const std::string& repository) { historyStreams_->close(repository); }
    void closeHistoryStreams() { historyStreams_->closeAll(); }

    // Begins reading the root of `directory` and that root's status at once
    // (StartReadAhead; the status of `directory` itself beside the root when
    // it holds ".git"): the first `repositoryRoot` of `directory` and the
    // first `status` of the root soon after take those reads instead of
    // starting their own. Replaces an earlier read-ahead.
    void readAhead(const std::string& directory);
    // Ends what is still being read ahead.
    void stopReadAhead();

    // --- Reads (+Reads) ---------------------------------------------------

    // The root of the repository holding `path`. Opening a repository goes
    // through here, so it also removes what a snapshot stopped or killed
    // half-way (by an earlier run) left in the root's git folder, unless a
    // write of this client runs there.
    std::optional<std::string> repositoryRoot(const std::string& path, std::stop_token stop) override;
    // Whether "<path>/.git" exists; asks the file store only, so it answers
    // even without git.
    bool repositoryExists(const std::string& path, std::stop_token stop) override;
    core::WorkingTreeStatus status(const std::string& repository, std::stop_token stop) override;
    // A status read ahead (readAhead) is dated by when that read began.
    core::DatedStatus datedStatus(const std::string& repository, std::stop_token stop) override;
    core::Diff diff(const std::string& repository, const core::FileChange& file, std::stop_token stop) override;
    std::vector<core::Commit> history(const std::string& repository, std::int64_t skip, std::int64_t limit,
                                      std::stop_token stop) override;
    std::vector<core::CommitFile> files(const std::string& commit, const std::string& repository,
                                        std::stop_token stop) override;
    core::Diff diffOfCommit(const std::string& commit, const std::string& path, const std::string& repository,
                            std::stop_token stop) override;
    std::vector<core::Branch> branches(const std::string& repository, std::stop_token stop) override;
    std::optional<std::string> remoteURL(const std::string& repository, const std::string& remote,
                                         std::stop_token stop) override;
    std::vector<core::StashEntry> stashPage(const std::string& repository, std::int64_t skip, std::int64_t limit,
                                            std::stop_token stop) override;
    std::optional<std::string> pendingMergeMessage(const std::string& repository, std::stop_token stop) override;
    std::optional<core::HeadMessage> headMessage(const std::string& repository, std::stop_token stop) override;
    std::vector<core::Tag> tags(const std::string& repository, std::stop_token stop) override;
    std::vector<core::Worktree> worktrees(const std::string& repository, std::stop_token stop) override;

    // --- Working tree, tags, branch names, worktrees, stashes (+Writes) ----

    void commit(const std::string& repository, const core::CommitMessage& message,
                const core::CommitSelection& selection, std::stop_token stop) override;
    // Queued like every write: the snapshot indexes and commits of programs
    // that are gone (see SnapshotCommands::removeLeftovers,
    // CommitIndex::settleLeftovers).
    core::SettledLeftovers settleLeftovers(const std::string& repository, std::stop_token stop) override;
    // Waits on the marks of the commits (CommitIndex::awaitLeftovers) and of
    // the discard or undo (RestoreJournal::awaitLeftBehind) left behind.
    bool awaitLeftoversRelease(const std::string& repository, std::stop_token stop) override;
    // A commit of this process whose finishing step runs there
    // (CommitIndexFiles::finishingHere).
    bool commitFinishing(const std::string& repository) override;
    void stopListening() override;
    // Waits on the operation's owner mark (OperationMark::awaitRelease).
    bool awaitOperationRelease(const std::string& repository, std::stop_token stop) override;
    // Reports what this client's writes waiting for the turn of
    // `repository` know (WriteTurnWaits::watch).
    void watchWriteTurn(const std::string& repository, const WriteTurnReport& report, std::stop_token stop) override;
    void cancelWriteTurnWaits(const std::string& repository) override;
    void amend(const std::string& repository, const core::CommitMessage& message,
               const core::CommitSelection& selection, std::stop_token stop) override;
    // Saves a snapshot of the files still changed, then discards their
    // changes; returns the snapshot's reference (empty: none was left to
    // discard, and nothing is saved). Nothing is discarded when the snapshot
    // fails; a discard that fails after it throws core::UnfinishedDiscard
    // with the snapshot's reference and the paths it changed, unless it is
    // shown to have changed nothing: then its record goes back to what it
    // was, the snapshot stays a ref, and the failure passes as it is.
    std::string discard(const std::string& repository, const std::vector<core::FileChange>& files,
                        std::stop_token stop) override;
    core::SnapshotRestore restoreSnapshot(const std::string& repository, const std::string& reference,
                         const std::vector<std::string>& paths, std::stop_token stop) override;
    // The record a discard or undo keeps in the git folder while it writes
    // (RestoreJournal), when its program stopped. Looked for in the
    // repository's turn, after any write of this program that holds it.
    std::optional<core::UnfinishedRestore> unfinishedRestore(const std::string& repository,
                                                             std::stop_token stop) override;
    void stash(const std::string& repository, const std::string& message, std::stop_token stop) override;
    void restoreStash(const std::string& repository, const std::string& commit, std::stop_token stop) override;
    void dropStash(const std::string& repository, const std::string& commit, std::stop_token stop) override;
    void ignore(const std::string& repository, const core::FileChange& file, std::stop_token stop) override;
    void addWorktree(const std::string& repository, const std::string& path, const std::string& branch,
                     std::stop_token stop) override;
    void removeWorktree(const std::string& repository, const std::string& path, std::stop_token stop) override;
    // An annotated tag whose message is its name.
    void createTag(const std::string& repository, const std::string& name, const std::string& commit,
                   std::stop_token stop) override;
    void deleteTag(const std::string& repository, const std::string& name, std::stop_token stop) override;
    void renameBranch(const std::string& repository, const std::string& from, const std::string& to,
                      std::stop_token stop) override;
    std::string deleteBranch(const std::string& repository, const std::string& name, bool force,
                             std::stop_token stop) override;
    // A read (+Reads): takes no write turn.
    std::string deletedBranchBackup(const std::string& repository, const std::string& name,
                                    std::stop_token stop) override;

    // --- Operations in progress and history (+Operations) -----------------

    core::MergeResult merge(const std::string& repository, const std::string& branch, std::stop_token stop) override;
    bool abortOperation(const std::string& repository, std::stop_token stop) override;
    core::OperationResult revert(const std::string& repository, const std::string& commit,
                                 std::stop_token stop) override;
    core::OperationResult cherryPick(const std::string& repository, const std::string& commit,
                                     std::stop_token stop) override;
    // Keeps the old HEAD under refs/tarv/backups/pre-reset first (an older
    // one moves to a numbered name).
    void reset(const std::string& repository, const std::string& target, core::ResetMode mode,
               const core::ShownHead& shown, std::stop_token stop) override;
    core::OperationResult editHistory(const std::string& repository, const core::HistoryEdit& edit,
                                      const core::ShownHead& shown, std::stop_token stop) override;
    core::OperationResult rebase(const std::string& repository, const std::string& onto,
                                 std::stop_token stop) override;
    core::OperationResult continueOperation(const std::string& repository, std::stop_token stop) override;
    // Takes one side of a conflicted file whole and marks it resolved, after
    // saving the file as it is in a snapshot (refs/tarv/snapshots/). During
    // a rebase git's sides are swapped: "mine" is the branch being rebased.
    void resolve(const std::string& repository, const std::string& path, core::ConflictResolution resolution,
                 std::stop_token stop) override;
    void markResolved(const std::string& repository, const std::vector<std::string>& paths,
                      std::stop_token stop) override;

    // --- Branches, undo, pull requests (+Branches) -------------------------

    core::BranchSwitch switchBranch(const std::string& repository, const std::string& branch,
                                    std::stop_token stop) override;
    std::string checkoutPullRequest(const std::string& repository, std::int64_t number, const std::string& branch,
                                    bool fromFork, std::stop_token stop) override;
    // Creates the branch at `startPoint` (none: HEAD) and checks it out.
    std::optional<std::string> createBranch(const std::string& repository, const std::string& name,
                                            const std::optional<std::string>& startPoint,
                                            std::stop_token stop) override;
    core::CommitMessage undoLastCommit(const std::string& repository, const core::ShownHead& shown,
                                       std::stop_token stop) override;

    // --- Remotes and new repositories (+Sync) ------------------------------

    void fetch(const std::string& repository, std::stop_token stop) override;
    void fetchInBackground(const std::string& repository, std::stop_token stop) override;
    void pull(const std::string& repository, std::stop_token stop) override;
    void push(const std::string& repository, const std::string& branch, bool setUpstream,
              std::stop_token stop) override;
    void clone(const std::string& url, const std::string& directory, std::stop_token stop) override;
    // Creates the folder when missing, then initialises it. Refused with
    // GitError::noWorkingTree, before anything is made, in a git folder
    // (a bare repository, a repository's git folder or a folder inside it).
    void initRepository(const std::string& directory, std::stop_token stop) override;
    void addRemote(const std::string& repository, const std::string& name, const std::string& url,
                   std::stop_token stop) override;
    void setRemoteURL(const std::string& repository, const std::string& name, const std::string& url,
                      std::stop_token stop) override;

private:
    // The queued-write frame: the executor first (outside the queue), then
    // `body(executor)` in the repository's turn (see `inTurn`).
    template <class Body>
    auto queued(const std::string& repository, std::stop_token stop, Body&& body) {
        GitExecutor executor = provider_->executor(stop);
        return inTurn(repository, executor, stop, std::forward<Body>(body));
    }
    // `body` with an executor whose gits hold the repository's turn: this
    // client's turn on the write queue, then the turn across processes.
    // The write counts as not started (WriteTurnWaits, given up by
    // `cancelWriteTurnWaits`) from before it queues until it has both and
    // has looked at its stop once more.
    template <class Body>
    auto inTurn(const std::string& repository, const GitExecutor& executor, std::stop_token stop, Body&& body) {
        WriteTurnWaits::Wait wait(*writeTurnWaits_, repository, stop);
        return writeQueue_->serialized(repository, [&] {
            const WriteTurn turn = takeWriteTurn(repository, executor, wait);
            // Given up while the lock was being taken: the turn goes again
            // (`turn` ends) having run no git of the write.
            if (!wait.start()) throw core::ProcessError::cancelled();
            GitExecutor held = executor;
            for (const int fd : turn.descriptors()) held.heldDescriptors.push_back(fd);
            try {
                return body(static_cast<const GitExecutor&>(held));
            } catch (const core::GitError& error) {
                // Git's advice to remove an index.lock is never passed on:
                // the lock's holder is named instead.
                IndexLockRefusal::nameHolders(error, repository);
                throw;
            }
        });
    }
    // The turn across processes of `repository` (none when its git folder
    // cannot be told), waiting while another program holds it; throws
    // core::ProcessError::cancelled once `wait` was given up.
    WriteTurn takeWriteTurn(const std::string& repository, const GitExecutor& executor,
                            WriteTurnWaits::Wait& wait) const;
    std::shared_ptr<GitExecutorProvider> provider_;
    std::shared_ptr<core::FileStore> files_;
    std::shared_ptr<core::AppClock> clock_;
    std::shared_ptr<GitWriteQueue> writeQueue_;
    std::shared_ptr<WriteTurnWaits> writeTurnWaits_;
    // The turns of the gits that talk to a repository's remote (keyed as
    // the write queue is): fetch and push wait only here; a pull and a pull
    // request's checkout fetch here, then take the write turn.
    std::shared_ptr<GitWriteQueue> networkQueue_;
    std::shared_ptr<HistoryStreams> historyStreams_;
    std::shared_ptr<ReadTurn> commitListings_;
    // The length of each repository's ids, read once per git folder.
    std::shared_ptr<ObjectFormats> objectFormats_;

    // The read-ahead of the start folder, shared by copies of this client.
    struct ReadAheadHolder {
        std::mutex mutex;
        std::shared_ptr<StartReadAhead> current;
    };
    std::shared_ptr<StartReadAhead> currentReadAhead() const;
    // What programs stopped during a snapshot or a commit left in the git
    // folder of `root`: temporary indexes go, a commit's index is settled.
    // Whether a commit was completed.
    core::SettledLeftovers removeLeftovers(const std::string& root, const GitExecutor& executor,
                                           std::stop_token stop) const;
    // The record of an undo of a commit whose program stopped (held, and
    // removed here): true, with the commit's message, when the branch left
    // the commit after keeping it in its backup; false when the undo never
    // moved it.
    bool settleCommitUndo(const GitExecutor& executor, const std::string& repository, const RestoreJournal& journal,
                          core::UnfinishedRestore& found, std::stop_token stop) const;
    // The git folder of the repository at `root`, read from its ".git"
    // without running git: ".git" itself, or the folder a ".git" file names
    // (a linked worktree); none when it cannot be told.
    std::optional<std::string> gitFolder(const std::string& root) const;
    // The git folder the worktrees of the repository at `root` share (the
    // one a linked worktree's "commondir" names), else `gitFolder`.
    std::optional<std::string> commonGitFolder(const std::string& root) const;
    // Runs `body` with an executor whose gits hold the mark of the operation
    // in progress (+Operations); refused while a git still holds it.
    template <class Body>
    auto holdingOperation(const GitExecutor& executor, const std::string& repository, Body&& body) const;
    // A recovery point of every uncommitted change (RecoveryPoint), for a
    // write that can reset the working tree or the index; it runs inside
    // that write's turn, with its executor.
    std::function<void()> keepChanges(const GitExecutor& executor, const std::string& repository, std::int64_t now,
                                      std::stop_token stop) const;
    std::shared_ptr<ReadAheadHolder> readAhead_;
    // Set once the program shows nothing more of what its writes report
    // (`stopListening`), shared by copies of this client.
    std::shared_ptr<std::atomic<bool>> unheard_;
};

}  // namespace tarv::engine
