// History operations through the store: each replay's git call and the
// kind it reports, `finish` per kind (toasts and a cleared commit box, or
// the conflicts message and the Changes tab), continue and abort, and the
// writes that a later job of the same id never stops half-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "Support/FakePorts.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvFeatures/App/AppReducer.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;
using Operation = core::RepositoryOperation;

// A workspace with a typed commit message and the History tab shown.
AppState onHistory(std::optional<Operation> operation = std::nullopt) {
    // The status holds a.txt on branch main, with operation naming any replay already in progress;
    // autoSummary equals the typed summary so the abort test can see it reset.
    AppState state = withWorkspace();
    auto& workspace = *state.workspace;
    workspace.status = statusOf(Paths{"a.txt"});
    workspace.status.operation = operation;
    workspace.status.branch.head = "main";
    workspace.summary.setText("typed summary");
    workspace.description.setText("typed description");
    workspace.autoSummary = "typed summary";
    workspace.tab = WorkspaceTab::history;
    workspace.focus = WorkspaceFocus::historyList;
    return state;
}

// Dereferences without a check, so every state used with it must hold a workspace.
const WorkspaceState& ws(const AppStoreHarness& h) { return *h.state().workspace; }

// Every replay request starts the single job "operation"; the fake answers conflicts on one path
// so that OperationFinished carries the replay's kind. Calls are recorded as the method name, the
// repository path "/r" and the arguments; history edits also pass the head branch "main" set in
// the status.
TEST(OperationFlowTest, EachReplayCallsGitAndReportsItsKind) {
    struct Case {
        const char* name;
        std::optional<Operation> inProgress;
        WorkspaceAction request;
        std::string call;
        ReplayKind kind;
    };
    const Case cases[] = {
        {"revert", std::nullopt, WorkspaceAction::Revert{"c1"}, "revert /r c1", ReplayKind::Revert{}},
        {"cherry-pick", std::nullopt, WorkspaceAction::CherryPick{"c1"}, "cherryPick /r c1", ReplayKind::CherryPick{}},
        {"squash", std::nullopt, WorkspaceAction::EditHistory{core::HistoryEdit::squashIntoParent("c1")},
         "editHistory /r squash c1 main -", ReplayKind::Edit{core::HistoryEdit::squashIntoParent("c1")}},
        {"move down", std::nullopt, WorkspaceAction::EditHistory{core::HistoryEdit::moveDown("c1")},
         "editHistory /r moveDown c1 main -", ReplayKind::Edit{core::HistoryEdit::moveDown("c1")}},
        {"rebase", std::nullopt, WorkspaceAction::Rebase{"develop"}, "rebase /r develop",
         ReplayKind::Rebase{"develop"}},
        {"continue a cherry-pick", Operation::cherryPick, WorkspaceAction::ContinueOperation{},
         "continueOperation /r", ReplayKind::Continued{Operation::cherryPick}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(onHistory(c.inProgress));
        h.fakes.repository->answers.operationResult = core::OperationResult::conflicts({"x"});
        EXPECT_EQ(sendWorkspace(h, c.request), (Ids{"operation"}));
        EXPECT_EQ(ws(h).replaysRunning, 1) << "git works on it: the banner offers neither continue nor abort";
        h.runJob("operation");
        h.drain();
        // Once the job has run and its result is reduced, the count is back to zero.
        EXPECT_EQ(ws(h).replaysRunning, 0);
        EXPECT_EQ(h.fakes.repository->calls(), (Paths{c.call}));
        // The finished action must carry both the kind and the very conflicts result the fake
        // returned.
        EXPECT_TRUE(h.lastOutcome().action == AppAction(WorkspaceAction::OperationFinished{
                                          c.kind, core::OperationResult::conflicts({"x"})}));
    }
}

// A status that names another program's git still working on the
// operation starts one wait for its end (job "operationRelease"); later
// statuses naming it start no other, one naming nobody ends the wait. Once
// it has ended, the status, branches and history are read again.
TEST(OperationFlowTest, AGitOfAnotherProgramOnTheOperationIsWaitedForOnce) {
    // awaiting is a wait already started before this status, held whether the status names a
    // holder, starts and cancels whether the status starts or cancels "operationRelease".
    struct Case {
        const char* name;
        bool awaiting;
        bool held;
        bool starts;
        bool cancels;
    };
    const Case cases[] = {
        {"named", false, true, true, false},
        {"named again", true, true, false, false},
        {"gone", true, false, false, true},
        {"nobody", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = onHistory(Operation::rebase);
        state.workspace->awaitsOperationRelease = c.awaiting;
        AppStoreHarness h(std::move(state));
        core::WorkingTreeStatus status = statusOf(Paths{"a.txt"});
        status.operation = Operation::rebase;
        // A holder is a process id paired with its command line.
        if (c.held) status.operationHolders = {{4242, "git rebase main"}};
        const Ids started = sendWorkspace(h, WorkspaceAction::StatusLoaded{status});
        EXPECT_EQ(std::ranges::count(started, "operationRelease"), c.starts ? 1 : 0);
        EXPECT_EQ(std::ranges::count(h.lastCancelledIDs(), "operationRelease"), c.cancels ? 1 : 0);
        // After each status the flag follows whether a holder is named.
        EXPECT_EQ(ws(h).awaitsOperationRelease, c.held);
    }

    // A release reported for another repository path, "/other", is ignored: it starts nothing and
    // the wait goes on. Only the job's own report for "/r" ends it and starts the "status" job.
    AppStoreHarness h(onHistory(Operation::rebase));
    core::WorkingTreeStatus status = statusOf(Paths{"a.txt"});
    status.operation = Operation::rebase;
    status.operationHolders = {{4242, "git rebase main"}};
    sendWorkspace(h, WorkspaceAction::StatusLoaded{status});
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::OperationReleased{"/other"}), Ids{});
    EXPECT_TRUE(ws(h).awaitsOperationRelease);
    ASSERT_TRUE(h.runJob("operationRelease"));
    h.drain();
    EXPECT_EQ(h.fakes.repository->calls("awaitOperationRelease"), Ids{"awaitOperationRelease /r"});
    EXPECT_TRUE(h.lastOutcome().action == AppAction(WorkspaceAction::OperationReleased{"/r"}));
    EXPECT_EQ(h.lastJobIds(), (Ids{"status"}));
    EXPECT_FALSE(ws(h).awaitsOperationRelease);
}

// With no operation in the status there is nothing to continue, so neither a job nor a git call
// follows.
TEST(OperationFlowTest, ContinueWithNothingInProgressStartsNothing) {
    AppStoreHarness h(onHistory());
    EXPECT_TRUE(sendWorkspace(h, WorkspaceAction::ContinueOperation{}).empty());
    EXPECT_TRUE(h.fakes.repository->calls().empty());
}

// A completed replay of any kind starts the "status" job, holds that kind's toast and empties both
// message fields, leaving the History tab shown with no overlay.
TEST(OperationFlowTest, ACompletedReplayClearsTheCommitBoxWithItsToast) {
    struct Case {
        const char* name;
        ReplayKind kind;
        core::OperationResult result;
        core::Text toast;
    };
    const auto done = core::OperationResult::completed();
    const Case cases[] = {
        {"rebase", ReplayKind::Rebase{"develop"}, done, core::Text::toastRebased("develop")},
        {"squash", ReplayKind::Edit{core::HistoryEdit::squashIntoParent("c1")}, done, core::Text::toastSquashed()},
        {"move up", ReplayKind::Edit{core::HistoryEdit::moveUp("c1")}, done, core::Text::toastReordered()},
        {"move down", ReplayKind::Edit{core::HistoryEdit::moveDown("c1")}, done, core::Text::toastReordered()},
        {"continued", ReplayKind::Continued{Operation::rebase}, done, core::Text::toastOperationCompleted()},
        // git reset the working tree to skip it: the toast says so.
        {"continued past a commit left empty", ReplayKind::Continued{Operation::rebase},
         core::OperationResult::completedSkippingEmpty(), core::Text::toastEmptyCommitSkipped()},
        {"revert", ReplayKind::Revert{}, done, core::Text::toastReverted()},
        {"cherry-pick", ReplayKind::CherryPick{}, done, core::Text::toastCherryPicked()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(onHistory());
        h.send(AppAction(WorkspaceAction::OperationFinished{c.kind, c.result}));
        EXPECT_EQ(h.lastJobIds(), (Ids{"status"}));
        ASSERT_TRUE(heldToast(ws(h)));
        EXPECT_EQ(heldToast(ws(h))->text, c.toast);
        EXPECT_TRUE(ws(h).summary.isEmpty());
        // Clearing keeps each field's rule: the summary stays single-line, the description keeps
        // its newlines.
        EXPECT_FALSE(ws(h).summary.allowsNewlines());
        EXPECT_TRUE(ws(h).description.isEmpty());
        EXPECT_TRUE(ws(h).description.allowsNewlines());
        // isRefreshing is set together with the "status" job started above.
        EXPECT_TRUE(ws(h).isRefreshing);
        EXPECT_EQ(ws(h).tab, WorkspaceTab::history);
        EXPECT_FALSE(h.state().overlay);
    }
}

// A commit moved up or down comes back under a new id: the selection
// follows it, so that a second move moves the same commit. Any other edit,
// or another commit selected meanwhile, keeps the rules of a fresh page.
TEST(OperationFlowTest, AMovedCommitStaysSelected) {
    // Commits differ in sha, summary and time; every other field is the same for all of them.
    const auto commit = [](std::string sha, std::string summary, std::int64_t time) {
        return core::Commit{std::move(sha), {}, "Ann", "ann@example.com", time, std::move(summary)};
    };
    const std::vector<core::Commit> before{commit("c0", "zero", 30), commit("c1", "one", 20), commit("c2", "two", 10)};
    // After the move c0 and c1 come back as n0 and n1 in swapped order, while c2 keeps its id.
    const std::vector<core::Commit> swapped{commit("n1", "one", 20), commit("n0", "zero", 30), commit("c2", "two", 10)};
    struct Case {
        const char* name;
        std::int64_t selected;
        core::HistoryEdit edit;
        std::vector<core::Commit> after;
        std::string selectedAfter;
    };
    // selected is an index into before, selectedAfter the sha expected once the new page loads: a
    // moved c0 at index 0 is followed to n0 at index 1, and a moved c1 at index 1 to n1 at index
    // 0.
    const Case cases[] = {
        {"the top commit moved down", 0, core::HistoryEdit::moveDown("c0"), swapped, "n0"},
        {"a commit moved up", 1, core::HistoryEdit::moveUp("c1"), swapped, "n1"},
        {"another commit selected meanwhile", 2, core::HistoryEdit::moveDown("c0"), swapped, "c2"},
        {"a squash", 0, core::HistoryEdit::squashIntoParent("c0"), {commit("m", "one", 20), before[2]}, "m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = onHistory();
        state.workspace->history.commits = before;
        state.workspace->history.list.selected = c.selected;
        AppStoreHarness h(std::move(state));
        const core::OperationResult done = core::OperationResult::completed();
        // The finished edit is reduced before the new page arrives, so HistoryLoaded can match the
        // selection to the moved commit.
        h.send(AppAction(WorkspaceAction::OperationFinished{ReplayKind::Edit{c.edit}, done}));
        h.send(AppAction(WorkspaceAction::HistoryLoaded{c.after, 0}));
        const core::Commit* selected = ws(h).history.selectedCommit();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->sha, c.selectedAfter);
        // The moved flag is cleared once the page has placed the selection.
        EXPECT_FALSE(ws(h).history.moved);
    }
}

// git completed the replay or the merge but reported a problem on the way
// (a folder it could not remove): it is told as done, and git's words
// follow in a message.
TEST(OperationFlowTest, AReplayOrMergeGitReportsProblemsInIsDoneAndItsWordsFollow) {
    // git's own warning text; the test checks it reaches both the finished action and the message
    // overlay unchanged.
    const std::string said = "warning: unable to rmdir 'mod': Directory not empty";
    struct Case {
        const char* name;
        const char* operation;
        WorkspaceAction request;
        const char* job;
        AppAction done;
        core::Text toast;
    };
    const Case cases[] = {
        {"cherry-pick", "cherryPick", WorkspaceAction::CherryPick{"c1"}, "operation",
         WorkspaceAction::OperationFinished{ReplayKind::CherryPick{}, core::OperationResult::completed(), said},
         core::Text::toastCherryPicked()},
        {"merge", "merge", WorkspaceAction::Merge{"topic"}, "merge",
         WorkspaceAction::MergeFinished{"topic", core::MergeResult::merged(), said}, core::Text::toastMerged("topic")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(onHistory());
        // The fake fails the call with WriteWarnings, yet the store reports the write as done,
        // carrying the warning text in the finished action.
        h.fakes.repository->fail(c.operation, core::WriteWarnings("git ...", said));
        EXPECT_EQ(sendWorkspace(h, c.request), (Ids{c.job}));
        ASSERT_TRUE(h.runJob(c.job));
        h.drain();
        EXPECT_EQ(h.lastOutcome().action, c.done);
        ASSERT_TRUE(heldToast(ws(h)));
        EXPECT_EQ(heldToast(ws(h))->text, c.toast);
        // The message has the warnings title, an empty body and git's words as its third part.
        EXPECT_TRUE(h.state().overlay ==
                    Overlay::message(core::Text::writeWarningsTitle(), core::Text::raw(""), said));
    }
}

// Any replay stopped by conflicts re-reads the status and names the operation git is now in: a
// history edit is shown as a rebase, a continued one as the operation it continued.
TEST(OperationFlowTest, AReplayStoppedByConflictsNamesTheOperationAndShowsTheChanges) {
    struct Case {
        const char* name;
        ReplayKind kind;
        Operation shown;
    };
    const Case cases[] = {
        {"rebase", ReplayKind::Rebase{"develop"}, Operation::rebase},
        {"a history edit runs as a rebase", ReplayKind::Edit{core::HistoryEdit::moveUp("c1")}, Operation::rebase},
        {"continued merge", ReplayKind::Continued{Operation::merge}, Operation::merge},
        {"continued revert", ReplayKind::Continued{Operation::revert}, Operation::revert},
        {"revert", ReplayKind::Revert{}, Operation::revert},
        {"cherry-pick", ReplayKind::CherryPick{}, Operation::cherryPick},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(onHistory());
        h.send(AppAction(WorkspaceAction::OperationFinished{c.kind, core::OperationResult::conflicts({"a", "b"})}));
        EXPECT_EQ(h.lastJobIds(), (Ids{"status"}));
        // The body counts the conflicted paths: two here, "a" and "b".
        EXPECT_TRUE(h.state().overlay == Overlay::message(core::Text::operationConflictsTitle(c.shown),
                                                          core::Text::operationConflictsBody(c.shown, 2)));
        // The view moves to the Changes tab with the file list focused.
        EXPECT_EQ(ws(h).tab, WorkspaceTab::changes);
        EXPECT_EQ(ws(h).focus, WorkspaceFocus::files);
        EXPECT_EQ(ws(h).summary.text(), "typed summary") << "the message stays for the commit that concludes it";
        // No toast is held, since the replay has not ended.
        EXPECT_FALSE(h.state().toast);
    }
}

// A failed revert shows git's error text raw under the error title, and the status is still read
// again.
TEST(OperationFlowTest, AFailedReplayShowsTheMessageAndRereadsTheStatus) {
    AppStoreHarness h(onHistory());
    h.fakes.repository->fail("revert", core::GitError::commandFailed("git revert", 1, "error: could not revert"));
    sendWorkspace(h, WorkspaceAction::Revert{"c1"});
    h.runJob("operation");
    h.drain();
    EXPECT_TRUE(h.state().overlay ==
                Overlay::message(core::Text::errorTitle(), core::Text::raw("error: could not revert")));
    EXPECT_EQ(h.lastJobIds(), (Ids{"status"}));
}

// Abort runs under the "merge" job id; the fake's abortKept selects which toast follows.
TEST(OperationFlowTest, AbortClearsTheCommitBoxOrShowsWhyItFailed) {
    // git's abort may not rebuild what was staged meanwhile: the toast says
    // where the snapshot taken first keeps it, when there was anything to
    // keep.
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "changes kept" : "nothing to keep");
        AppStoreHarness h(onHistory(Operation::merge));
        h.fakes.repository->answers.abortKept = kept;
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::AbortOperation{}), (Ids{"merge"}));
        h.runJob("merge");
        h.drain();
        EXPECT_EQ(h.fakes.repository->calls(), (Paths{"abortOperation /r"}));
        EXPECT_EQ(h.lastJobIds(), (Ids{"status"}));
        ASSERT_TRUE(heldToast(ws(h)));
        EXPECT_EQ(heldToast(ws(h))->text,
                  kept ? core::Text::toastOperationAbortedKept() : core::Text::toastOperationAborted());
        EXPECT_TRUE(ws(h).summary.isEmpty());
        EXPECT_TRUE(ws(h).description.isEmpty());
        // autoSummary is reset along with both fields, so no suggested summary is left over.
        EXPECT_FALSE(ws(h).autoSummary);
        EXPECT_TRUE(ws(h).isRefreshing);
    }
    {
        // When abort fails, the error overlay shows git's text and the typed summary is left as it
        // was.
        AppStoreHarness h(onHistory(Operation::merge));
        h.fakes.repository->fail("abortOperation", core::GitError::commandFailed("git", 128, "fatal: no merge"));
        sendWorkspace(h, WorkspaceAction::AbortOperation{});
        h.runJob("merge");
        h.drain();
        EXPECT_TRUE(h.state().overlay == Overlay::message(core::Text::errorTitle(), core::Text::raw("fatal: no merge")));
        EXPECT_EQ(ws(h).summary.text(), "typed summary");
    }
}

// Records, per call, whether the token git was handed had been stopped.
class TokenWatchingRepository final : public tarv::testing::FakeRepository {
public:
    // Returns a copy taken under the lock, so the test reads a stable list.
    std::vector<bool> stopped() const {
        std::lock_guard lock(mutex_);
        return stopped_;
    }

    // Each override records its token's state first, then hands every argument on to the plain
    // fake, so the recorded calls and answers stay the same.
    core::MergeResult merge(const std::string& r, const std::string& b, std::stop_token s) override {
        see(s);
        return FakeRepository::merge(r, b, s);
    }
    bool abortOperation(const std::string& r, std::stop_token s) override {
        see(s);
        return FakeRepository::abortOperation(r, s);
    }
    core::OperationResult revert(const std::string& r, const std::string& c, std::stop_token s) override {
        see(s);
        return FakeRepository::revert(r, c, s);
    }
    core::OperationResult rebase(const std::string& r, const std::string& o, std::stop_token s) override {
        see(s);
        return FakeRepository::rebase(r, o, s);
    }
    void reset(const std::string& r, const std::string& t, core::ResetMode m, const core::ShownHead& h,
               std::stop_token s) override {
        see(s);
        FakeRepository::reset(r, t, m, h, s);
    }
    void resolve(const std::string& r, const std::string& p, core::ConflictResolution c, std::stop_token s) override {
        see(s);
        FakeRepository::resolve(r, p, c, s);
    }
    void markResolved(const std::string& r, const std::vector<std::string>& p, std::stop_token s) override {
        see(s);
        FakeRepository::markResolved(r, p, s);
    }
    core::BranchSwitch switchBranch(const std::string& r, const std::string& b, std::stop_token s) override {
        see(s);
        return FakeRepository::switchBranch(r, b, s);
    }
    std::string deleteBranch(const std::string& r, const std::string& n, bool f, std::stop_token s) override {
        see(s);
        return FakeRepository::deleteBranch(r, n, f, s);
    }

private:
    // Appends under the lock; stop_requested reads the token at the moment of the call.
    void see(const std::stop_token& stop) {
        std::lock_guard lock(mutex_);
        stopped_.push_back(stop.stop_requested());
    }
    // Mutable so that the const stopped() can lock it.
    mutable std::mutex mutex_;
    std::vector<bool> stopped_;
};

// Obvious fault mended: a second request under the same id replaces the
// first job in the store, which used to stop git in the middle of a
// checkout, merge or reset. Git now runs to its end and reports, and the
// second request runs after it.
TEST(OperationFlowTest, ALaterJobOfTheSameIdNeverStopsARunningWrite) {
    // Each case sends two requests that share a job id; both jobs must be queued with the first
    // not stopped, and running them in order must call git twice with tokens that were never
    // stopped.
    struct Case {
        const char* name;
        WorkspaceAction first;
        WorkspaceAction second;
        std::string id;
        Paths calls;
        WorkspaceAction firstOutcome;
    };
    const Case cases[] = {
        {"switch, then switch", WorkspaceAction::SwitchBranch{"a"}, WorkspaceAction::SwitchBranch{"b"}, "branch",
         {"switchBranch /r a", "switchBranch /r b"},
         WorkspaceAction::BranchOperationDone{core::Text::toastBranchSwitched("a"), "", "a", "/r"}},
        {"reset, then delete", WorkspaceAction::Reset{"c1", core::ResetMode::soft},
         WorkspaceAction::DeleteBranch{"old", false}, "branch", {"reset /r c1 soft main -", "deleteBranch /r old false"},
         WorkspaceAction::BranchOperationDone{core::Text::toastReset(core::ResetMode::soft, "c1")}},
        {"merge, then abort", WorkspaceAction::Merge{"topic"}, WorkspaceAction::AbortOperation{}, "merge",
         {"merge /r topic", "abortOperation /r"},
         WorkspaceAction::MergeFinished{"topic", core::MergeResult::merged()}},
        {"revert, then rebase", WorkspaceAction::Revert{"c1"}, WorkspaceAction::Rebase{"main"}, "operation",
         {"revert /r c1", "rebase /r main"},
         WorkspaceAction::OperationFinished{ReplayKind::Revert{}, core::OperationResult::completed()}},
        {"resolve, then mark resolved", WorkspaceAction::ResolveConflict{"f", core::ConflictResolution::mine},
         WorkspaceAction::MarkResolved{"g"}, "conflict", {"resolve /r f mine", "markResolved /r g"},
         WorkspaceAction::ConflictHandled{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tarv::testing::FakePorts fakes;
        // Kept as the concrete type so stopped() can still be read after the fakes are handed to
        // the harness.
        auto repository = std::make_shared<TokenWatchingRepository>();
        fakes.repository = repository;
        // The status shows a merge in progress so that the abort in one case has something to
        // abort.
        AppStoreHarness h(std::move(fakes), std::nullopt, onHistory(Operation::merge));
        EXPECT_EQ(sendWorkspace(h, c.first), (Ids{c.id}));
        EXPECT_EQ(sendWorkspace(h, c.second), (Ids{c.id}));
        const auto jobs = h.jobsWithID(c.id);
        ASSERT_EQ(jobs.size(), 2u);
        // Checked before either job runs: queuing the second must not request a stop on the first.
        ASSERT_FALSE(h.executor().isStopRequested(jobs[0])) << "the store stopped a write it replaced";

        // Run in the order sent; each call is recorded when its job runs.
        h.executor().runJob(jobs[0]);
        h.executor().runJob(jobs[1]);
        h.drain();
        EXPECT_EQ(h.fakes.repository->calls(), c.calls);
        EXPECT_EQ(repository->stopped(), (std::vector<bool>{false, false})) << "git was handed a stopped token";
        const auto actions = h.reducedActions();
        // The first write's own outcome must be among all reduced actions, not only the last one.
        EXPECT_NE(std::find(actions.begin(), actions.end(), AppAction(c.firstOutcome)), actions.end())
            << "the first write still reports";
    }
}

}  // namespace
}  // namespace tarv::features
