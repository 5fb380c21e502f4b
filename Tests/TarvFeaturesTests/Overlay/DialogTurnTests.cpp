// A dialog the user did not open (a notice, a failure, git's question)
// never takes a key typed before a person could have seen it, and waits
// while the user types in a text field of the screen until they leave it or
// stop typing for a moment, on the injected clock; a question of the
// background fetch waits until they leave the field.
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

bool timerSet(const AppStoreHarness& h, const char* id = "dialogTurn") {
    const auto& jobs = h.lastJobIds();
    return std::find(jobs.begin(), jobs.end(), id) != jobs.end();
}

Overlay::Sight sight(const AppStoreHarness& h) { return h.state().overlay->sight; }

// A frame showing the dialog was written, and a person had time to see it.
void drawnAndSeen(AppStoreHarness& h) {
    h.send(AppAction::OverlayDrawn{});
    ASSERT_TRUE(h.runJob("dialogSeen"));
    h.drain();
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
                EXPECT_EQ(sight(h), Overlay::Sight::notDrawn) << "keys typed before it is seen are not its";
                continue;
            }
            h.fakes.clock->advance(1s);
            h.send(AppAction::TypingPaused{});
            ASSERT_TRUE(kindShown(h));
            EXPECT_EQ(*kindShown(h), comes == &failure ? Overlay::Kind::message : Overlay::Kind::credentials);
            EXPECT_EQ(sight(h), Overlay::Sight::notDrawn);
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

// Keys the user typed before a person could have seen the dialog go to
// the field under it: before it was drawn, and for half a second after,
// counted again from each key read meanwhile (the router says so with
// KeyWhileUnseen). Once seen, the dialog takes them.
TEST(DialogTurnTest, KeysBeforeTheDialogCouldBeSeenGoToTheFieldUnderIt) {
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
        h.send(AppAction::KeyWhileUnseen{});
        EXPECT_FALSE(timerSet(h, "dialogSeen")) << "not drawn yet: nothing to count from";
        h.send(typed("a"));
        h.send(AppAction::Pasted{"bc"});
        h.send(AppAction::OverlayDrawn{});
        EXPECT_EQ(sight(h), Overlay::Sight::drawn);
        ASSERT_TRUE(timerSet(h, "dialogSeen"));
        EXPECT_EQ(h.executor().job(h.jobsWithID("dialogSeen").back()).delay, DialogTurn::seenAfter);
        h.send(AppAction::OverlayDrawn{});
        EXPECT_FALSE(timerSet(h, "dialogSeen")) << "later frames count nothing again";
        h.send(AppAction::KeyWhileUnseen{});
        EXPECT_TRUE(timerSet(h, "dialogSeen")) << "a key read meanwhile: half a second again";
        h.send(typed("d"));
        EXPECT_EQ(h.state().workspace->summary.text(), "abcd");
        ASSERT_TRUE(h.runJob("dialogSeen"));
        h.drain();
        EXPECT_EQ(sight(h), Overlay::Sight::seen);
        h.send(typed("e"));
        EXPECT_EQ(h.state().workspace->summary.text(), "abcd") << "seen: the dialog has the keys";
        if (const auto* question = std::get_if<CredentialPromptState>(&h.state().overlay->value)) {
            EXPECT_EQ(question->input.text(), "e");
        }
    }
}

// Where the keys typed before the dialog could be seen go: to the screen
// beneath when that is what they were meant for; nowhere when the dialog
// took the place of an overlay that had them (a picker, a dialog seen), or
// of one that itself covered one, or came where one was just taken away.
TEST(DialogTurnTest, ADialogThatTakesAnOverlaysPlaceLeavesItsKeysNowhere) {
    const auto seenOverlay = [](Overlay overlay) { return std::optional<Overlay>(std::move(overlay)); };
    Overlay coveringMessage = Overlay::message(core::Text::errorTitle(), core::Text::raw("one"));
    coveringMessage.sight = Overlay::Sight::drawn;
    coveringMessage.coversOverlay = true;
    Overlay unseenMessage = Overlay::message(core::Text::errorTitle(), core::Text::raw("one"));
    unseenMessage.sight = Overlay::Sight::notDrawn;
    struct Case {
        const char* name;
        std::optional<Overlay> open;
        bool takenAway;
        bool covers;
    };
    const Case cases[] = {
        {"nothing open", std::nullopt, false, false},
        {"a tag picker the user browses", seenOverlay(TagPickerState(std::vector<core::Tag>{})), false, true},
        {"a message not seen, over the screen", unseenMessage, false, false},
        {"a message not seen, over a picker", coveringMessage, false, true},
        {"a question just taken away", std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = focusedOn(WorkspaceFocus::files);
        state.overlay = c.open;
        if (c.takenAway) state.overlayTakenAway = Overlay::Sight::drawn;
        DialogTurn::putUp(state, Overlay(CredentialPromptState(password)));
        EXPECT_EQ(state.overlay->sight, Overlay::Sight::notDrawn);
        EXPECT_EQ(state.overlay->coversOverlay, c.covers);
        EXPECT_EQ(state.keysGoNowhere(), c.covers);
        EXPECT_FALSE(state.overlayTakenAway);
        EXPECT_FALSE(state.isEditingText()) << "never into the credential field";
    }
}

// An overlay taken away by work the user did not start (a question whose
// git ended) leaves the keys meant for it nowhere until a person could have
// seen it gone; one the keys were not meant for changes nothing.
TEST(DialogTurnTest, KeysMeantForAnOverlayTakenAwayGoNowhereUntilItIsSeenGone) {
    AppState state = focusedOn(WorkspaceFocus::summary);
    state.overlay = CredentialPromptState(password);
    DialogTurn::takeAway(state);
    EXPECT_FALSE(state.overlay);
    EXPECT_EQ(state.overlayTakenAway, Overlay::Sight::notDrawn);
    EXPECT_TRUE(state.keysGoNowhere());
    EXPECT_FALSE(state.isEditingText()) << "the summary beneath takes none of the answer";
    AppStoreHarness h(std::move(state));
    h.send(typed("s3cret"));
    EXPECT_EQ(h.state().workspace->summary.text(), "");
    drawnAndSeen(h);
    EXPECT_FALSE(h.state().overlayTakenAway);
    h.send(typed("x"));
    EXPECT_EQ(h.state().workspace->summary.text(), "x");

    AppState under = focusedOn(WorkspaceFocus::summary);
    under.overlay = Overlay::message(core::Text::errorTitle(), core::Text::raw("one"));
    under.overlay->sight = Overlay::Sight::drawn;
    DialogTurn::takeAway(under);
    EXPECT_FALSE(under.overlayTakenAway) << "its keys went to the summary all along";
    EXPECT_TRUE(under.isEditingText());
}

// A question of work the user did not start never takes the place of a
// text field the user is in, however long they pause: it shows once they
// leave it. It does not take the place of a dialog not seen yet over the
// field either, whose keys still go to the field.
TEST(DialogTurnTest, ABackgroundQuestionWaitsUntilTheUserLeavesTheField) {
    core::CredentialPrompt background = password;
    background.grant.unattended = true;
    for (const bool underNotice : {false, true}) {
        SCOPED_TRACE(underNotice ? "a notice not seen yet over the summary" : "the summary");
        AppStoreHarness h(focusedOn(WorkspaceFocus::summary));
        h.send(typed("Fix"));
        if (underNotice) h.send(AppAction::TypingPaused{});
        if (underNotice) h.send(WA::MergeFailed{"merge refused"});
        h.send(AppAction::CredentialRequested{background});
        for (int pause = 0; pause < 3; ++pause) {
            h.fakes.clock->advance(3s);
            h.send(AppAction::TypingPaused{});
            EXPECT_NE(kindShown(h), Overlay::Kind::credentials) << "a pause is not leaving the field";
            EXPECT_FALSE(timerSet(h)) << "no timer: only leaving the field lets it show";
            h.send(typed(" more"));
        }
        EXPECT_EQ(h.state().pendingCredentials.size(), 1u);
        if (underNotice) {
            drawnAndSeen(h);
            h.send(OverlayAction::Dismiss{});
        }
        EXPECT_NE(kindShown(h), Overlay::Kind::credentials);
        h.send(WA::Focus{WorkspaceFocus::files});
        EXPECT_EQ(kindShown(h), Overlay::Kind::credentials);
        EXPECT_EQ(sight(h), Overlay::Sight::notDrawn);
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
                EXPECT_EQ(sight(h), Overlay::Sight::seen);
                h.send(typed("o"));
                EXPECT_TRUE(h.state().overlay != c.open) << "the user's dialog still takes what they type";
                h.send(OverlayAction::Dismiss{});
            }
            ASSERT_TRUE(h.state().overlay);
            EXPECT_EQ(h.state().overlay->kind(), question ? Overlay::Kind::credentials : Overlay::Kind::message);
            EXPECT_EQ(sight(h), Overlay::Sight::notDrawn);
            EXPECT_EQ(h.state().overlay->coversOverlay, !c.waits) << "it took the picker's place, not the user's";
        }
    }
}

}  // namespace
}  // namespace tarv::features
