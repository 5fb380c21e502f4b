// Message dialogs go through one queue: none takes the place of another the
// user has not answered, and none is lost when something else takes the
// screen.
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
using WA = WorkspaceAction;

const core::RegistryFailure lockHeld{core::RegistryFailure::Reason::lockHeld, 4242, "/s/repositories.json.lock"};

// An open workspace whose one registry change is not stored yet, so that a
// failure to store it is said.
AppState withUnsavedChange() {
    AppState state = withWorkspace();
    state.onboarding.step = OnboardingState::Step::done();
    state.registryChangesAsked = 1;
    state.registryUnsaved = {core::RegistryChange::Remove{{"/gone"}}};
    return state;
}

// The message on screen (title and body); none when another overlay or
// nothing is.
std::optional<std::pair<core::Text, core::Text>> messageShown(const AppStoreHarness& h) {
    const auto* shown = h.state().overlay ? std::get_if<Overlay::Message>(&h.state().overlay->value) : nullptr;
    if (shown == nullptr) return std::nullopt;
    return std::pair{shown->title, shown->body};
}

struct Notice {
    const char* name;
    AppAction action;
    core::Text title;
    core::Text body;
};

// Two notices that arrive one right after the other, in either order: the
// first stays until the user closes it, then the second shows.
TEST(MessageQueueTest, TwoNoticesArrivingTogetherAreEachShownInTurn) {
    const Notice notSaved{"the list not saved", AppAction::RegistryNotSaved{lockHeld, 1}, core::Text::errorTitle(),
                          core::Text::repositoryListNotSaved(lockHeld, false)};
    const Notice discard{"a discard's failure", WA::DiscardFailed{"index.lock exists"}, core::Text::errorTitle(),
                         core::Text::raw("index.lock exists")};
    const Notice commit{"a commit's failure", WA::CommitFailed{core::Text::raw("hook refused")},
                        core::Text::commitFailedTitle(), core::Text::raw("hook refused")};
    const Notice stash{"a stash's failure", WA::StashOperationFailed{"conflict"}, core::Text::errorTitle(),
                       core::Text::raw("conflict")};
    const std::pair<const Notice*, const Notice*> pairs[] = {
        {&notSaved, &discard}, {&discard, &notSaved}, {&commit, &stash}, {&stash, &commit}};
    for (const auto& [first, second] : pairs) {
        SCOPED_TRACE(std::string(first->name) + ", then " + second->name);
        AppStoreHarness h(withUnsavedChange());
        h.send(first->action);
        h.send(second->action);
        EXPECT_EQ(messageShown(h), std::pair(first->title, first->body));
        h.send(AppAction(OverlayAction::Dismiss{}));
        EXPECT_EQ(messageShown(h), std::pair(second->title, second->body));
        h.send(AppAction(OverlayAction::Confirm{}));
        EXPECT_FALSE(h.state().overlay);
        EXPECT_TRUE(h.state().messagesWaiting.empty());
    }
}

// A message takes the place of a list or menu browsed without typing (the
// failure of what was done there must be seen), and waits behind anything
// the user is still reading, deciding, typing into or answering, which
// keeps what it holds.
TEST(MessageQueueTest, AMessageWaitsBehindWhatTheUserIsInAndReplacesOnlyALooseList) {
    NewBranchState typed;
    typed.name.setText("feature/half-typ");
    struct Case {
        const char* name;
        Overlay open;
        bool waits;
    };
    const Case cases[] = {
        {"the stash picker", StashPickerState({}), false},
        {"the worktree picker", WorktreePickerState({}, core::ListScroll{}), false},
        {"the help sheet", Overlay::Help{}, false},
        {"a prompt being typed", typed, true},
        {"a confirmation", Overlay::ConfirmDiscard{{changed("a.txt")}}, true},
        {"the palette", PaletteState(), true},
        {"git's question",
         CredentialPromptState(core::CredentialPrompt{7, core::CredentialPrompt::Kind::password, "Password: ", "h"}),
         true},
    };
    const AppAction failure = WA::MergeFailed{"merge refused"};
    const auto said = std::pair(core::Text::errorTitle(), core::Text::raw("merge refused"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.onboarding.step = OnboardingState::Step::done();
        state.overlay = c.open;
        AppStoreHarness h(std::move(state));
        h.send(failure);
        if (!c.waits) {
            EXPECT_EQ(messageShown(h), said);
            continue;
        }
        EXPECT_TRUE(h.state().overlay == c.open) << "what the user is in stays as it was";
        EXPECT_EQ(h.state().messagesWaiting.size(), 1u);
        h.send(AppAction(OverlayAction::Dismiss{}));
        EXPECT_EQ(messageShown(h), said);
    }
}

// A message on screen that something other than the user's answer takes
// off (git's question, another repository opened) comes back before any
// that waited behind it.
TEST(MessageQueueTest, AMessageTakenOffTheScreenUnansweredComesBackFirst) {
    const core::CredentialPrompt question{9, core::CredentialPrompt::Kind::password, "Password: ", "h"};
    struct Case {
        const char* name;
        std::vector<AppAction> meanwhile;
    };
    const Case cases[] = {
        {"git asks, the user answers", {AppAction::CredentialRequested{question},
                                        AppAction(OverlayAction::Submitted{})}},
        {"git asks, the user closes the question", {AppAction::CredentialRequested{question},
                                                    AppAction(OverlayAction::Dismiss{})}},
        {"another repository opens", {AppAction::RepositoryChecked{"/other", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(withUnsavedChange());
        h.send(AppAction::RegistryNotSaved{lockHeld, 1});
        h.send(WA::StashOperationFailed{"conflict"});
        for (const AppAction& action : c.meanwhile) h.send(action);
        EXPECT_EQ(messageShown(h),
                  std::pair(core::Text::errorTitle(), core::Text::repositoryListNotSaved(lockHeld, false)));
        h.send(AppAction(OverlayAction::Dismiss{}));
        EXPECT_EQ(messageShown(h), std::pair(core::Text::errorTitle(), core::Text::raw("conflict")));
    }
}

}  // namespace
}  // namespace tarv::features
