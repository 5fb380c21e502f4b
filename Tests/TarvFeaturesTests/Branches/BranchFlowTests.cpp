// The branch flow through the store: each request's git call and outcome,
// the reloads after a change of branch heads, the forced confirmation for a
// branch that is not fully merged, the stash suggestion when local changes
// are in the way, merges with their results and the prepared merge message,
// and the writes of one id that are never stopped half-way by the next one.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <system_error>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvCore/Errors/BranchNotDeleted.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/Branches/BranchRows.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;

// A full 40-hex object id: git is handed all of it, while the reset toast keeps only its first 7
// characters, "0123456".
const std::string sha40 = "0123456789abcdef0123456789abcdef01234567";

// A failed git command with exit status 1 carrying git's own words, which the tests expect to
// reach the user unchanged.
core::GitError gitSays(const std::string& message) { return core::GitError::commandFailed("git", 1, message); }

// A workspace on "main" with a file selected and nothing running.
AppState onMain() {
    // a.txt is selected so that each test can see whether a write starts the file selection
    // afresh.
    AppState state = withWorkspace();
    state.workspace->status = statusOf(Paths{"a.txt"});
    state.workspace->status.branch.head = "main";
    state.workspace->changes.selectedPath = "a.txt";
    return state;
}

// Dereferences the workspace unchecked; every test here starts from onMain or another state that
// has one.
const WorkspaceState& ws(const AppStoreHarness& h) { return *h.state().workspace; }

// The toolbar's branch comes from the write itself where it tells (a switch,
// a new branch), before the status read after it returns; history and
// branches are read once that status is in.
TEST(BranchFlowTest, EachRequestRunsItsGitCallAndRefreshesAfterSuccess) {
    struct Case {
        const char* name;
        WorkspaceAction request;
        std::string call;
        core::Text toast;
        std::string headAtOnce;
    };
    // The call column is the fake's log line: "-" stands for no start commit, and a reset also
    // logs its mode, the head "main" and "-". Rename keeps "main" as the head, since renaming
    // "old" does not move HEAD.
    const Case cases[] = {
        {"switch", WorkspaceAction::SwitchBranch{"topic"}, "switchBranch /r topic",
         core::Text::toastBranchSwitched("topic"), "topic"},
        {"create at HEAD", WorkspaceAction::CreateBranch{"new", std::nullopt}, "createBranch /r new -",
         core::Text::toastBranchCreated("new"), "new"},
        {"create at a commit", WorkspaceAction::CreateBranch{"new", "c1"}, "createBranch /r new c1",
         core::Text::toastBranchCreated("new"), "new"},
        {"rename names the new name", WorkspaceAction::RenameBranch{"old", "fresh"}, "renameBranch /r old fresh",
         core::Text::toastBranchRenamed("fresh"), "main"},
        {"delete", WorkspaceAction::DeleteBranch{"topic", false}, "deleteBranch /r topic false",
         core::Text::toastBranchDeleted("topic"), "main"},
        {"forced delete", WorkspaceAction::DeleteBranch{"topic", true}, "deleteBranch /r topic true",
         core::Text::toastBranchDeleted("topic"), "main"},
        {"soft reset: 7 characters of the id", WorkspaceAction::Reset{sha40, core::ResetMode::soft},
         "reset /r " + sha40 + " soft main -", core::Text::toastReset(core::ResetMode::soft, "0123456"), "main"},
        {"mixed reset to a short id", WorkspaceAction::Reset{"abc", core::ResetMode::mixed}, "reset /r abc mixed main -",
         core::Text::toastReset(core::ResetMode::mixed, "abc"), "main"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(onMain());
        EXPECT_EQ(sendWorkspace(h, c.request), (Ids{"branch"}));
        // A fresh onMain with only the clock and the write bookkeeping copied over: equality shows
        // the request did nothing else before its job runs.
        AppState unchanged = onMain();
        unchanged.now = h.state().now;
        // The write is numbered, to be named on screen should it run long.
        unchanged.workspace->runningWrites = ws(h).runningWrites;
        unchanged.workspace->writesNumbered = ws(h).writesNumbered;
        EXPECT_TRUE(h.state() == unchanged) << "the request only starts its job";
        ASSERT_TRUE(h.runJob("branch"));
        h.drain();
        EXPECT_EQ(h.fakes.repository->calls(), (Paths{c.call}));
        // After the write, the one read started is the status. History and branches wait for it,
        // and the toast is held on the workspace rather than shown.
        EXPECT_EQ(h.lastJobIds(), (Ids{"status"}));
        EXPECT_FALSE(h.state().toast) << "the toast waits for the list it describes";
        ASSERT_TRUE(heldToast(ws(h)));
        EXPECT_EQ(heldToast(ws(h))->text, c.toast);
        EXPECT_FALSE(heldToast(ws(h))->isError);
        EXPECT_TRUE(ws(h).isRefreshing);
        EXPECT_EQ(ws(h).currentBranch(), c.headAtOnce);
        EXPECT_FALSE(ws(h).changes.selectedPath) << "the file selection starts afresh";
        EXPECT_FALSE(h.state().overlay);

        core::WorkingTreeStatus after = statusOf(Paths{});
        after.branch.head = c.headAtOnce;
        // The status's arrival starts the history and branches reads, releases the held toast and
        // clears headReadsDue, all in one reduction.
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{after}), (Ids{"history", "branches", "toast"}));
        EXPECT_FALSE(ws(h).headReadsDue);
        ASSERT_TRUE(h.state().toast);
        EXPECT_EQ(h.state().toast->text, c.toast);
        EXPECT_FALSE(heldToast(ws(h)));
    }
}

// git switched but reported a problem on the way (a file it could not
// remove): the switch is told as done, and git's words follow in a message
// instead of being dropped.
TEST(BranchFlowTest, ASwitchGitReportsProblemsInIsDoneAndItsWordsFollow) {
    const std::string said = "error: unable to unlink old 'sub/b.txt': Permission denied";
    AppStoreHarness h(onMain());
    // WriteWarnings carries the command, git's words and the branch git ended on. Thrown by the
    // fake, it still counts as a completed switch.
    core::WriteWarnings warnings("git switch topic", said);
    warnings.branch = "topic";
    h.fakes.repository->fail("switchBranch", warnings);
    sendWorkspace(h, WorkspaceAction::SwitchBranch{"topic"});
    ASSERT_TRUE(h.runJob("branch"));
    h.drain();
    EXPECT_EQ(h.lastOutcome().action,
              AppAction(WorkspaceAction::BranchOperationDone{core::Text::toastBranchSwitched("topic"), said, "topic", "/r"}));
    EXPECT_EQ(h.lastJobIds(), (Ids{"status"}));
    EXPECT_EQ(ws(h).currentBranch(), "topic");
    ASSERT_TRUE(heldToast(ws(h)));
    EXPECT_EQ(heldToast(ws(h))->text, core::Text::toastBranchSwitched("topic"));
    // The message overlay has the warnings title, an empty body and git's words as its detail.
    EXPECT_TRUE(h.state().overlay ==
                Overlay::message(core::Text::writeWarningsTitle(), core::Text::raw(""), said));
}

// The toolbar names the branch git says HEAD is on after the write, never
// the name picked; until the status of that branch is in, the old branch's
// upstream and counts are not offered for it (the sync command waits).
TEST(BranchFlowTest, TheToolbarNamesTheBranchGitIsOnAfterASwitch) {
    struct Case {
        const char* name;
        WorkspaceAction request;
        std::string gitIsOn;
        core::Text toast;
        bool awaitsStatus;
    };
    const Case cases[] = {
        {"a remote-tracking branch: git made the local one", WorkspaceAction::SwitchBranch{"origin/feat"}, "feat",
         core::Text::toastBranchSwitched("feat"), true},
        {"a new branch", WorkspaceAction::CreateBranch{"new", std::nullopt}, "new",
         core::Text::toastBranchCreated("new"), true},
        {"the branch it was on", WorkspaceAction::SwitchBranch{"main"}, "main", core::Text::toastBranchSwitched("main"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = onMain();
        state.workspace->remoteURL = "https://example.com/o/r.git";
        state.workspace->status.branch.upstream = "origin/main";
        state.workspace->status.branch.ahead = 3;
        AppStoreHarness h(std::move(state));
        // switchedTo is the branch the fake reports HEAD on after the write, which may differ from
        // the name picked.
        h.fakes.repository->answers.switchedTo = c.gitIsOn;
        sendWorkspace(h, c.request);
        ASSERT_TRUE(h.runJob("branch"));
        h.drain();
        EXPECT_EQ(ws(h).currentBranch(), c.gitIsOn);
        ASSERT_TRUE(heldToast(ws(h)));
        EXPECT_EQ(heldToast(ws(h))->text, c.toast);
        EXPECT_EQ(ws(h).branchAwaitsStatus, c.awaitsStatus);
        h.send(AppAction(AppAction::Command{core::AppCommand::sync}));
        // While the status of the new branch is awaited, sync starts nothing; otherwise it would
        // push "main"'s 3 commits ahead under the new branch's name.
        EXPECT_EQ(h.lastJobIds(), c.awaitsStatus ? Ids{} : Ids{"sync"}) << "a push of the old branch's 3 commits";

        core::WorkingTreeStatus after = statusOf(Paths{});
        after.branch.head = c.gitIsOn;
        sendWorkspace(h, WorkspaceAction::StatusLoaded{after});
        EXPECT_FALSE(ws(h).branchAwaitsStatus);
    }
}

// The commit time orders the picker rows: as the cases show, larger timestamps come first.
core::Branch localBranch(std::string name, std::int64_t committed) {
    core::Branch branch{std::move(name)};
    branch.lastCommitTimestamp = committed;
    return branch;
}

// The rows the picker offers with an empty filter, in order.
std::vector<std::string> pickerRows(const AppStoreHarness& h) {
    std::vector<std::string> names;
    for (const auto& branch : BranchRows::selectable(ws(h).branches, "")) names.push_back(branch.name);
    return names;
}

// Opening a branch picker, in any mode, reads the branches again: one
// deleted outside is no longer offered. The row selected stays on its
// branch while the list changes under it.
TEST(BranchFlowTest, OpeningABranchPickerReadsTheBranchesAsTheyAreNow) {
    using core::AppCommand;
    for (const AppCommand command :
         {AppCommand::openBranchPicker, AppCommand::deleteBranch, AppCommand::mergeBranch, AppCommand::rebaseBranch}) {
        SCOPED_TRACE(static_cast<int>(command));
        AppState state = onMain();
        state.workspace->branches = {localBranch("main", 3), localBranch("topic", 2), localBranch("z", 1)};
        AppStoreHarness h(std::move(state));
        h.fakes.repository->answers.branches = {localBranch("main", 3), localBranch("z", 1)};
        h.send(AppAction(AppAction::Command{command}));
        EXPECT_EQ(h.lastJobIds(), Ids{"branches"});
        // Row 2 of the old list is "z"; after the read drops "topic", "z" is row 1 and the
        // selection follows it.
        h.send(AppAction(OverlayAction::Select{2}));
        ASSERT_TRUE(h.runJob("branches"));
        h.drain();
        EXPECT_EQ(pickerRows(h), (std::vector<std::string>{"main", "z"}));
        const auto* picker = std::get_if<BranchPickerState>(&h.state().overlay->value);
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->list.selected, 1) << "still on z";
    }
}

// Branches made and deleted outside while the picker is open: the branch
// chosen stays chosen by its name; when it is gone, none is.
TEST(BranchFlowTest, AnOpenPickerKeepsTheChosenBranchThroughEachRead) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        std::vector<core::Branch> after;
        std::optional<std::string> expected;
    };
    // The picker starts with row 2, "b", chosen from main, a, b, c. "x" (6) sorts above it and
    // moves it to row 3, losing "a" moves it to row 1, and losing "b" clears the choice.
    const Case cases[] = {
        {"added above", {localBranch("main", 9), localBranch("x", 6), localBranch("a", 5), localBranch("b", 4),
                         localBranch("c", 3)}, "b"},
        {"removed above", {localBranch("main", 9), localBranch("b", 4), localBranch("c", 3)}, "b"},
        {"it is gone: none", {localBranch("main", 9), localBranch("a", 5), localBranch("c", 3)}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = onMain();
        state.workspace->branches = {localBranch("main", 9), localBranch("a", 5), localBranch("b", 4),
                                     localBranch("c", 3)};
        BranchPickerState picker;
        picker.list.selected = 2;
        state.overlay = Overlay(picker);
        AppStoreHarness h(std::move(state));
        ASSERT_EQ(pickerRows(h), (Names{"main", "a", "b", "c"}));
        sendWorkspace(h, WorkspaceAction::BranchesLoaded{c.after});
        const auto* open = std::get_if<BranchPickerState>(&h.state().overlay->value);
        ASSERT_TRUE(open);
        std::optional<std::string> chosen;
        if (open->list.selected) chosen = pickerRows(h).at(static_cast<std::size_t>(*open->list.selected));
        EXPECT_EQ(chosen, c.expected);
    }
}

// Branches, tags, remote-tracking refs or the configuration changed
// outside: the branches (with their tags) and the remote are read again,
// once for the batch; not before the opening read them, and the branches
// not again where a write already made them due after its status.
TEST(BranchFlowTest, AChangeOfRefsOutsideReadsTheListsThatFollowThem) {
    struct Case {
        const char* name;
        bool refsChanged;
        bool opened;
        bool headReadsDue;
        Ids jobs;
    };
    // Branches and remote are read only after the opening read (openingRestRead). Branches are
    // also skipped where headReadsDue already has a write's status reading them.
    const Case cases[] = {
        {"refs changed", true, true, false, {"status", "branches", "remote"}},
        {"only files changed", false, true, false, {"status"}},
        {"before the opening read them", true, false, false, {"status"}},
        {"branches due after a write's status", true, true, true, {"status", "remote"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = onMain();
        state.workspace->openingRestRead = c.opened;
        state.workspace->headReadsDue = c.headReadsDue;
        AppStoreHarness h(std::move(state));
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::FilesChanged{std::nullopt, c.refsChanged}), c.jobs);
    }
    AppState state = onMain();
    state.workspace->openingRestRead = true;
    AppStoreHarness h(std::move(state));
    h.fakes.repository->answers.remoteURL = "https://example.com/o/r.git";
    sendWorkspace(h, WorkspaceAction::FilesChanged{std::nullopt, true});
    ASSERT_TRUE(h.runJob("remote"));
    h.drain();
    EXPECT_EQ(ws(h).remoteURL, "https://example.com/o/r.git") << "a remote added outside";

    // The same remote read again (most changes of refs leave it as it was):
    // nothing is told, so nothing is recorded or read after it.
    sendWorkspace(h, WorkspaceAction::FilesChanged{std::nullopt, true});
    // A second identical remote read sends no action, so the count of reduced actions stays the
    // same.
    const std::size_t reduced = h.reducedActions().size();
    ASSERT_TRUE(h.runJob("remote"));
    h.drain();
    EXPECT_EQ(h.reducedActions().size(), reduced) << "an unchanged remote";
}

// A switch that left commits of a detached HEAD behind says where they are
// kept; a deletion names its backup only where it is not the one its
// confirmation named.
TEST(BranchFlowTest, AWriteThatLeftCommitsBehindSaysWhereTheyAreKept) {
    struct Case {
        const char* name;
        WorkspaceAction request;
        std::function<void(tarv::testing::FakeRepository::Answers&)> answer;
        core::Text toast;
    };
    // The third field of DeleteBranch is the backup place the confirmation showed. The toast names
    // the place used only where it differs: in the last case the fake answers nothing, the usual
    // place is used, and so it is named.
    const Case cases[] = {
        {"switch from a detached HEAD", WorkspaceAction::SwitchBranch{"main"},
         [](auto& answers) { answers.leftBehindBackup = "refs/tarv/backups/detached"; },
         core::Text::toastSwitchedKeepingDetached()},
        {"a deletion whose backup could not take the name the confirmation said",
         WorkspaceAction::DeleteBranch{"a", true},
         [](auto& answers) { answers.deletedBranchBackup = "refs/tarv/backups/deleted/a%"; },
         core::Text::toastBranchDeleted("a", "refs/tarv/backups/deleted/a%")},
        {"a deletion whose backup is the other name the confirmation said",
         WorkspaceAction::DeleteBranch{"a", true, "refs/tarv/backups/deleted/a%"},
         [](auto& answers) { answers.deletedBranchBackup = "refs/tarv/backups/deleted/a%"; },
         core::Text::toastBranchDeleted("a")},
        {"a deletion whose backup took the usual name after the confirmation said another",
         WorkspaceAction::DeleteBranch{"a", true, "refs/tarv/backups/deleted/a%"}, [](auto&) {},
         core::Text::toastBranchDeleted("a", "refs/tarv/backups/deleted/a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(onMain());
        c.answer(h.fakes.repository->answers);
        sendWorkspace(h, c.request);
        ASSERT_TRUE(h.runJob("branch"));
        h.drain();
        EXPECT_EQ(h.lastJobIds(), (Ids{"status"}));
        // headReadsDue marks branches and history to be read once the status is in.
        EXPECT_TRUE(ws(h).headReadsDue);
        ASSERT_TRUE(heldToast(ws(h)));
        EXPECT_EQ(heldToast(ws(h))->text, c.toast);
        EXPECT_FALSE(heldToast(ws(h))->isError);
    }
}

// Only the refusal of an unforced deletion of a branch that is not fully
// merged asks to force it, with the confirmation alone (no toast beside
// it); a branch that moved meanwhile, and any other failure (whatever its
// words), is told.
TEST(BranchFlowTest, AFailedDeleteOfAnUnmergedBranchAsksToForceOnlyWhenNotForced) {
    struct Case {
        const char* name;
        bool force;
        std::exception_ptr error;
        std::optional<Overlay> overlay;
        std::optional<core::Text> toast = std::nullopt;
        Ids jobs = {};
    };
    // What every failure other than the request to force shows: the error title with ErrorText's
    // description of the exception.
    const auto told = [](const std::exception_ptr& error) {
        return Overlay::message(core::Text::errorTitle(), core::Text::raw(ErrorText::describe(error)));
    };
    const auto unmerged = std::make_exception_ptr(core::BranchNotDeleted("topic", "HEAD"));
    const auto held = std::make_exception_ptr(core::BranchNotDeleted("topic", "origin/topic", "main"));
    // A BranchNotDeleted with no second argument is the moved-meanwhile refusal, which is told,
    // not asked.
    const auto moved = std::make_exception_ptr(core::BranchNotDeleted("topic", std::nullopt));
    // git's own words for an unmerged branch, but as a plain GitError: only the BranchNotDeleted
    // type leads to the question.
    const auto gitWords = std::make_exception_ptr(gitSays("error: the branch 'topic' is not fully merged."));
    const auto missing = std::make_exception_ptr(gitSays("fatal: branch 'topic' not found"));
    const Case cases[] = {
        {"unforced, not fully merged", false, unmerged,
         Overlay(DeleteBranchState{"topic", true, std::nullopt, "HEAD"}), std::nullopt, Ids{"deletionBackup"}},
        // The question then says where the commits are.
        {"unforced, not merged but in another branch", false, held,
         Overlay(DeleteBranchState{"topic", true, std::nullopt, "origin/topic", "main"}), std::nullopt,
         Ids{"deletionBackup"}},
        {"forced, not fully merged", true, unmerged, told(unmerged), std::nullopt, Ids{"status"}},
        {"unforced, moved meanwhile", false, moved, told(moved), std::nullopt, Ids{"status"}},
        {"unforced, git's words in another failure", false, gitWords, told(gitWords), std::nullopt, Ids{"status"}},
        {"unforced, another refusal", false, missing, told(missing), std::nullopt, Ids{"status"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(onMain());
        // failWith takes the exception_ptr as it is, so each case can throw its own type.
        h.fakes.repository->failWith("deleteBranch", c.error);
        sendWorkspace(h, WorkspaceAction::DeleteBranch{"topic", c.force});
        h.runJob("branch");
        h.drain();
        EXPECT_TRUE(h.state().overlay == c.overlay);
        EXPECT_EQ(h.state().toast ? std::optional(h.state().toast->text) : std::nullopt, c.toast);
        EXPECT_EQ(h.lastJobIds(), c.jobs) << "a failure reads the status; asking to force reads nothing";
        // The deletion never happened, so the file selection is kept in every case.
        EXPECT_EQ(ws(h).changes.selectedPath, "a.txt");
    }
}

TEST(BranchFlowTest, ConfirmingTheForcedDeletionDeletesWithForce) {
    AppStoreHarness h(onMain());
    h.fakes.repository->fail("deleteBranch", core::BranchNotDeleted("topic", "HEAD"));
    sendWorkspace(h, WorkspaceAction::DeleteBranch{"topic", false});
    h.runJob("branch");
    h.drain();
    ASSERT_TRUE(h.state().overlay == Overlay(DeleteBranchState{"topic", true, std::nullopt, "HEAD"}));

    // Clears the earlier failure so that the second, forced call goes through; both calls stay in
    // the log.
    h.fakes.repository->succeed("deleteBranch");
    sendWorkspace(h, WorkspaceAction::DeleteBranch{"topic", true});
    h.runJob("branch");
    h.drain();
    EXPECT_EQ(h.fakes.repository->calls("deleteBranch"),
              (Paths{"deleteBranch /r topic false", "deleteBranch /r topic true"}));
    ASSERT_TRUE(heldToast(ws(h)));
    EXPECT_EQ(heldToast(ws(h))->text, core::Text::toastBranchDeleted("topic"));
}

// The confirmation names the backup the deletion will use, read as it
// opens: another name only where the usual one clashes with a backup already
// there. A read that comes late changes only the confirmation it was made for.
TEST(BranchFlowTest, TheDeleteConfirmationNamesTheBackupPlaceRead) {
    const std::string usual = "refs/tarv/backups/deleted/a/b";
    // A branch name with a slash: the usual place keeps "a/b" as it is, and the other place
    // escapes it as "%2F".
    const std::string escaped = "refs/tarv/backups/deleted/a%2Fb";
    const struct {
        const char* name;
        std::optional<Overlay> open;
        WorkspaceAction::DeletionBackupRead read;
        std::optional<Overlay> after;
    } cases[] = {
        {"a clash names the other place", DeleteBranchState{"a/b", false}, {"a/b", escaped},
         DeleteBranchState{"a/b", false, escaped}},
        {"the forced confirmation too", DeleteBranchState{"a/b", true}, {"a/b", escaped},
         DeleteBranchState{"a/b", true, escaped}},
        {"the usual place stays unnamed", DeleteBranchState{"a/b", false, escaped}, {"a/b", usual},
         DeleteBranchState{"a/b", false}},
        {"a read for another branch", DeleteBranchState{"x", false}, {"a/b", escaped}, DeleteBranchState{"x", false}},
        {"a read after the confirmation closed", std::nullopt, {"a/b", escaped}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = onMain();
        state.overlay = c.open;
        AppStoreHarness h(std::move(state));
        // DeletionBackupRead names a branch and a place. It changes only a confirmation open for
        // that same branch, and a read of the usual place leaves the place unnamed.
        sendWorkspace(h, c.read);
        EXPECT_TRUE(h.state().overlay == c.after);
    }
}

TEST(BranchFlowTest, OpeningTheDeleteConfirmationReadsWhereTheBackupGoes) {
    AppStoreHarness h(onMain());
    h.fakes.repository->fail("deleteBranch", core::BranchNotDeleted("a/b", "HEAD"));
    sendWorkspace(h, WorkspaceAction::DeleteBranch{"a/b", false});
    h.runJob("branch");
    h.drain();
    h.fakes.repository->answers.deletedBranchBackup = "refs/tarv/backups/deleted/a%2Fb";
    // The unforced refusal opened the forced confirmation and queued "deletionBackup", which asks
    // the fake where a/b's backup goes.
    h.runJob("deletionBackup");
    h.drain();
    EXPECT_EQ(h.fakes.repository->calls("deletedBranchBackup"), (Paths{"deletedBranchBackup /r a/b"}));
    ASSERT_TRUE(h.state().overlay ==
                Overlay(DeleteBranchState{"a/b", true, "refs/tarv/backups/deleted/a%2Fb", "HEAD"}));
    // The English body of the forced confirmation names the place that was read.
    EXPECT_NE(core::Text::deleteBranchForceBody("a/b", "refs/tarv/backups/deleted/a%2Fb")
                  .render(core::Language::en)
                  .find("(they stay in refs/tarv/backups/deleted/a%2Fb)"),
              std::string::npos);
}

TEST(BranchFlowTest, LocalChangesInTheWayAddTheStashSuggestionInAnyLetterCase) {
    const std::string suggestion = core::Text::stashSuggestion().render(core::Language::en);
    struct Case {
        const char* name;
        WorkspaceAction request;
        std::string operation;
        std::string message;
        bool suggests;
    };
    const Case cases[] = {
        {"switch, overwritten in capitals", WorkspaceAction::SwitchBranch{"topic"}, "switchBranch",
         "error: Your local changes to the following files would be OVERWRITTEN by checkout", true},
        {"switch, local changes", WorkspaceAction::SwitchBranch{"topic"}, "switchBranch",
         "error: cannot switch: Local Changes present", true},
        {"switch, untracked files", WorkspaceAction::SwitchBranch{"topic"}, "switchBranch",
         "error: The following untracked working tree files would be removed by checkout", true},
        {"reset, local changes", WorkspaceAction::Reset{sha40, core::ResetMode::mixed}, "reset",
         "error: local changes would be lost", true},
        {"switch, unrelated", WorkspaceAction::SwitchBranch{"topic"}, "switchBranch",
         "fatal: invalid reference: topic", false},
        {"create, unrelated", WorkspaceAction::CreateBranch{"x", std::nullopt}, "createBranch",
         "fatal: a branch named 'x' already exists", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(onMain());
        h.fakes.repository->fail(c.operation, gitSays(c.message));
        sendWorkspace(h, c.request);
        h.runJob("branch");
        h.drain();
        // Words about overwriting, local changes or untracked files, in any letter case, get the
        // stash suggestion after a blank line; any other failure shows git's words alone, with no
        // toast.
        const std::string body = c.suggests ? c.message + "\n\n" + suggestion : c.message;
        EXPECT_TRUE(h.state().overlay == Overlay::message(core::Text::errorTitle(), core::Text::raw(body)));
        EXPECT_FALSE(h.state().toast);
    }
}

TEST(BranchFlowTest, TheSuggestionIsInTheLanguageOfTheInterface) {
    AppState state = onMain();
    state.language = core::Language::es;
    AppStoreHarness h(std::move(state));
    // Sent directly, with no git call in between; the suggestion follows the interface language.
    h.send(AppAction(WorkspaceAction::BranchOperationFailed{"would be overwritten"}));
    const std::string body =
        "would be overwritten\n\n" + core::Text::stashSuggestion().render(core::Language::es);
    EXPECT_TRUE(h.state().overlay == Overlay::message(core::Text::errorTitle(), core::Text::raw(body)));
    // The two renderings differ, so an English fallback could not pass as Spanish.
    EXPECT_NE(core::Text::stashSuggestion().render(core::Language::es),
              core::Text::stashSuggestion().render(core::Language::en));
}

TEST(BranchFlowTest, MergeResults) {
    struct Case {
        const char* name;
        core::MergeResult result;
        std::optional<core::Text> toast;
        std::optional<Overlay> overlay;
        Ids jobs;
    };
    const Case cases[] = {
        {"merged", core::MergeResult::merged(), core::Text::toastMerged("topic"), std::nullopt,
         {"status"}},
        {"fast-forward", core::MergeResult::fastForward(), core::Text::toastMerged("topic"), std::nullopt,
         {"status"}},
        {"up to date", core::MergeResult::upToDate(), core::Text::toastMergeUpToDate(), std::nullopt,
         {"status"}},
        {"three conflicts", core::MergeResult::conflicts({"a", "b", "c"}), std::nullopt,
         Overlay::message(core::Text::mergeConflictsTitle(), core::Text::mergeConflictsBody(3)),
         {"status", "mergeMessage"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(onMain());
        h.fakes.repository->answers.mergeResult = c.result;
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::Merge{"topic"}), (Ids{"merge"}));
        h.runJob("merge");
        h.drain();
        EXPECT_EQ(h.fakes.repository->calls(), (Paths{"merge /r topic"}));
        EXPECT_EQ(h.lastJobIds(), c.jobs);
        EXPECT_TRUE(ws(h).isRefreshing);
        EXPECT_TRUE(h.state().overlay == c.overlay);
        const std::optional<Toast>& held = heldToast(ws(h));
        EXPECT_EQ(held.has_value(), c.toast.has_value());
        if (c.toast && held) { EXPECT_EQ(held->text, *c.toast); }
    }
}

TEST(BranchFlowTest, AFailedMergeShowsGitsMessage) {
    AppStoreHarness h(onMain());
    h.fakes.repository->fail("merge", gitSays("error: Your local changes would be overwritten by merge"));
    sendWorkspace(h, WorkspaceAction::Merge{"topic"});
    h.runJob("merge");
    h.drain();
    EXPECT_TRUE(h.state().overlay ==
                Overlay::message(core::Text::errorTitle(),
                                 core::Text::raw("error: Your local changes would be overwritten by merge")));
    // A failed merge still reads the status, since the tree may have changed.
    EXPECT_EQ(h.lastJobIds(), Ids{"status"});
}

TEST(BranchFlowTest, TheMergeMessageFillsOnlyACommitBoxTheUserHasNotTypedIn) {
    struct Case {
        const char* name;
        std::string summary;
        std::optional<std::string> autoSummary;
        std::string expectedSummary;
        std::string expectedDescription;
    };
    // Filling happens only when the summary is empty or still equals our earlier fill
    // (autoSummary); otherwise the summary and the description are left as typed. The fill takes
    // the first line as the summary and the rest, trimmed, as the description: "Conflicts:\n\ta".
    const Case cases[] = {
        {"empty box", "", std::nullopt, "Merge branch 'topic'", "Conflicts:\n\ta"},
        {"our own earlier fill", "Merge old", "Merge old", "Merge branch 'topic'", "Conflicts:\n\ta"},
        {"typed by the user", "My merge", std::nullopt, "My merge", ""},
        {"typed over our fill", "My merge", "Merge old", "My merge", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = onMain();
        state.workspace->summary.setText(c.summary);
        state.workspace->autoSummary = c.autoSummary;
        AppStoreHarness h(std::move(state));
        h.fakes.repository->answers.mergeResult = core::MergeResult::conflicts({"a"});
        h.fakes.repository->answers.pendingMergeMessage = "Merge branch 'topic'\n\n  Conflicts:\n\ta\n";
        h.fakes.repository->answers.status.operation = core::RepositoryOperation::merge;
        sendWorkspace(h, WorkspaceAction::Merge{"topic"});
        h.runJob("merge");
        h.drain();
        // The message fills the box once the list shows the merge.
        h.runJob("status");
        h.drain();
        h.runJob("mergeMessage");
        h.drain();
        EXPECT_EQ(ws(h).summary.text(), c.expectedSummary);
        EXPECT_EQ(ws(h).description.text(), c.expectedDescription);
    }
}

// git may prepare no message, or an empty one: the commit box keeps what the
// user typed, the description below an empty summary included.
TEST(BranchFlowTest, AMissingOrBlankMergeMessageLeavesTheCommitBoxAsTyped) {
    // No message, an empty one and whitespace only: each of them fills nothing.
    for (const std::optional<std::string>& message : {std::optional<std::string>(), std::optional<std::string>(""),
                                                     std::optional<std::string>("\n  \n")}) {
        SCOPED_TRACE(message ? "\"" + *message + "\"" : "none");
        AppState state = onMain();
        state.workspace->description.setText("notes typed first");
        AppStoreHarness h(std::move(state));
        h.fakes.repository->answers.mergeResult = core::MergeResult::conflicts({"a"});
        h.fakes.repository->answers.pendingMergeMessage = message;
        sendWorkspace(h, WorkspaceAction::Merge{"topic"});
        h.runJob("merge");
        h.drain();
        h.runJob("mergeMessage");
        h.drain();
        EXPECT_EQ(ws(h).summary.text(), "");
        EXPECT_EQ(ws(h).description.text(), "notes typed first");
        // Nothing is recorded as our fill, so a later message may still fill the box.
        EXPECT_EQ(ws(h).autoSummary, std::nullopt);
    }
}

// A prepared message too long to edit here fills in nothing (so nothing of it
// is committed cut short) and the box says why; a message that cannot be
// read for another reason is only left out.
TEST(BranchFlowTest, AMergeMessageTooLongToEditIsSaidAndNotFilledIn) {
    struct Case {
        const char* name;
        std::errc error;
        bool saidTooLong;
    };
    const Case cases[] = {
        {"too long", std::errc::file_too_large, true},
        {"unreadable", std::errc::permission_denied, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = onMain();
        state.workspace->description.setText("notes typed first");
        AppStoreHarness h(std::move(state));
        h.fakes.repository->answers.mergeResult = core::MergeResult::conflicts({"a"});
        // Only file_too_large sets mergeMessageTooLong; permission_denied is left out without a
        // word. In both cases the box keeps what was typed.
        h.fakes.repository->fail("pendingMergeMessage",
                                 std::filesystem::filesystem_error("read file", "/r/.git/MERGE_MSG",
                                                                   std::make_error_code(c.error)));
        h.fakes.repository->answers.status.operation = core::RepositoryOperation::merge;
        sendWorkspace(h, WorkspaceAction::Merge{"topic"});
        h.runJob("merge");
        h.drain();
        h.runJob("status");
        h.drain();
        h.runJob("mergeMessage");
        h.drain();
        EXPECT_EQ(ws(h).summary.text(), "");
        EXPECT_EQ(ws(h).description.text(), "notes typed first");
        EXPECT_EQ(ws(h).mergeMessageTooLong, c.saidTooLong);
    }
}

}  // namespace
}  // namespace tarv::features
