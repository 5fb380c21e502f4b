// The background fetch is silent: a question it needs (a passphrase, a
// host key) goes to the user like any other, but once the user cancels one,
// or leaves it unanswered until that fetch ends, later background fetches of
// the repository ask nothing until the user syncs there by hand.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvFeatures/App/AppReducer.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;
using Kind = core::CredentialPrompt::Kind;
using Responses = std::vector<tarv::testing::FakeCredentialBroker::Response>;
using WA = WorkspaceAction;

core::CredentialPrompt backgroundQuestion(std::int64_t id, Kind kind = Kind::passphrase) {
    core::CredentialPrompt prompt{id, kind, "Enter passphrase for key '/k': ", "/k",
                                  core::CredentialPrompt::Asker::ssh};
    prompt.grant.unattended = true;
    return prompt;
}

// A workspace with a remote, past onboarding, browsing its files.
AppState withRemote() {
    AppState state = withWorkspace();
    state.onboarding.step = OnboardingState::Step::done();
    state.workspace->remoteURL = "ssh://git@host/r.git";
    return state;
}

const AppAction fetchFailed = WA::SyncFailed{core::SyncAction::fetch, std::nullopt, "denied", true};

std::optional<std::int64_t> questionShown(const AppStoreHarness& h) {
    const auto* shown = h.state().overlay ? std::get_if<CredentialPromptState>(&h.state().overlay->value) : nullptr;
    return shown ? std::optional<std::int64_t>(shown->prompt.id) : std::nullopt;
}

void settleAnswers(AppStoreHarness& h) { h.settle({"credentials", "watcher", "autofetch", "toast", "sync"}); }

// What the user does with the first background question decides whether the
// next background fetch asks: answering it keeps them asked; cancelling it
// or leaving it open until its fetch ends does not.
TEST(BackgroundQuestionTest, ACancelledOrUnansweredQuestionIsNotAskedByLaterBackgroundFetches) {
    struct Case {
        const char* name;
        std::vector<AppAction> user;
        bool askedAgain;
    };
    const Case cases[] = {
        {"answered",
         {AppAction::OverlayDrawn{}, AppAction::DialogSeen{}, AppAction::Edit{core::TextEdit::insert("pw")},
          OverlayAction::Submitted{}},
         true},
        {"cancelled", {AppAction::OverlayDrawn{}, OverlayAction::Dismiss{}}, false},
        {"left on screen until the fetch ends", {AppAction::OverlayDrawn{}}, false},
        {"a dialog the user opened took its place", {AppAction::Command{core::AppCommand::help}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(withRemote());
        h.send(WA::AutoFetchTick{});
        h.send(AppAction::CredentialRequested{backgroundQuestion(1)});
        ASSERT_EQ(questionShown(h), 1);
        for (const AppAction& action : c.user) h.send(action);
        h.send(fetchFailed);
        EXPECT_NE(questionShown(h), 1) << "nobody waits on it any more";
        settleAnswers(h);
        EXPECT_EQ(h.fakes.credentials->responses().size(), 1u) << "answered once";

        h.send(WA::AutoFetchTick{});
        h.send(AppAction::CredentialRequested{backgroundQuestion(2)});
        EXPECT_EQ(questionShown(h) == 2, c.askedAgain);
        settleAnswers(h);
        if (!c.askedAgain) {
            EXPECT_EQ(h.fakes.credentials->responses().back(), (tarv::testing::FakeCredentialBroker::Response{2, std::nullopt}));
        }
    }
}

// A question leaves the screen when its git ends, and one left unanswered
// counts as declined: its git ended (the broker answered it with nothing),
// the next tick replaced the fetch that asked it (that fetch reports
// nothing), or its fetch failed. No answer typed afterwards reaches a git
// that is gone, and the next background fetch asks nothing.
TEST(BackgroundQuestionTest, AQuestionLeavesWithItsGitAndCountsAsDeclined) {
    struct Case {
        const char* name;
        AppAction ends;
        bool fetchGoesOn;  // the fetch still runs (another git of it may follow)
        Responses answered;
    };
    const Case cases[] = {
        {"its git ended", AppAction::CredentialEnded{1}, true, {}},
        {"the next tick replaced its fetch", WA::AutoFetchTick{}, false, {{1, std::nullopt}}},
        {"its fetch failed", fetchFailed, false, {{1, std::nullopt}}},
    };
    for (const auto& c : cases) {
        for (const bool shown : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (shown ? ", shown" : ", queued behind another"));
            AppStoreHarness h(withRemote());
            core::CredentialPrompt other = backgroundQuestion(7);
            other.grant.unattended = false;
            if (!shown) h.send(AppAction::CredentialRequested{other});
            h.send(WA::AutoFetchTick{});
            h.send(AppAction::CredentialRequested{backgroundQuestion(1)});
            ASSERT_EQ(questionShown(h), shown ? 1 : 7);
            h.send(AppAction::OverlayDrawn{});
            h.send(AppAction::DialogSeen{});
            h.send(c.ends);
            EXPECT_NE(questionShown(h), 1);
            EXPECT_TRUE(h.state().pendingCredentials.empty()) << "nothing of it waits behind";
            if (shown) {
                EXPECT_TRUE(h.state().keysGoNowhere()) << "what was typed for it reaches nothing else";
            }
            settleAnswers(h);
            Responses expected = c.answered;
            EXPECT_EQ(h.fakes.credentials->responses(), expected);
            if (c.fetchGoesOn) h.send(fetchFailed);
            h.send(WA::AutoFetchTick{});
            h.send(AppAction::CredentialRequested{backgroundQuestion(2)});
            EXPECT_NE(questionShown(h), 2) << "declined: the next fetch asks nothing";
        }
    }
}

// A sync the user starts asks again, and the question of the background
// fetch it replaces is withdrawn (its git is stopped) without counting as
// declined.
TEST(BackgroundQuestionTest, ASyncByHandAsksAgainAndWithdrawsTheReplacedFetchsQuestion) {
    AppStoreHarness h(withRemote());
    h.send(WA::AutoFetchTick{});
    h.send(AppAction::CredentialRequested{backgroundQuestion(1)});
    h.send(OverlayAction::Dismiss{});
    h.send(fetchFailed);
    h.send(WA::AutoFetchTick{});
    h.send(AppAction::CredentialRequested{backgroundQuestion(2)});
    EXPECT_FALSE(h.state().overlay) << "declined: nothing asked";

    h.send(WA::Sync{core::SyncAction::fetch});
    h.send(WA::SyncFailed{core::SyncAction::fetch, std::nullopt, "denied", false});
    h.send(OverlayAction::Dismiss{});  // the failure's message
    h.send(WA::AutoFetchTick{});
    h.send(AppAction::CredentialRequested{backgroundQuestion(3)});
    EXPECT_EQ(questionShown(h), 3) << "asked again after the sync by hand";

    h.send(AppAction::OverlayDrawn{});
    h.send(WA::Sync{core::SyncAction::fetch});
    EXPECT_FALSE(questionShown(h)) << "the replaced fetch's question is withdrawn";
    h.send(WA::SyncFinished{core::SyncAction::fetch, false});
    h.send(WA::AutoFetchTick{});
    h.send(AppAction::CredentialRequested{backgroundQuestion(4)});
    EXPECT_EQ(questionShown(h), 4) << "a withdrawn question declines nothing";
    settleAnswers(h);
    EXPECT_EQ(h.fakes.credentials->responses(),
              (Responses{{1, std::nullopt}, {2, std::nullopt}, {3, std::nullopt}}));
}

// The questions of a sync the user started are never declined for good.
TEST(BackgroundQuestionTest, AQuestionOfTheUsersOwnSyncIsAskedEachTime) {
    core::CredentialPrompt own = backgroundQuestion(1);
    own.grant.unattended = false;
    AppStoreHarness h(withRemote());
    h.send(WA::Sync{core::SyncAction::fetch});
    h.send(AppAction::CredentialRequested{own});
    h.send(OverlayAction::Dismiss{});
    h.send(WA::SyncFailed{core::SyncAction::fetch, std::nullopt, "denied", false});
    h.send(OverlayAction::Dismiss{});
    h.send(WA::Sync{core::SyncAction::fetch});
    own.id = 2;
    h.send(AppAction::CredentialRequested{own});
    EXPECT_EQ(questionShown(h), 2);
}

}  // namespace
}  // namespace tarv::features
