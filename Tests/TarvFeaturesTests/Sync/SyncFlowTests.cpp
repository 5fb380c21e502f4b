// The sync flow through the store: the guard that keeps one visible sync at
// a time, the branch a push acts on, the silent background fetch, what a
// finished sync reloads, how a failure is shown, and the outcome of a
// background fetch that a user's sync replaced (it must not end that sync).
#include <gtest/gtest.h>

#include <chrono>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Rules/SyncButtonRules.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;
using Activity = SyncState::Activity;
using core::SyncAction;
using Calls = std::vector<std::string>;

// Dereferences the workspace without a check, so it is only called on states that have one. The
// background fetch test checks `open` first because one of its cases starts with no repository.
const WorkspaceState& ws(const AppStoreHarness& h) { return *h.state().workspace; }

// An open workspace at "/r" on `head` (none: detached) with an upstream
// when `upstream`, a remote, and this sync in progress.
AppState syncing(std::optional<Activity> activity = std::nullopt, std::optional<std::string> head = "main",
                 bool upstream = true) {
    AppState state = withWorkspace();
    WorkspaceState& workspace = *state.workspace;
    // A remote is set so that the sync paths needing one go ahead; the background fetch test
    // resets it to reach the case with no remote.
    workspace.remoteURL = "https://example.com/owner/r.git";
    // Passing std::nullopt leaves HEAD detached, which the no-branch test relies on.
    workspace.status.branch.head = std::move(head);
    // Without an upstream, a push command publishes the branch instead of pushing, as the "push
    // command without an upstream publishes" case expects.
    if (upstream) workspace.status.branch.upstream = "origin/main";
    // Any value here means a visible sync is already running, so the refusal cases are built by
    // passing one; std::nullopt means idle.
    workspace.sync.activity = activity;
    return state;
}

// The sync outcomes reduced so far, in order.
std::vector<WorkspaceAction> syncOutcomes(const AppStoreHarness& h) {
    // Keeps only SyncFinished and SyncFailed in the order they were reduced, so reloads and other
    // actions do not enter the comparison, and a duplicate outcome shows up as a second entry.
    std::vector<WorkspaceAction> outcomes;
    for (const AppAction& action : h.reducedActions()) {
        const auto* workspace = std::get_if<WorkspaceAction>(&action.value);
        if (workspace && (std::holds_alternative<WorkspaceAction::SyncFinished>(workspace->value) ||
                          std::holds_alternative<WorkspaceAction::SyncFailed>(workspace->value))) {
            outcomes.push_back(*workspace);
        }
    }
    return outcomes;
}

// Each case sends one action on a state where a sync is either idle or already running, then
// checks three things: the activity left afterwards, the job ids that send started, and the
// repository calls once a "sync" job has run. In the refused cases the activity stays at the sync
// already running, and no job or call appears.
TEST(SyncStartTest, OneVisibleSyncAtATimeOnTheCurrentBranch) {
    using C = core::AppCommand;
    struct Case {
        const char* name;
        AppState given;
        AppAction action;
        std::optional<Activity> activity;
        Ids jobs;
        Calls calls;
    };
    // The trailing flag in a push call is true where the branch is published and false for a plain
    // push. For example, with no upstream on "topic", the push command expects "push /r topic
    // true".
    const Case cases[] = {
        {"fetch", syncing(), WorkspaceAction::Sync{SyncAction::fetch}, Activity::fetching, {"sync"}, {"fetch /r"}},
        {"pull", syncing(), WorkspaceAction::Sync{SyncAction::pull}, Activity::pulling, {"sync"}, {"pull /r"}},
        {"push", syncing(), WorkspaceAction::Sync{SyncAction::push}, Activity::pushing, {"sync"},
         {"push /r main false"}},
        {"publish the branch", syncing(), WorkspaceAction::Sync{SyncAction::publishBranch}, Activity::pushing,
         {"sync"}, {"push /r main true"}},
        {"push command with an upstream", syncing(), AppAction::Command{C::push}, Activity::pushing, {"sync"},
         {"push /r main false"}},
        {"push command without an upstream publishes", syncing(std::nullopt, "topic", false),
         AppAction::Command{C::push}, Activity::pushing, {"sync"}, {"push /r topic true"}},
        {"fetch command", syncing(), AppAction::Command{C::fetch}, Activity::fetching, {"sync"}, {"fetch /r"}},
        {"fetch while pulling", syncing(Activity::pulling), WorkspaceAction::Sync{SyncAction::fetch},
         Activity::pulling, {}, {}},
        {"push while fetching", syncing(Activity::fetching), WorkspaceAction::Sync{SyncAction::push},
         Activity::fetching, {}, {}},
        {"pull command while pushing", syncing(Activity::pushing), AppAction::Command{C::pull}, Activity::pushing,
         {}, {}},
        {"publish the repository while fetching", syncing(Activity::fetching),
         WorkspaceAction::Sync{SyncAction::publishRepository}, Activity::fetching, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(c.given);
        h.send(c.action);
        EXPECT_EQ(ws(h).sync.activity, c.activity);
        EXPECT_EQ(h.lastJobIds(), c.jobs);
        // The result is ignored: the refused cases start no job, and their empty call list is what
        // shows that nothing ran.
        h.runJob("sync");
        EXPECT_EQ(h.fakes.repository->calls(), c.calls);
    }
}

// A detached HEAD (a rebase stopped on a conflict) has no branch to push or
// publish: the button offers a fetch, and a push asked for says why nothing
// is pushed, never running one for a branch named HEAD.
TEST(SyncStartTest, WithNoBranchCheckedOutNothingIsPushed) {
    using C = core::AppCommand;
    struct Case {
        const char* name;
        AppAction action;
        bool duringRebase;
        std::optional<core::Text> toast;
        Calls calls;
    };
    // This text goes with a detached HEAD during a rebase; the plain detached case expects
    // syncNoBranch instead.
    const auto stopped = core::Text::syncNoBranchDuringOperation();
    const Case cases[] = {
        {"the sync button fetches", AppAction::Command{C::sync}, true, std::nullopt, {"fetch /r"}},
        {"push command", AppAction::Command{C::push}, true, stopped, {}},
        {"push", WorkspaceAction::Sync{SyncAction::push}, true, stopped, {}},
        {"publish the branch", WorkspaceAction::Sync{SyncAction::publishBranch}, true, stopped, {}},
        {"a detached checkout", AppAction::Command{C::push}, false, core::Text::syncNoBranch(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No head and no upstream, so no branch is checked out for any case.
        AppState state = syncing(std::nullopt, std::nullopt, false);
        state.workspace->isStatusLoaded = true;
        // Only the rebase cases set an operation, and that choice picks which of the two error
        // toasts is expected.
        if (c.duringRebase) state.workspace->status.operation = core::RepositoryOperation::rebase;
        AppStoreHarness h(std::move(state));
        h.send(c.action);
        // An activity is set only where a repository call follows. Exactly one case, the fetch
        // from the sync button, has a call, so this ties the shown activity to a job actually
        // running.
        EXPECT_EQ(ws(h).sync.activity.has_value(), c.calls.size() == 1);
        h.runJob("sync");
        EXPECT_EQ(h.fakes.repository->calls(), c.calls);
        // A toast appears only where a push was asked for, and each such toast is marked as an
        // error.
        ASSERT_EQ(h.state().toast.has_value(), c.toast.has_value());
        if (c.toast) {
            EXPECT_EQ(h.state().toast->text, *c.toast);
            EXPECT_TRUE(h.state().toast->isError);
        }
    }
}

// Publishing the repository starts no "sync" job and sets no activity; it only opens an overlay.
TEST(SyncStartTest, PublishingTheRepositoryLeavesTheActivityAlone) {
    AppStoreHarness h(syncing());
    h.send(WorkspaceAction::Sync{SyncAction::publishRepository});
    EXPECT_FALSE(ws(h).sync.activity.has_value());
    EXPECT_TRUE(h.jobsWithID("sync").empty());
    ASSERT_TRUE(h.state().overlay.has_value());  // the publish form, or the sign-in first
}

// A tick starts a "sync" job only when a workspace is idle and has a remote. It schedules the next
// "autofetch" whenever a workspace is open, and starts nothing when none is open. The activity is
// never changed, because the background fetch shows no progress.
TEST(BackgroundFetchTest, StartsOnlyWhenIdleWithARemoteShowsNoProgressAndSetsTheNextTick) {
    struct Case {
        const char* name;
        AppState given;
        Ids jobs;
    };
    // A copy of the usual syncing state with its remote removed, so the tick reaches the no-remote
    // branch.
    AppState withoutRemote = syncing();
    withoutRemote.workspace->remoteURL.reset();
    const Case cases[] = {
        {"idle with a remote", syncing(), {"sync", "autofetch"}},
        {"without a remote", withoutRemote, {"autofetch"}},
        {"while a pull runs", syncing(Activity::pulling), {"autofetch"}},
        {"no repository open", AppState(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(c.given);
        const bool open = h.state().workspace.has_value();
        // Read only when a workspace is open, since ws would dereference an empty optional.
        const auto before = open ? ws(h).sync.activity : std::nullopt;
        h.send(WorkspaceAction::AutoFetchTick{});
        EXPECT_EQ(h.lastJobIds(), c.jobs);
        if (open) {
            EXPECT_EQ(ws(h).sync.activity, before);
        }
        // Every scheduled tick comes 300 seconds after this one, so background fetches run five
        // minutes apart.
        for (const std::size_t timer : h.jobsWithID("autofetch")) {
            EXPECT_EQ(h.executor().job(timer).delay, std::chrono::seconds(300));
        }
    }
}

// Each case runs the fetch job and drains what it sent. The background flag in the outcome follows
// whether the fetch began from AutoFetchTick or from Sync. Once effects were cancelled before the
// job ran, neither a failure nor a background success is reported.
TEST(SyncJobTest, ReportsOneOutcomeAndNothingForAnUnclassifiedErrorOnceStopped) {
    const core::RemoteFailure offline = core::RemoteFailure::networkUnavailable();
    const core::GitError broken = core::GitError::invalidOutput("garbled");
    struct Case {
        const char* name;
        bool background;
        std::optional<core::RemoteFailure> remoteFailure;
        bool otherError;
        bool stopped;
        std::vector<WorkspaceAction> sent;
    };
    // An unclassified error reaches SyncFailed as described text with no RemoteFailure. A
    // classified failure carries the failure itself and an empty message.
    const std::string brokenText = ErrorText::describe(broken);
    const Case cases[] = {
        {"success", false, std::nullopt, false, false, {WorkspaceAction::SyncFinished{SyncAction::fetch, false}}},
        {"classified failure", false, offline, false, false,
         {WorkspaceAction::SyncFailed{SyncAction::fetch, offline, "", false}}},
        {"classified failure once stopped", false, offline, false, true, {}},
        {"other error", false, std::nullopt, true, false,
         {WorkspaceAction::SyncFailed{SyncAction::fetch, std::nullopt, brokenText, false}}},
        {"other error once stopped", false, std::nullopt, true, true, {}},
        {"background success", true, std::nullopt, false, false,
         {WorkspaceAction::SyncFinished{SyncAction::fetch, true}}},
        {"background classified failure", true, offline, false, false,
         {WorkspaceAction::SyncFailed{SyncAction::fetch, offline, "", true}}},
        {"background classified failure once stopped", true, offline, false, true, {}},
        {"background success once stopped", true, std::nullopt, false, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(syncing());
        if (c.remoteFailure) h.fakes.repository->fail("fetch", *c.remoteFailure);
        if (c.otherError) h.fakes.repository->fail("fetch", broken);
        // Both branches are wrapped in AppAction so the conditional has one type.
        h.send(c.background ? AppAction(WorkspaceAction::AutoFetchTick{})
                            : AppAction(WorkspaceAction::Sync{SyncAction::fetch}));
        // cancelEffects is the same call the cancel test uses for quitting; here it is asked
        // before the job runs.
        if (c.stopped) h.store().cancelEffects();
        // The job still exists after the stop and is run, so what it reports once stopped is what
        // gets checked.
        ASSERT_TRUE(h.runJob("sync"));
        h.drain();
        EXPECT_EQ(syncOutcomes(h), c.sent);
    }
}

// Finishing clears the activity, stamps lastFetched with the state's clock, keeps a status read
// going, clears answeredGitWithSession, and holds the toast. The reload set depends on the action
// (a pull adds "history") and on whether a status read is already running.
TEST(SyncFinishedTest, ReloadsAndSaysSoUnlessSilent) {
    struct Case {
        const char* name;
        SyncAction action;
        bool silent;
        bool refreshing;
        Ids jobs;
        std::optional<core::Text> toast;
    };
    const Case cases[] = {
        {"fetch", SyncAction::fetch, false, false, {"branches", "status"}, core::Text::toastFetched()},
        {"pull reloads the history", SyncAction::pull, false, false, {"branches", "status", "history"},
         core::Text::toastPulled()},
        {"push", SyncAction::push, false, false, {"branches", "status"}, core::Text::toastPushed()},
        {"publish the branch", SyncAction::publishBranch, false, false, {"branches", "status"},
         core::Text::toastPublished("main")},
        {"publish the repository", SyncAction::publishRepository, false, false, {"branches", "status"},
         std::nullopt},
        {"silent fetch", SyncAction::fetch, true, false, {"branches", "status"}, std::nullopt},
        // The read under way may have begun before the fetch moved the
        // remote's branches: it is read again.
        {"while a status read runs", SyncAction::fetch, false, true, {"branches", "status"},
         core::Text::toastFetched()},
        {"a background fetch while a status read runs", SyncAction::fetch, true, true, {"branches"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Silent finishes start with no activity, as a background fetch shows none; the others
        // start with fetching, whatever action is finished.
        AppState given = syncing(c.silent ? std::nullopt : std::optional(Activity::fetching));
        // A status read already under way; the silent case then starts only "branches" and leaves
        // that read running.
        given.workspace->isRefreshing = c.refreshing;
        // Set so the test can see a finished sync clear it.
        given.answeredGitWithSession = true;
        AppStoreHarness h(std::move(given));
        h.send(WorkspaceAction::SyncFinished{c.action, c.silent});
        EXPECT_EQ(h.lastJobIds(), c.jobs);
        EXPECT_FALSE(ws(h).sync.activity.has_value());
        EXPECT_EQ(ws(h).sync.lastFetched, h.state().now);
        // True either way: set by the read that was started, or left by the one already running.
        EXPECT_TRUE(ws(h).isRefreshing);
        EXPECT_FALSE(h.state().answeredGitWithSession);
        // The toast waits for the status read it starts.
        EXPECT_FALSE(h.state().toast.has_value());
        // Publishing the branch names "main", the head that syncing() gives, in its toast.
        const auto& told = heldToast(ws(h));
        EXPECT_EQ(told ? std::optional(told->text) : std::nullopt, c.toast);
        if (told) {
            EXPECT_FALSE(told->isError);
        }
    }
}

// A sync's outcome lands on one frame. A status read while it runs (the
// watcher sees its refs move) shows the list, but the status bar keeps the
// counts from before it; once it has ended, the button keeps showing it
// until the status read after it is in; then the button ("Fetch origin ·
// Last fetched just now", never "Push origin" for a moment), the counts and
// the toast change in that one reduction.
TEST(SyncFinishedTest, TheButtonTheCountsAndTheToastLandWithTheStatusReadAfterTheSync) {
    // Counts are branch, ahead, behind. A push goes from 2 ahead to 0, after which the button
    // offers fetch; a fetch goes from 0 behind to 3 behind, after which it offers pull.
    struct Case {
        const char* name;
        SyncAction action;
        Activity activity;
        SyncState::Counts before;
        SyncState::Counts after;
        core::Text toast;
        SyncAction button;  // what the button offers after it
    };
    const Case cases[] = {
        {"push", SyncAction::push, Activity::pushing, {"main", 2, 0}, {"main", 0, 0}, core::Text::toastPushed(),
         SyncAction::fetch},
        {"fetch", SyncAction::fetch, Activity::fetching, {"main", 0, 0}, {"main", 0, 3}, core::Text::toastFetched(),
         SyncAction::pull},
    };
    // Builds a status with one changed path and the given counts against origin/main, so two reads
    // can differ only in their counts.
    const auto statusWith = [](const SyncState::Counts& counts) {
        core::WorkingTreeStatus status = statusOf(Paths{"a"});
        status.branch.head = counts.branch;
        status.branch.upstream = "origin/main";
        status.branch.ahead = counts.ahead;
        status.branch.behind = counts.behind;
        return status;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState given = syncing();
        given.workspace->status = statusWith(c.before);
        given.workspace->isStatusLoaded = true;
        AppStoreHarness h(std::move(given));
        h.send(WorkspaceAction::Sync{c.action});
        ASSERT_EQ(ws(h).sync.activity, c.activity);

        // This read arrives while the sync runs: the status is stored, but the shown counts do not
        // move.
        h.send(WorkspaceAction::StatusLoaded{statusWith(c.after)});
        EXPECT_EQ(ws(h).status.branch.behind, c.after.behind) << "the status itself is what git said";
        EXPECT_EQ(ws(h).shownCounts(), c.before) << "a read while the sync runs";

        // Finishing clears the activity, but shownActivity still reports the ended sync, and
        // neither the counts nor a toast change yet.
        h.send(WorkspaceAction::SyncFinished{c.action, false});
        EXPECT_FALSE(ws(h).sync.activity.has_value());
        EXPECT_EQ(ws(h).sync.shownActivity(), c.activity) << "the ended sync shows until its read is in";
        EXPECT_EQ(ws(h).shownCounts(), c.before);
        EXPECT_FALSE(h.state().toast.has_value());

        // The first read after the finish switches the shown activity, the counts, the button and
        // the toast all in this one reduction.
        h.send(WorkspaceAction::StatusLoaded{statusWith(c.after)});
        EXPECT_FALSE(ws(h).sync.shownActivity().has_value());
        EXPECT_EQ(ws(h).shownCounts(), c.after);
        core::SyncContext context = ws(h).syncContext();
        // The context takes the state's clock before the button model is asked for its action.
        context.now = h.state().now;
        EXPECT_EQ(core::SyncButtonRules::model(context).action, c.button);
        ASSERT_TRUE(h.state().toast.has_value());
        EXPECT_EQ(h.state().toast->text, c.toast);
    }
}

// A failed sync shows at once, and the counts the status holds with it.
TEST(SyncFailedTest, TheCountsFromBeforeTheSyncGoWithItsFailure) {
    AppState given = syncing();
    // Two commits ahead before the push, so a count from before the sync can be told apart from
    // the status read during it.
    given.workspace->status.branch.ahead = 2;
    AppStoreHarness h(std::move(given));
    h.send(WorkspaceAction::Sync{SyncAction::push});
    // The status read during the push reports no commits ahead; it is expected to show as 0 once
    // the push has failed.
    core::WorkingTreeStatus pushed = statusOf(Paths{});
    pushed.branch.head = "main";
    h.send(WorkspaceAction::StatusLoaded{pushed});
    // While the push runs, the counts from before it still show.
    EXPECT_EQ(ws(h).shownCounts().ahead, 2);
    // Unlike a finish, a non-silent failure drops the shown activity, moves to the status's counts
    // and opens its overlay in the same reduction, without waiting for another read.
    h.send(WorkspaceAction::SyncFailed{SyncAction::push, std::nullopt, "the server hung up", false});
    EXPECT_FALSE(ws(h).sync.shownActivity().has_value());
    EXPECT_EQ(ws(h).shownCounts().ahead, 0);
    EXPECT_TRUE(h.state().overlay);
}

// git completed the pull but reported a problem on the way (a folder it
// could not remove): the pull is told as done, and git's words follow.
TEST(SyncFinishedTest, APullGitReportsProblemsInIsDoneAndItsWordsFollow) {
    const std::string said = "warning: unable to rmdir 'mod': Directory not empty";
    AppStoreHarness h(syncing());
    // The pull throws WriteWarnings instead of succeeding, which is the "problem on the way" the
    // test describes.
    h.fakes.repository->fail("pull", core::WriteWarnings("git merge --ff-only @{upstream}", said));
    h.send(AppAction(WorkspaceAction::Sync{SyncAction::pull}));
    ASSERT_TRUE(h.runJob("sync"));
    h.drain();
    // The outcome is a finish, not a failure, and carries git's text as its third field.
    EXPECT_EQ(syncOutcomes(h),
              (std::vector<WorkspaceAction>{WorkspaceAction::SyncFinished{SyncAction::pull, false, said}}));
    ASSERT_TRUE(heldToast(ws(h)));
    EXPECT_EQ(heldToast(ws(h))->text, core::Text::toastPulled());
    // The overlay has the write-warnings title, an empty body, and git's text as its detail.
    EXPECT_TRUE(h.state().overlay == Overlay::message(core::Text::writeWarningsTitle(), core::Text::raw(""), said));
}

TEST(SyncFinishedTest, ReloadsTheChecksEvenForTheCommitAlreadyShown) {
    AppState given = syncing(Activity::fetching);
    // A signed-in session, a hosted remote and a known commit, which together are what make this
    // finish start a "checks" job.
    given.session = core::GitHubSession{"octo", std::nullopt, "gho_token"};
    given.workspace->remoteURL = "https://github.com/owner/r.git";
    given.workspace->status.branch.objectID = "abc123";
    AppStoreHarness h(std::move(given));
    h.send(WorkspaceAction::SyncFinished{SyncAction::fetch, false});
    // The first finish records a checks key for the commit.
    EXPECT_EQ(h.lastJobIds(), (Ids{"branches", "status", "checks"}));
    const auto key = ws(h).sync.checksKey;
    ASSERT_TRUE(key.has_value());
    // The status read still runs; the same commit's checks load again.
    h.send(WorkspaceAction::SyncFinished{SyncAction::fetch, true});
    // No "status" this time, because the first finish's read is still marked as running, yet
    // "checks" starts again for the same key.
    EXPECT_EQ(h.lastJobIds(), (Ids{"branches", "checks"}));
    EXPECT_EQ(ws(h).sync.checksKey, key);
}

TEST(SyncFailedTest, ShowsTheFailureWithItsFixesUnlessSilent) {
    using F = core::FailureFix;
    // Authentication failures are expected with a sign-in fix, or with the token-rejected text
    // when the session had just answered git.
    const auto auth = core::RemoteFailure::authenticationFailed();
    auto hook = core::RemoteFailure::hookRejected();
    hook.gitMessage = "remote: Policy: commits need a ticket\n ! [remote rejected] main -> main (pre-receive hook declined)";
    // A failure of kind other: its first line becomes the summary, and only the lines after it,
    // "\ta.txt\nAborting", follow as detail.
    auto overwritten = core::RemoteFailure::other("error: Your local changes would be overwritten by merge:");
    overwritten.gitMessage = "error: Your local changes would be overwritten by merge:\n\ta.txt\nAborting";
    struct Case {
        const char* name;
        std::optional<core::RemoteFailure> failure;
        std::string message;
        bool silent;
        bool answeredWithSession;
        std::optional<Overlay> overlay;
        std::optional<SyncAction> lastFailed;
        bool tokenRejected;
    };
    const Case cases[] = {
        {"unclassified", std::nullopt, "fatal: boom", false, false,
         Overlay::message(core::Text::syncFailedTitle(), core::Text::raw("fatal: boom")), SyncAction::push, false},
        {"classified, with its fixes", core::RemoteFailure::nonFastForward(), "", false, false,
         Overlay::message(core::Text::syncFailedTitle(), core::Text::remoteFailure(core::RemoteFailure::nonFastForward()),
                          {F::pull()}),
         SyncAction::push, false},
        {"authentication, signed out on the hosting service", auth, "", false, false,
         Overlay::message(core::Text::syncFailedTitle(), core::Text::remoteFailure(auth), {F::signIn()}),
         SyncAction::push, false},
        {"token offered to git and refused", auth, "", false, true,
         Overlay::message(core::Text::syncFailedTitle(), core::Text::gitTokenRejected()), SyncAction::push, true},
        {"classified, followed by what the server said", hook, "", false, false,
         Overlay::message(core::Text::syncFailedTitle(), core::Text::remoteFailure(hook), hook.gitMessage),
         SyncAction::push, false},
        {"unrecognised: git's first line, then the rest of what it said", overwritten, "", false, false,
         Overlay::message(core::Text::syncFailedTitle(), core::Text::remoteFailure(overwritten), "\ta.txt\nAborting"),
         SyncAction::push, false},
        {"silent", core::RemoteFailure::networkUnavailable(), "", true, false, std::nullopt, SyncAction::pull,
         false},
        {"silent, token refused", auth, "", true, true, std::nullopt, SyncAction::pull, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Silent failures start with no activity, like the background fetch they come from.
        AppState given = syncing(c.silent ? std::nullopt : std::optional(Activity::pushing));
        given.workspace->remoteURL = "https://github.com/owner/r.git";
        // Preset to pull so that a change is visible: a non-silent failure replaces it with push,
        // and a silent one leaves pull.
        given.workspace->sync.lastFailed = SyncAction::pull;
        given.answeredGitWithSession = c.answeredWithSession;
        AppStoreHarness h(std::move(given));
        h.send(WorkspaceAction::SyncFailed{SyncAction::push, c.failure, c.message, c.silent});
        // A sync the user asked for may have fetched or merged part of it.
        EXPECT_EQ(h.lastJobIds(), c.silent ? Ids{} : Ids{"status"});
        EXPECT_FALSE(ws(h).sync.activity.has_value());
        EXPECT_FALSE(ws(h).sync.lastFetched.has_value());
        EXPECT_EQ(ws(h).sync.lastFailed, c.lastFailed);
        // A refused token is recorded in the silent case too, wherever the session had just
        // answered git.
        EXPECT_EQ(h.state().gitTokenRejected, c.tokenRejected);
        EXPECT_FALSE(h.state().answeredGitWithSession);
        EXPECT_TRUE(h.state().overlay == c.overlay);
    }
}

// Esc on the sync in progress asks its job to stop (a pull and a push too:
// they are writes, which only the user's own cancel stops) and the job says
// how it ended: stopped, and the sync was cancelled; or past the point where
// stopping loses nothing (a pull moving the branch and the files), and it
// is told as done. Quitting stops only a fetch: a pull or a push runs to its
// end.
TEST(SyncCancelTest, TheUsersCancelEndsAsTheSyncDidQuittingStopsOnlyAFetch) {
    // With stops set, the fake repository call fails with a cancelled process error, standing for
    // git ending at the stop. Without it the pull completes and is told as pulled, with the
    // history reloaded.
    struct Case {
        const char* name;
        SyncAction action;
        const char* operation;
        bool stops;  // the repository call ends at the stop
        core::Text toast;
        Ids reloads;
        bool stoppedByQuitting;
    };
    const Ids reloads{"branches", "status"};
    const Case cases[] = {
        {"fetch", SyncAction::fetch, "fetch", true, core::Text::toastSyncCancelled(), reloads, true},
        {"pull while it fetches", SyncAction::pull, "pull", true, core::Text::toastSyncCancelled(), reloads, false},
        {"pull past its fetch", SyncAction::pull, "pull", false, core::Text::toastPulled(),
         {"branches", "status", "history"}, false},
        {"push", SyncAction::push, "push", true, core::Text::toastSyncCancelled(), reloads, false},
        {"publish the branch", SyncAction::publishBranch, "push", true, core::Text::toastSyncCancelled(), reloads,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            AppStoreHarness h(syncing());
            // Only the stopping cases make the fake fail; "pull past its fetch" lets the call
            // succeed despite the cancel.
            if (c.stops) h.fakes.repository->fail(c.operation, core::ProcessError::cancelled());
            h.send(WorkspaceAction::Sync{c.action});
            // The cancel only marks the sync as cancelling: the activity stays and no job or toast
            // follows until the job reports.
            h.send(WorkspaceAction::CancelSync{});
            // Nothing is said before the job has ended; the cancel is asked once.
            EXPECT_TRUE(h.lastJobIds().empty());
            EXPECT_TRUE(ws(h).sync.activity.has_value());
            EXPECT_TRUE(ws(h).sync.cancelling);
            EXPECT_FALSE(h.state().toast.has_value());
            h.send(WorkspaceAction::CancelSync{});
            EXPECT_TRUE(h.lastJobIds().empty());

            h.runJob("sync");
            h.drain();
            EXPECT_FALSE(ws(h).sync.activity.has_value());
            EXPECT_FALSE(ws(h).sync.cancelling);
            ASSERT_TRUE(heldToast(ws(h)).has_value());
            EXPECT_EQ(heldToast(ws(h))->text, c.toast);
            std::vector<std::string> started;
            // Any "checks" ids are dropped so that only the reloads are compared.
            for (const std::string& id : h.lastJobIds()) {
                if (id != "checks") started.push_back(id);
            }
            EXPECT_EQ(started, c.reloads);
        }
        {
            // A fresh store with the same sync, stopped the way quitting stops it, to see whether
            // its job receives a stop request.
            AppStoreHarness h(syncing());
            h.send(WorkspaceAction::Sync{c.action});
            const std::size_t job = h.jobsWithID("sync").back();
            h.store().cancelEffects();
            // Only the fetch case expects a stop request.
            EXPECT_EQ(h.executor().isStopRequested(job), c.stoppedByQuitting);
        }
    }
}

// A cancel with no visible sync starts nothing, shows no toast, and asks no "sync" job to stop,
// including a background fetch already started.
TEST(SyncCancelTest, NothingToCancelWithoutAVisibleSync) {
    struct Case {
        const char* name;
        AppState given;
        bool backgroundFetch;
    };
    const Case cases[] = {
        {"idle", syncing(), false},
        {"only the background fetch", syncing(), true},
        {"no repository open", AppState(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(c.given);
        if (c.backgroundFetch) h.send(WorkspaceAction::AutoFetchTick{});
        h.send(WorkspaceAction::CancelSync{});
        EXPECT_TRUE(h.lastJobIds().empty());
        EXPECT_FALSE(h.state().toast.has_value());
        // The list is empty where no job was started, so this only checks the background fetch's
        // job.
        for (std::size_t job : h.jobsWithID("sync")) EXPECT_FALSE(h.executor().isStopRequested(job));
    }
}

TEST(SyncFailedTest, OnlyTheFailureRightAfterTheSessionAnsweredCountsAsARefusedToken) {
    AppState given = syncing(Activity::fetching);
    given.answeredGitWithSession = true;
    AppStoreHarness h(std::move(given));
    const auto auth = core::RemoteFailure::authenticationFailed();
    // The session had just answered git, so this authentication failure counts as a refused token
    // and also clears answeredGitWithSession.
    h.send(WorkspaceAction::SyncFailed{SyncAction::fetch, auth, "", false});
    EXPECT_TRUE(h.state().gitTokenRejected);
    // Dismisses the first overlay so the second failure's overlay is the one read below.
    h.send(AppAction(OverlayAction::Dismiss{}));
    h.send(WorkspaceAction::Sync{SyncAction::fetch});
    // With the flag cleared by the first failure, this one shows the plain authentication text
    // instead of the token-rejected text.
    h.send(WorkspaceAction::SyncFailed{SyncAction::fetch, auth, "", false});
    const auto* message = std::get_if<Overlay::Message>(&h.state().overlay->value);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->body, core::Text::remoteFailure(auth));
}

// The background fetch runs under the id "sync" without showing progress,
// so a sync the user starts replaces it. Whatever that fetch still reports
// (git killed by the stop answers with a classified failure; an outcome
// already on its way) must leave the user's sync running on screen:
// otherwise a second sync would be accepted and stop the pull half-way.
TEST(SyncFlowTest, AReplacedBackgroundFetchNeverEndsTheUsersSync) {
    struct Case {
        const char* name;
        std::optional<core::RemoteFailure> fetchFailure;
        bool reportedBeforeTheUserSync;
    };
    const Case cases[] = {
        {"killed by the stop, classified failure", core::RemoteFailure::networkUnavailable(), false},
        {"killed by the stop, finished anyway", std::nullopt, false},
        {"failure already on its way", core::RemoteFailure::networkUnavailable(), true},
        {"success already on its way", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState given = syncing();
        given.answeredGitWithSession = false;
        AppStoreHarness h(std::move(given));
        // The background fetch either fails with a classified failure or succeeds, depending on
        // the case.
        if (c.fetchFailure) h.fakes.repository->fail("fetch", *c.fetchFailure);
        h.send(WorkspaceAction::AutoFetchTick{});
        // The first "sync" job is the background fetch that this tick started.
        const std::size_t background = h.jobsWithID("sync").at(0);
        // In these cases the background fetch runs before the user's sync, and its outcome waits
        // to be delivered until the drain below.
        if (c.reportedBeforeTheUserSync) h.executor().runJob(background);

        h.send(WorkspaceAction::Sync{SyncAction::pull});
        ASSERT_EQ(ws(h).sync.activity, Activity::pulling);
        if (!c.reportedBeforeTheUserSync) {
            // Starting the user's pull asks the replaced background job to stop; it is then run so
            // that whatever it reports arrives after the pull began.
            EXPECT_TRUE(h.executor().isStopRequested(background));
            h.executor().runJob(background);
        }
        h.drain();
        // Whatever that fetch reported, the pull is still shown as running and no failure overlay
        // has opened.
        EXPECT_EQ(ws(h).sync.activity, Activity::pulling);
        EXPECT_FALSE(h.state().overlay.has_value());

        // A second sync is still refused while the pull runs.
        h.send(WorkspaceAction::Sync{SyncAction::fetch});
        EXPECT_TRUE(h.lastJobIds().empty());
        // Two "sync" jobs: the background fetch and the pull; the refused fetch added none.
        EXPECT_EQ(h.jobsWithID("sync").size(), 2u);

        // Runs the user's pull, the job still pending under "sync", which then ends the visible
        // sync.
        ASSERT_TRUE(h.runJob("sync"));
        h.drain();
        EXPECT_FALSE(ws(h).sync.activity.has_value());
        // The pull ran exactly once; it was not stopped half-way and run a second time.
        EXPECT_EQ(h.fakes.repository->calls("pull"), Calls{"pull /r"});
    }
}

}  // namespace
}  // namespace tarv::features
