// A dialog the user did not open (a notice, a failure, git's question)
// never takes a key typed before it was drawn, and waits while the user
// types in a text field of the screen until they leave it or stop typing
// for a moment, on the injected clock.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/Overlay/DialogTurn.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using namespace std::chrono_literals;
using tarv::testing::AppStoreHarness;
using Kind = core::CredentialPrompt::Kind;
using WA = WorkspaceAction;

const core::CredentialPrompt password{4, Kind::password, "Password for 'https://host': ", "https://host"};

AppAction typed(const char* text) { return AppAction::Edit{core::TextEdit::insert(text)}; }

// An open workspace past onboarding, the focus on `focus`.
AppState focusedOn(WorkspaceFocus focus) {
    AppState state = withWorkspace();
    state.onboarding.step = OnboardingState::Step::done();
    state.workspace->focus = focus;
    return state;
}

std::optional<Overlay::Kind> kindShown(const AppStoreHarness& h) {
    if (!h.state().overlay) return std::nullopt;
    return h.state().overlay->kind();
}

bool timerSet(const AppStoreHarness& h) {
    const auto& jobs = h.lastJobIds();
    return std::find(jobs.begin(), jobs.end(), "dialogTurn") != jobs.end();
}

// What comes while the user may be typing: the dialog shows at once, or
// waits (and a timer is set for the end of the quiet time).
TEST(DialogTurnTest, ADialogTheUserDidNotOpenWaitsWhileTheyTypeInAField) {
    struct Case {
        const char* name;
        WorkspaceFocus focus;
        bool filtering;
        std::optional<std::chrono::milliseconds> typedAgo;
        bool waits;
    };
    const Case cases[] = {
        {"typing the summary", WorkspaceFocus::summary, false, 200ms, true},
        {"typing the description", WorkspaceFocus::description, false, 999ms, true},
        {"typing the file filter", WorkspaceFocus::files, true, 10ms, true},
        {"the summary, quiet for a second", WorkspaceFocus::summary, false, 1000ms, false},
        {"the summary, nothing typed yet", WorkspaceFocus::summary, false, std::nullopt, false},
        {"typed, then left for the file list", WorkspaceFocus::files, false, 10ms, false},
        {"typed, then in the diff", WorkspaceFocus::diff, false, 10ms, false},
    };
    const AppAction failure = WA::MergeFailed{"merge refused"};
    const AppAction question = AppAction::CredentialRequested{password};
    for (const auto& c : cases) {
        for (const AppAction* comes : {&failure, &question}) {
            SCOPED_TRACE(std::string(c.name) + (comes == &failure ? ", a failure" : ", git's question"));
            AppState state = focusedOn(c.focus);
            state.workspace->changes.isFilterFocused = c.filtering;
            AppStoreHarness h(std::move(state));
            if (c.typedAgo) {
                h.send(typed("x"));
                h.fakes.clock->advance(*c.typedAgo);
            }
            h.send(*comes);
            EXPECT_EQ(kindShown(h).has_value(), !c.waits);
            EXPECT_EQ(timerSet(h), c.waits);
            if (!c.waits) {
                EXPECT_TRUE(h.state().overlay->unseen) << "keys typed before it is drawn are not its";
                continue;
            }
            h.fakes.clock->advance(1s);
            h.send(AppAction::TypingPaused{});
            ASSERT_TRUE(kindShown(h));
            EXPECT_EQ(*kindShown(h), comes == &failure ? Overlay::Kind::message : Overlay::Kind::credentials);
            EXPECT_TRUE(h.state().overlay->unseen);
        }
    }
}

// Each keystroke sets the quiet time's timer anew (a timer replaced never
// fires); leaving the field shows what waited at once; git's question goes
// before a message.
TEST(DialogTurnTest, TypingOnHoldsItAndLeavingTheFieldLetsItShow) {
    for (const bool leaves : {false, true}) {
        SCOPED_TRACE(leaves ? "the user leaves the field" : "the user stops typing");
        AppStoreHarness h(focusedOn(WorkspaceFocus::summary));
        h.send(typed("F"));
        h.send(WA::MergeFailed{"merge refused"});
        h.send(AppAction::CredentialRequested{password});
        for (const char* letter : {"i", "x", " ", "t"}) {
            h.fakes.clock->advance(600ms);
            h.send(typed(letter));
            EXPECT_FALSE(h.state().overlay);
            EXPECT_TRUE(timerSet(h)) << "the quiet time counts from the newest keystroke";
        }
        EXPECT_EQ(h.state().workspace->summary.text(), "Fix t");
        if (leaves) {
            h.send(WA::Focus{WorkspaceFocus::files});
        } else {
            ASSERT_TRUE(h.runJob("dialogTurn"));
            h.drain();
        }
        EXPECT_EQ(kindShown(h), Overlay::Kind::credentials) << "git waits on its question: it goes first";
        h.send(OverlayAction::Dismiss{});
        EXPECT_EQ(kindShown(h), Overlay::Kind::message);
    }
}

// Keys the user typed before the dialog was drawn go to the field under
// it; once a frame showing it was written, the dialog takes them.
TEST(DialogTurnTest, KeysBeforeTheDialogWasDrawnGoToTheFieldUnderIt) {
    struct Case {
        const char* name;
        AppAction comes;
        Overlay::Kind kind;
    };
    const Case cases[] = {
        {"a failure", WA::MergeFailed{"merge refused"}, Overlay::Kind::message},
        {"git's password question", AppAction::CredentialRequested{password}, Overlay::Kind::credentials},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(focusedOn(WorkspaceFocus::summary));
        h.send(c.comes);
        ASSERT_EQ(kindShown(h), c.kind);
        h.send(typed("a"));
        h.send(AppAction::Pasted{"bc"});
        EXPECT_EQ(h.state().workspace->summary.text(), "abc");
        h.send(AppAction::OverlayDrawn{});
        EXPECT_FALSE(h.state().overlay->unseen);
        h.send(typed("d"));
        EXPECT_EQ(h.state().workspace->summary.text(), "abc") << "drawn: the dialog has the keys";
        if (const auto* question = std::get_if<CredentialPromptState>(&h.state().overlay->value)) {
            EXPECT_EQ(question->input.text(), "d");
        }
    }
}

// A message that comes while the user types into a dialog they opened
// waits for it (as before); one that comes over a list browsed without
// typing takes its place, as a dialog not drawn yet.
TEST(DialogTurnTest, ADialogTheUserOpenedHoldsItsKeysAndAListGivesWay) {
    NewBranchState typing;
    typing.name.setText("feature/half-typ");
    struct Case {
        const char* name;
        Overlay open;
        bool waits;
    };
    const Case cases[] = {
        {"the new branch prompt", typing, true},
        {"the palette", PaletteState(), true},
        {"the tag picker", TagPickerState(std::vector<core::Tag>{}), false},
    };
    for (const auto& c : cases) {
        for (const bool question : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (question ? ", git's question" : ", a failure"));
            AppState state = focusedOn(WorkspaceFocus::files);
            state.overlay = c.open;
            AppStoreHarness h(std::move(state));
            if (question) {
                h.send(AppAction::CredentialRequested{password});
            } else {
                h.send(WA::MergeFailed{"merge refused"});
            }
            if (c.waits) {
                EXPECT_TRUE(h.state().overlay == c.open);
                EXPECT_FALSE(h.state().overlay->unseen);
                h.send(typed("o"));
                EXPECT_TRUE(h.state().overlay != c.open) << "the user's dialog still takes what they type";
                h.send(OverlayAction::Dismiss{});
            }
            ASSERT_TRUE(h.state().overlay);
            EXPECT_EQ(h.state().overlay->kind(), question ? Overlay::Kind::credentials : Overlay::Kind::message);
            EXPECT_TRUE(h.state().overlay->unseen);
        }
    }
}

}  // namespace
}  // namespace tarv::features
