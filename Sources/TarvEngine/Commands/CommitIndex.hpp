#pragma once

#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Models/SettledLeftovers.hpp"
#include "TarvCore/Models/ShownHead.hpp"
#include "TarvEngine/Commands/CommitIndexFiles.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// A private index in which one commit is built beside the user's own index,
// so that whatever the user staged with git outside the selection survives
// the commit.
//
// The user's index is locked the way git locks it (index.lock, created
// exclusively) for the whole commit: another git process holding it refuses
// the commit before anything is written, naming it, and nothing can
// change the user's index while the commit is made. `git switch`, `git
// commit` and another copy of this program take the same lock, so the
// branch and its tip are read only once it is held.
//
// The private index lives in the git folder as "tarv-commit-index-<16 hex
// digits>", a name nobody can know before it is there, and every file beside
// it is created only where no file (nor link) is, and written through its
// descriptor: a link planted in a folder shared with others never makes the
// commit write elsewhere. It starts as HEAD's tree (empty on an unborn branch); where the user's
// index holds the same content as HEAD its entries, stat data and flags are
// kept, so git does not read those files again. Git uses it through
// GIT_INDEX_FILE (`environment`). An undo of the last commit builds the
// user's next index here too, and its ref move is finished the same way.
//
// Beside it: an owner mark ("-owner", made first and removed last; see
// OwnerMark), held by the program and handed on to every git the commit
// runs (`executor`) and so to its hooks; a hard link to the lock ("-lock"),
// so that a lock is only ever taken for ours when it is; and, before git
// commits, the record ("-record"): the branch, its tip, the parents the
// commit gets and the user's staged entries outside the commit. The commit's
// git runs under a keeper that, once git has ended and still holding the
// turn and the mark, runs this program's finishing step (`finishingStep`,
// CommitIndexFiles::finish): the user's index follows the commit when it
// was made and the lock goes either way, so that a program stopped while
// git still commits (git runs in a session of its own and finishes by
// itself) leaves the repository as `git commit` run from a shell would. The
// program then only reads what was done (`finish`). Should that step not
// have run (its keeper killed), `settleLeftovers` at a later opening, or
// the next commit that finds the lock, once nobody holds the owner mark,
// finishes the way `publish` does when the branch moved from the tip to a
// commit with those parents, and otherwise only releases the lock. A
// settling that fails leaves the mark and every file for a later try.
//
// Every file, and the lock, go when the value goes away.
class CommitIndex {
public:
    // Locks the user's index of the repository at `repository`, waiting a
    // little for another git process; a lock that stays is refused
    // (GitError::invalidArgument naming the processes that hold it, or
    // saying that one that ended left it). A lock that belongs to a
    // commit an earlier run left is settled first when nobody holds that
    // commit's mark; while processes other than a copy of this program hold
    // it, when its settling fails, or when its files are not the user's own
    // (see settleLeftovers), the commit is refused
    // (GitError::invalidArgument naming them, or the reason). Then reads HEAD:
    // when `shown` (the branch and tip the screen showed) is given and HEAD
    // is no longer that branch at that commit, the lock is released and the
    // write refused (GitError::invalidArgument, see HeadNow). Then makes the
    // private index from HEAD's commit.
    //
    // How the private index starts: as HEAD's commit (a commit), or as a
    // copy of the user's index alone (an undo, which lays over it only the
    // entries it changes; HEAD's tree where the user's index cannot be
    // copied).
    enum class Start { head, userIndex };
    // `gitDirectory`: the repository's absolute git folder where the caller
    // has read it already.
    // `readsHead` false: a write of the index alone that reads HEAD itself
    // when it needs it (a discard, right before it writes): HEAD is not read
    // here (`head()` is none, `ref()` "HEAD"), and the start is the user's
    // index.
    CommitIndex(const GitExecutor& executor, const std::string& repository,
                const std::optional<core::ShownHead>& shown, std::stop_token stop, Start start = Start::head,
                const std::optional<std::string>& gitDirectory = std::nullopt, bool readsHead = true);
    ~CommitIndex();
    CommitIndex(const CommitIndex&) = delete;
    CommitIndex& operator=(const CommitIndex&) = delete;

    // HEAD's commit, read under the lock; none: an unborn branch.
    const std::optional<std::string>& head() const noexcept { return head_; }
    // The ref the commit moves, read under the lock: the branch
    // ("refs/heads/main"), or "HEAD" when detached.
    const std::string& ref() const noexcept { return branch_; }

    // For a write that moves the branch itself (an undo): this index is made
    // again from `commit` (none: empty) instead of HEAD, entries that match
    // keeping their stat data as they do for HEAD. `head()` stays HEAD.
    void rebuildFrom(const std::optional<std::string>& commit, std::stop_token stop);

    // Lays `records` ("update-index --index-info" lines, NUL-ended) over
    // this index.
    void layOver(const std::string& records, std::stop_token stop);

    // GIT_INDEX_FILE naming this index, for the per-call environment.
    std::map<std::string, std::string> environment() const;

    // The executor every git of the commit runs through: its processes hold
    // the owner mark.
    const GitExecutor& executor() const noexcept { return executor_; }

    // The executor of the gits that write the user's working tree or index
    // under this lock for a write that holds marks of its own (`write`'s):
    // their processes hold both, and wait on no time limit.
    GitExecutor executorAlsoHolding(const GitExecutor& write) const;

    // The parents the commit gets (space-separated), once `prepare` ran.
    const std::string& parents() const noexcept { return parents_; }
    // Once git has ended: the entry the commit's git wrote to the ref's
    // reflog after where it ended before git ran (CommitIndexFiles::ownEntry).
    // `told` is false where that reflog tells nothing (it could not be read
    // before git ran, or was cut or rewritten since); `entry` is none where
    // it tells that git wrote none.
    struct OwnEntry {
        bool told = false;
        std::optional<ReflogParser::Entry> entry;
    };
    OwnEntry ownEntry(std::stop_token stop) const;

    // Once the selection is staged, before git commits: takes the user's
    // entries of every path where the user's index differs from `head()` and
    // `committed(path)` is false, and writes the record of a commit
    // (`amend`: one that replaces HEAD's) whose message is `message`, with
    // the tree git is given (see CommitGiven).
    void prepare(const std::function<bool(const std::string&)>& committed, bool amend, std::string_view message,
                 std::stop_token stop);

    // For an undo, once this index is what the user's index becomes: writes
    // the record of moving `head()` back to `parent` (none: the branch's
    // first commit, the ref goes), which `finish` then completes as it does
    // a commit's.
    void prepareUndo(const std::optional<std::string>& parent);

    // For a write of the index alone (a discard, an undo of one), once this
    // index holds the entries it writes and before the git that writes the
    // working tree from it: writes the record of making the user's index
    // this index as that git leaves it, which `finish` then completes.
    // `chosenAgainst`: the HEAD whose entries it took; where HEAD has moved
    // from it by then, the paths that differ keep the user's entries
    // (CommitIndexFiles::Record::indexOnly).
    void prepareIndexOnly(const std::optional<std::string>& chosenAgainst = std::nullopt);

    // The arguments of the step the keeper of the commit's git runs once git
    // has ended (GitExecutor::Options::afterward), once `prepare` (or
    // `prepareUndo`) ran.
    std::vector<std::string> finishingStep() const;

    // Once the commit's git has ended (`ending`): what
    // its keeper's finishing step did, or, where that did not run, the same
    // done here (CommitIndexFiles::finish). When finishing fails, the lock,
    // the record and the mark stay for the next commit or opening to finish
    // it, and the failure is thrown (GitError::invalidArgument).
    CommitIndexFiles::Outcome finish(CommitIndexFiles::GitEnding ending);

    // Where the run of the commit's git was given up while git may still
    // run (ProcessError::abandoned): the lock, the record and the mark stay,
    // for the next commit or opening to finish once nothing holds the mark.
    void leaveForLater() noexcept { kept_ = true; }

    // How the commit's git ended, for `finish`: what it threw (none when it
    // succeeded), the signal that ended it, and what git did as far as is
    // known.
    struct GitRun {
        std::exception_ptr failure;
        std::optional<int> signal;
        CommitIndexFiles::GitEnding ending = CommitIndexFiles::GitEnding::succeeded;
    };
    // Runs the commit's git (`git`). A run given up while git may still run
    // (ProcessError::abandoned), or cut short by anything but git's or the
    // process's own failure, is left for later (`leaveForLater`) and thrown
    // on.
    GitRun runGit(const std::function<void()>& git);

    // Once git committed: the user's index becomes a copy of this index (as
    // git left it, a hook's changes included) with those entries laid over.
    // When that fails, the lock, the record and the mark stay for the next
    // commit or opening to finish it, and the failure is thrown.
    void publish(std::stop_token stop);

    // What programs that stopped during a commit left in `gitDirectory`:
    // where the commit was made, the user's index is finished as `publish`
    // does; otherwise their lock is released. Their files go. A commit whose
    // program or git (or any hook of it, or anything they left running)
    // still runs is left alone, and named among the unsettled unless a copy
    // of this program is among its holders; one whose settling fails keeps
    // its mark and files and is named with the reason. Only the user's own
    // regular files are settled: a commit with a file of another user's (or
    // whose private index, mark or lock is no regular file) is left as it
    // is and named with the file. Never throws.
    static core::SettledLeftovers settleLeftovers(const GitExecutor& executor, const std::string& repository,
                                const std::string& gitDirectory, std::stop_token stop);

    // Waits until the processes left holding the marks of commits that
    // programs stopped during (see settleLeftovers: held by none of this
    // program's copies) in `gitDirectory` have ended, so that those commits
    // can be settled. Whether any was held; false when `stop` came first.
    static bool awaitLeftovers(const std::string& gitDirectory, std::stop_token stop);

private:
    void build(const std::optional<std::string>& commit, std::stop_token stop);
    void release() noexcept;
    // Settles the commit the lock held in `gitDirectory` belongs to, when
    // it is one an earlier run left (see the constructor); whether the lock
    // was freed.
    bool settleLockOwner(const std::string& gitDirectory, std::stop_token stop);

    GitExecutor executor_;
    std::string repository_;
    std::optional<std::string> head_;
    std::string branch_;
    std::string realIndex_;
    std::string path_;
    std::optional<OwnerMark> owner_;
    int lock_ = -1;
    std::string overlay_;
    std::string parents_;
    std::optional<CommitIndexFiles::Record> record_;
    bool kept_ = false;
};

}  // namespace tarv::engine
