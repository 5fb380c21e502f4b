// The fix buttons of a failed sync's message through the store: each fix
// closes the message and starts its remedy; a fix that is not a button of
// the open message changes nothing; the remedies that sync go through the
// sync guard.
#include <gtest/gtest.h>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;
using Activity = SyncState::Activity;
using core::FailureFix;
using core::SyncAction;
using Calls = std::vector<std::string>;

// Builds a message overlay with the sync-failed title, a fixed body and the given fixes as its
// buttons. Tests pass the same fix they later send, so that fix counts as a button of the open
// message.
Overlay failureMessage(std::vector<FailureFix> fixes) {
    return Overlay::message(core::Text::syncFailedTitle(), core::Text::raw("it failed"), std::move(fixes));
}

// A workspace on "main" whose last visible failure was `lastFailed`, with
// `overlay` open.
AppState showing(Overlay overlay, std::optional<SyncAction> lastFailed = std::nullopt,
                 std::optional<Activity> activity = std::nullopt) {
    // The remote URL set here is the current address that the remote-change tests compare against.
    // The branch "main" is what appears in the expected push calls, such as "push /r main true".
    AppState state = withWorkspace();
    state.workspace->remoteURL = "git@example.com:owner/r.git";
    state.workspace->status.branch.head = "main";
    state.workspace->sync.lastFailed = lastFailed;
    state.workspace->sync.activity = activity;
    state.overlay = std::move(overlay);
    return state;
}

// Each case sends the fix while its message is open, then checks four things: the overlay is
// closed, which job ids started, which sync activity was set, and, once every started job has run,
// the calls recorded by the fake repository and platform.
TEST(FailureFixTest, CarriesOutTheFixOfTheOpenMessage) {
    const FailureFix web = FailureFix::openURL("https://example.com/sso");
    struct Case {
        const char* name;
        AppState given;
        FailureFix fix;
        Ids jobs;
        std::optional<Activity> activity;
        Calls repositoryCalls;
        Calls platformCalls;
    };
    // Opening a page starts job "-" and calls only the platform. Retry picks its remedy from
    // lastFailed: a failed publishBranch pushes "main" with the extra "true", a failed pull pulls,
    // and no recorded failure fetches. In the last two cases an activity is already running, so no
    // job starts and that activity stays as it was, yet the message still closes.
    const Case cases[] = {
        {"open a page", showing(failureMessage({web})), web, {"-"}, std::nullopt, {}, {"openURL https://example.com/sso"}},
        {"pull", showing(failureMessage({FailureFix::pull()})), FailureFix::pull(), {"sync"}, Activity::pulling,
         {"pull /r"}, {}},
        {"publish the branch", showing(failureMessage({FailureFix::publishBranch()})), FailureFix::publishBranch(),
         {"sync"}, Activity::pushing, {"push /r main true"}, {}},
        {"retry a failed publish", showing(failureMessage({FailureFix::retry()}), SyncAction::publishBranch),
         FailureFix::retry(), {"sync"}, Activity::pushing, {"push /r main true"}, {}},
        {"retry a failed pull", showing(failureMessage({FailureFix::retry()}), SyncAction::pull), FailureFix::retry(),
         {"sync"}, Activity::pulling, {"pull /r"}, {}},
        {"retry with no failure recorded fetches", showing(failureMessage({FailureFix::retry()})), FailureFix::retry(),
         {"sync"}, Activity::fetching, {"fetch /r"}, {}},
        {"pull while a fetch runs", showing(failureMessage({FailureFix::pull()}), std::nullopt, Activity::fetching),
         FailureFix::pull(), {}, Activity::fetching, {}, {}},
        {"retry while a push runs", showing(failureMessage({FailureFix::retry()}), SyncAction::pull, Activity::pushing),
         FailureFix::retry(), {}, Activity::pushing, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(c.given);
        h.send(OverlayAction::ApplyFix{c.fix});
        EXPECT_FALSE(h.state().overlay.has_value());
        EXPECT_EQ(h.lastJobIds(), c.jobs);
        EXPECT_EQ(h.state().workspace->sync.activity, c.activity);
        // Jobs run only after the state checks, so the activity asserted above is the one the
        // reducer set before any work ran. An empty id list runs nothing, leaving both fakes with
        // no calls.
        for (const std::string& id : c.jobs) h.runJob(id);
        EXPECT_EQ(h.fakes.repository->calls(), c.repositoryCalls);
        EXPECT_EQ(h.fakes.platform->calls(), c.platformCalls);
    }
}

// A fix that is not among the open overlay's buttons must leave that overlay equal to the given
// one, start no job and set no sync activity. This covers a different fix, a different address of
// the same kind, a message with no buttons, and the Help overlay.
TEST(FailureFixTest, AFixThatIsNotAButtonOfTheOpenOverlayIsIgnored) {
    struct Case {
        const char* name;
        AppState given;
        FailureFix fix;
    };
    AppState withoutWorkspace;
    withoutWorkspace.overlay = Overlay::Help{};
    const Case cases[] = {
        {"another fix of the message", showing(failureMessage({FailureFix::retry()})), FailureFix::pull()},
        {"another address", showing(failureMessage({FailureFix::openURL("https://a")})), FailureFix::openURL("https://b")},
        {"a message without fixes", showing(failureMessage({})), FailureFix::retry()},
        {"not a message", showing(Overlay::Help{}), FailureFix::retry()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(c.given);
        h.send(OverlayAction::ApplyFix{c.fix});
        EXPECT_TRUE(h.state().overlay == c.given.overlay);
        EXPECT_TRUE(h.lastJobIds().empty());
        EXPECT_FALSE(h.state().workspace->sync.activity.has_value());
    }
}

// With no workspace there is no repository to act on. Pull, publish, retry and a new remote
// address each close the message and start no job. This differs from the test above, where a
// non-button fix leaves the message open.
TEST(FailureFixTest, WithoutAWorkspaceTheRepositoryFixesOnlyCloseTheMessage) {
    for (const FailureFix& fix : {FailureFix::pull(), FailureFix::publishBranch(), FailureFix::retry(),
                                  FailureFix::useRemoteURL("https://example.com/owner/r.git")}) {
        AppState given;
        given.overlay = failureMessage({fix});
        AppStoreHarness h(std::move(given));
        h.send(OverlayAction::ApplyFix{fix});
        EXPECT_FALSE(h.state().overlay.has_value());
        EXPECT_TRUE(h.lastJobIds().empty());
    }
}

// Sign-in replaces the failure message with the sign-in overlay instead of just closing it, so an
// overlay is still present afterwards.
TEST(FailureFixTest, SignInStartsTheSignIn) {
    AppStoreHarness h(showing(failureMessage({FailureFix::signIn()})));
    h.send(OverlayAction::ApplyFix{FailureFix::signIn()});
    ASSERT_TRUE(h.state().overlay.has_value());
    EXPECT_EQ(h.state().overlay->kind(), Overlay::Kind::signIn);
}

// Applying useRemoteURL takes two sends. The first turns the failure message into a confirmation,
// which is still of kind message. The second, from that confirmation, closes it and starts the
// "remote" job. The job sets origin and then reads it back. The workspace keeps the read-back
// address when there is one, and otherwise the requested address, whether the read failed or
// returned nothing. When setting fails, the read is skipped, the old address stays, and the
// toast's last field is true.
TEST(FailureFixTest, UsingAnotherRemoteAddressPointsOriginAtIt) {
    const std::string moved = "https://example.com/owner/moved.git";
    const core::GitError refused = core::GitError::invalidArgument("no such remote");
    struct Case {
        const char* name;
        std::optional<std::string> readBack;
        bool readFails;
        bool setFails;
        Calls calls;
        std::optional<std::string> remoteURL;
        std::optional<Toast> toast;
    };
    const Case cases[] = {
        {"as git reads it back", "https://example.com/owner/moved", false, false,
         {"setRemoteURL /r origin " + moved, "remoteURL /r origin"}, "https://example.com/owner/moved",
         Toast{1, core::Text::toastRemoteChanged(moved), false}},
        {"reading back fails", std::nullopt, true, false, {"setRemoteURL /r origin " + moved, "remoteURL /r origin"},
         moved, Toast{1, core::Text::toastRemoteChanged(moved), false}},
        {"reading back gives nothing", std::nullopt, false, false,
         {"setRemoteURL /r origin " + moved, "remoteURL /r origin"}, moved,
         Toast{1, core::Text::toastRemoteChanged(moved), false}},
        {"setting fails", std::nullopt, false, true, {"setRemoteURL /r origin " + moved},
         "git@example.com:owner/r.git", Toast{1, core::Text::raw(ErrorText::describe(refused)), true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(showing(failureMessage({FailureFix::useRemoteURL(moved)})));
        h.fakes.repository->answers.remoteURL = c.readBack;
        if (c.readFails) h.fakes.repository->fail("remoteURL", refused);
        if (c.setFails) h.fakes.repository->fail("setRemoteURL", refused);
        h.send(OverlayAction::ApplyFix{FailureFix::useRemoteURL(moved)});
        ASSERT_TRUE(h.state().overlay.has_value());
        EXPECT_EQ(h.state().overlay->kind(), Overlay::Kind::message);
        h.send(OverlayAction::ApplyFix{FailureFix::useRemoteURL(moved)});
        EXPECT_FALSE(h.state().overlay.has_value());
        EXPECT_EQ(h.lastJobIds(), Ids{"remote"});
        // Pending jobs are settled except the long-lived ones plus "toast" and "checks". Only the
        // remote job and what it sends are played before the calls, address and toast are
        // compared.
        auto skipping = AppStoreHarness::longLivedJobs();
        skipping.insert("toast");
        skipping.insert("checks");
        h.settle(skipping);
        EXPECT_EQ(h.fakes.repository->calls(), c.calls);
        EXPECT_EQ(h.state().workspace->remoteURL, c.remoteURL);
        EXPECT_EQ(h.state().toast, c.toast);
    }
}

// A server's "repository moved" names the new address: before origin
// points there, the address is shown whole with the current one, and a
// new host is said plainly. Nothing changes until it is applied from there.
TEST(FailureFixTest, ANewRemoteAddressIsShownBeforeItIsSet) {
    // Each expected confirmation body is built from the current address, the new one and
    // otherHost. otherHost is empty when the host matches without regard to case, as with
    // EXAMPLE.com against example.com. It names the new host when that differs, even when the new
    // host merely begins with the current one. With "?" before "@", the whole address is given as
    // otherHost. No job or repository call runs until the confirmation is applied.
    const std::string current = "git@example.com:owner/r.git";
    struct Case {
        std::string url;
        std::optional<std::string> otherHost;
    };
    const Case cases[] = {
        {"https://example.com/owner/moved.git", std::nullopt},
        {"https://EXAMPLE.com/owner/moved.git", std::nullopt},
        {"https://evil.example/owner/r.git", "evil.example"},
        {"https://example.com.evil.example/owner/r.git", "example.com.evil.example"},
        {"https://evil?@example.com/owner/r.git", "https://evil?@example.com/owner/r.git"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const FailureFix fix = FailureFix::useRemoteURL(c.url);
        AppStoreHarness h(showing(failureMessage({fix})));
        h.send(OverlayAction::ApplyFix{fix});
        EXPECT_EQ(h.state().overlay,
                  Overlay::message(core::Text::remoteChangeTitle(),
                                   core::Text::remoteChangeBody(current, c.url, c.otherHost), {fix}));
        EXPECT_TRUE(h.lastJobIds().empty());
        EXPECT_TRUE(h.fakes.repository->calls().empty());
    }
    // The English rendering is checked directly. It names the other host, and it puts the new
    // address, the words "instead of" and the current address on successive lines.
    const std::string english =
        core::Text::remoteChangeBody(current, "https://evil.example/o/r.git", "evil.example").english();
    EXPECT_NE(english.find("another host: evil.example"), std::string::npos) << english;
    EXPECT_NE(english.find("https://evil.example/o/r.git\ninstead of\n" + current), std::string::npos) << english;
}

// Two IPv6 hosts differ as wholes, not by their first group.
TEST(FailureFixTest, AnotherIPv6HostIsSaidPlainly) {
    // Bracketed hosts are compared as whole strings. The same host with another path gives no
    // otherHost, while [2001:db8::66] shares its leading groups with [2001:db8::1] and is still
    // named as another host.
    const std::string current = "https://[2001:db8::1]/owner/r.git";
    struct Case {
        std::string url;
        std::optional<std::string> otherHost;
    };
    const Case cases[] = {
        {"https://[2001:db8::1]/owner/moved.git", std::nullopt},
        {"https://[2001:db8::66]/owner/r.git", "[2001:db8::66]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const FailureFix fix = FailureFix::useRemoteURL(c.url);
        AppState given = showing(failureMessage({fix}));
        // Replaces the address set by showing() so that the current host is an IPv6 literal.
        given.workspace->remoteURL = current;
        AppStoreHarness h(std::move(given));
        h.send(OverlayAction::ApplyFix{fix});
        EXPECT_EQ(h.state().overlay,
                  Overlay::message(core::Text::remoteChangeTitle(),
                                   core::Text::remoteChangeBody(current, c.url, c.otherHost), {fix}));
    }
}

// The address is set exactly as it was shown: one holding a character that
// is drawn inert or left out (an escape, a bell, a bidirectional override, a
// zero-width space) is refused, from the failure's message and from the
// confirmation alike, and origin is left as it was.
TEST(FailureFixTest, AnAddressWithCharactersThatCannotBeShownIsNeverSet) {
    // Every address is sent from two starting points: the original failure message and a
    // confirmation already showing it. Both end in the same error message, with no toast, no
    // repository call and origin unchanged, so the check holds at each step.
    const std::string current = "git@example.com:owner/r.git";
    for (const std::string url : {"https://example.com/owner/r\u202Egit.exe", "https://example.com/own\u200Ber/r.git",
                                  "https://example.com/owner/r.git\x1b]8;;https://evil.example\x07",
                                  "https://example.com/owner/r.git\x07"}) {
        SCOPED_TRACE(url);
        const FailureFix fix = FailureFix::useRemoteURL(url);
        for (const Overlay& from :
             {failureMessage({fix}), Overlay::message(core::Text::remoteChangeTitle(),
                                                      core::Text::remoteChangeBody(current, url, std::nullopt), {fix})}) {
            AppStoreHarness h(showing(from));
            h.send(OverlayAction::ApplyFix{fix});
            EXPECT_EQ(h.state().overlay,
                      Overlay::message(core::Text::errorTitle(), core::Text::remoteAddressUnshowable()));
            EXPECT_FALSE(h.state().toast.has_value());
            EXPECT_TRUE(h.fakes.repository->calls().empty());
            EXPECT_EQ(h.state().workspace->remoteURL, current);
        }
    }
}

}  // namespace
}  // namespace tarv::features
