// Every credential prompt git asks is answered once: by the user in its
// overlay, or with nothing (a cancellation) as soon as its overlay leaves
// the screen any other way, the queued prompts behind it following.
#include <gtest/gtest.h>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvFeatures/App/AppReducer.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;
using Responses = std::vector<tarv::testing::FakeCredentialBroker::Response>;
using Kind = core::CredentialPrompt::Kind;

// Builds a prompt that differs from the others only by its id, and by its kind when one is given.
// The text and host are the same each time, so the tests below tell prompts apart by id alone.
core::CredentialPrompt promptOf(std::int64_t id, Kind kind = Kind::password) {
    return core::CredentialPrompt{id, kind, "Password for 'https://host': ", "https://host"};
}

// A workspace with prompt 1 on screen and `queued` waiting behind it.
AppState promptShown(std::vector<core::CredentialPrompt> queued) {
    // The workspace is set past onboarding, so the only overlay on screen is the one set next.
    AppState state = withWorkspace();
    state.onboarding.step = OnboardingState::Step::done();
    state.overlay = CredentialPromptState(promptOf(1));
    // The queue is kept in order: the first entry is the next to show once prompt 1 leaves the
    // screen.
    state.pendingCredentials = std::move(queued);
    return state;
}

// The kind of the overlay on screen; none without one.
std::optional<Overlay::Kind> kindShown(const AppStoreHarness& h) {
    // No overlay, no kind; `kindShown` and `promptShownID` both read this way.
    if (!h.state().overlay) return std::nullopt;
    return h.state().overlay->kind();
}

std::optional<std::int64_t> promptShownID(const AppStoreHarness& h) {
    if (!h.state().overlay) return std::nullopt;
    // `get_if` yields null when the overlay holds another kind of state, such as a context menu or
    // help. The id is then empty, just as it is with no overlay at all.
    const auto* shown = std::get_if<CredentialPromptState>(&h.state().overlay->value);
    return shown ? std::optional<std::int64_t>(shown->prompt.id) : std::nullopt;
}

// Every case starts with prompt 1 shown and prompt 2 queued. An overlay that replaces the prompt,
// like a menu or help, cancels 1 and then 2, in that order. An empty menu, a checked repository or
// a finished clone cancels only 1, and 2 comes forward.
TEST(CredentialQueueTest, APromptLeavingTheScreenUnansweredIsCancelledAtOnce) {
    struct Case {
        const char* name;
        AppAction action;
        std::optional<Overlay::Kind> shown;
        std::optional<std::int64_t> promptShown;
        Responses responses;
    };
    const Case cases[] = {
        {"a context menu opens over it", AppAction::OpenContextMenu{{core::AppCommand::refresh}, 3, 4, std::nullopt},
         Overlay::Kind::contextMenu, std::nullopt, {{1, std::nullopt}, {2, std::nullopt}}},
        {"an empty context menu closes it", AppAction::OpenContextMenu{{}, 3, 4, std::nullopt},
         Overlay::Kind::credentials, 2, {{1, std::nullopt}}},
        {"a command opens its overlay", AppAction::Command{core::AppCommand::help}, Overlay::Kind::help,
         std::nullopt, {{1, std::nullopt}, {2, std::nullopt}}},
        {"another repository is opened", AppAction::RepositoryChecked{"/other", true}, Overlay::Kind::credentials, 2,
         {{1, std::nullopt}}},
        {"a finished clone opens its repository", OverlayAction::CloneFinished{"/other"}, Overlay::Kind::credentials,
         2, {{1, std::nullopt}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(promptShown({promptOf(2)}));
        h.send(c.action);
        EXPECT_EQ(kindShown(h), c.shown);
        EXPECT_EQ(promptShownID(h), c.promptShown);
        // This holds in every case: prompt 2 is either on screen or already cancelled.
        EXPECT_TRUE(h.state().pendingCredentials.empty()) << "nothing waits where nobody can see it";
        h.settle();
        // The responses are read only after `settle`, and they are compared in order.
        EXPECT_EQ(h.fakes.credentials->responses(), c.responses);
    }
}

// This is the same replacement as in the table above, but with nothing queued. No prompt comes
// forward, so no overlay is left, while the new workspace path is already set.
TEST(CredentialQueueTest, APromptAloneIsCancelledWhenItsRepositoryIsReplaced) {
    AppStoreHarness h(promptShown({}));
    h.send(AppAction::RepositoryChecked{"/other", true});
    EXPECT_EQ(h.state().workspace->path, "/other");
    EXPECT_FALSE(h.state().overlay);
    h.settle();
    EXPECT_EQ(h.fakes.credentials->responses(), (Responses{{1, std::nullopt}}));
}

// Only Dismiss and Confirm answer prompt 1, as a cancellation or with a value, and each brings
// prompt 2 forward. Every other action leaves 1 on screen and sends nothing.
TEST(CredentialQueueTest, ThePromptsOwnAnswersAndOtherInputAnswerNothingMore) {
    struct Case {
        const char* name;
        AppAction action;
        std::optional<std::int64_t> promptShown;
        Responses responses;
    };
    const Case cases[] = {
        {"dismissed", OverlayAction::Dismiss{}, 2, {{1, std::nullopt}}},
        {"confirmed", OverlayAction::Confirm{}, 2, {{1, "yes"}}},
        {"typing", AppAction::Edit{core::TextEdit::insert("pw")}, 1, {}},
        {"a list gesture", OverlayAction::MoveSelection{1}, 1, {}},
        {"a result for another overlay", OverlayAction::CloneFailed{core::Text::raw("no")}, 1, {}},
        {"a toast", AppAction::Notice{core::Text::raw("fetched"), false}, 1, {}},
        {"a failure message, which waits for the question",
         OverlayAction::PublishFailed{core::Text::raw("rejected")}, 1, {}},
        {"the clock", AppAction::Tick{}, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(promptShown({promptOf(2)}));
        h.send(c.action);
        EXPECT_EQ(promptShownID(h), c.promptShown);
        // `settle` is given named jobs here, unlike the bare `settle()` in the other tests.
        h.settle({"credentials", "watcher", "autofetch", "toast"});
        EXPECT_EQ(h.fakes.credentials->responses(), c.responses);
    }
}

// A prompt whose git ended (the broker answered it with nothing) leaves the
// queue or the screen, and nothing more is sent for it; what comes in its
// place takes no key meant for it.
TEST(CredentialQueueTest, APromptWhoseGitEndedLeavesTheQueueOrTheScreen) {
    // `ended` is the id whose git finished. `stillQueued` counts what is left behind the shown
    // prompt. `keysGoNowhere` is expected true only when the prompt on screen was replaced or
    // removed.
    struct Case {
        const char* name;
        std::vector<core::CredentialPrompt> queued;
        std::int64_t ended;
        std::optional<std::int64_t> promptShown;
        std::size_t stillQueued;
        bool keysGoNowhere;
    };
    // For example, ending prompt 2 out of the queue {2, 3} leaves 1 shown and 3 queued, a size of
    // 1. Ending id 9, which is neither shown nor queued, changes nothing.
    const Case cases[] = {
        {"shown, another queued: that one comes", {promptOf(2)}, 1, 2, 0, true},
        {"shown alone: taken away", {}, 1, std::nullopt, 0, true},
        {"queued: the one shown stays", {promptOf(2), promptOf(3)}, 2, 1, 1, false},
        {"unknown: nothing changes", {promptOf(2)}, 9, 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(promptShown(c.queued));
        h.send(AppAction::CredentialEnded{c.ended});
        EXPECT_EQ(promptShownID(h), c.promptShown);
        EXPECT_EQ(h.state().pendingCredentials.size(), c.stillQueued);
        EXPECT_EQ(h.state().keysGoNowhere(), c.keysGoNowhere);
        h.settle({"credentials", "watcher", "autofetch", "toast", "dialogSeen"});
        // An ended prompt is already answered by the broker, so no case sends anything to it.
        EXPECT_TRUE(h.fakes.credentials->responses().empty());
    }
}

// No prompt is on screen here. Prompts 5 and 6 wait behind a sign-in overlay.
TEST(CredentialQueueTest, PromptsQueuedBehindTheSignInFollowWhatReplacesIt) {
    struct Case {
        const char* name;
        AppAction action;
        std::optional<std::int64_t> promptShown;
        Responses responses;
    };
    // A tick keeps the sign-in and sends nothing. A menu replaces it, and both queued prompts are
    // cancelled, 5 then 6. Opening another repository drops the sign-in and shows 5, cancelling
    // nothing.
    const Case cases[] = {
        {"the sign-in stays", AppAction::Tick{}, std::nullopt, {}},
        {"a menu replaces it", AppAction::OpenContextMenu{{core::AppCommand::refresh}, 0, 0, std::nullopt},
         std::nullopt, {{5, std::nullopt}, {6, std::nullopt}}},
        {"another repository is opened", AppAction::RepositoryChecked{"/other", true}, 5, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.onboarding.step = OnboardingState::Step::done();
        state.overlay = SignInState();
        state.pendingCredentials = {promptOf(5), promptOf(6)};
        AppStoreHarness h(std::move(state));
        h.send(c.action);
        EXPECT_EQ(promptShownID(h), c.promptShown);
        h.settle();
        EXPECT_EQ(h.fakes.credentials->responses(), c.responses);
    }
}

// A clone over http asks for a password: the question takes the clone
// prompt's place while the clone runs. Only the user closing the prompt
// drops the clone's result.
TEST(CredentialQueueTest, AClonesQuestionDoesNotLoseTheClonesResult) {
    // `after` lists the actions sent once git's question has taken the place of the running clone
    // prompt. `cloneError` is the error expected in the clone prompt when it is back.
    struct Case {
        const char* name;
        std::vector<AppAction> after;
        const char* workspace;
        std::optional<Overlay::Kind> shown;
        std::optional<core::Text> cloneError;
    };
    // These actions are named once and reused across the case lists.
    const auto finished = OverlayAction::CloneFinished{"/cloned"};
    const auto failed = OverlayAction::CloneFailed{core::Text::raw("denied")};
    const auto answered = OverlayAction::Submitted{};
    const auto dismissed = OverlayAction::Dismiss{};
    // Consider "the user closed the prompt: dropped". Submitting the answer brings the clone
    // prompt back, and dismissing then closes it. The later `CloneFinished` therefore opens
    // nothing, and the workspace stays at /r with no overlay.
    const Case cases[] = {
        {"answered, the clone opens", {answered, finished}, "/cloned", std::nullopt, std::nullopt},
        {"the clone lands under the question", {finished}, "/cloned", std::nullopt, std::nullopt},
        {"answered, the prompt is back", {answered}, "/r", Overlay::Kind::clone, std::nullopt},
        {"cancelled, the failure shows in the prompt", {dismissed, failed}, "/r", Overlay::Kind::clone,
         core::Text::raw("denied")},
        {"a failure under the question shows when it ends", {failed, dismissed}, "/r", Overlay::Kind::clone,
         core::Text::raw("denied")},
        {"a failure replaces what the user opened since", {AppAction::Command{core::AppCommand::help}, failed}, "/r",
         Overlay::Kind::clone, core::Text::raw("denied")},
        {"the user closed the prompt: dropped", {answered, dismissed, finished}, "/r", std::nullopt, std::nullopt},
        {"the user closed the prompt: a failure too", {answered, dismissed, failed}, "/r", std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.onboarding.step = OnboardingState::Step::done();
        ClonePromptState cloning("/src");
        // `isCloning` must be set before the question arrives, so that the clone prompt is waiting
        // on a running clone.
        cloning.isCloning = true;
        state.overlay = cloning;
        AppStoreHarness h(std::move(state));
        h.send(AppAction::CredentialRequested{promptOf(1)});
        // `ASSERT` stops the case here, because every later check assumes the question replaced
        // the clone prompt.
        ASSERT_EQ(promptShownID(h), 1);
        for (const AppAction& action : c.after) h.send(action);
        // /r is expected wherever no finished clone opened its repository.
        EXPECT_EQ(h.state().workspace->path, c.workspace);
        EXPECT_EQ(kindShown(h), c.shown);
        // The clone prompt's fields are checked only when it is back on screen.
        if (kindShown(h) == Overlay::Kind::clone) {
            const auto& prompt = std::get<ClonePromptState>(h.state().overlay->value);
            EXPECT_EQ(prompt.error, c.cloneError);
            // The clone prompt is still cloning exactly when no failure reached it. For example,
            // "answered, the prompt is back" expects no error and `isCloning` true.
            EXPECT_EQ(prompt.isCloning, !c.cloneError.has_value());
            // The destination typed before the question survives the round trip.
            EXPECT_EQ(prompt.destination.text(), "/src");
        }
        // `cloneAside` may be set only while the question is on screen. Once the question leaves
        // by any path, nothing is left aside.
        EXPECT_FALSE(h.state().cloneAside && kindShown(h) != Overlay::Kind::credentials);
    }
}

}  // namespace
}  // namespace tarv::features
