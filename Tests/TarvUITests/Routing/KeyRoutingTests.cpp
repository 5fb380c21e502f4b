/*
 * Table-driven tests of how the UI's input router turns a key or other input event into an ordered
 * list of actions, given an application state and a keymap. Each case builds its state through its
 * own factory, so no case reuses state from another. The router's result is compared with the
 * expected actions, and the case name labels any failure. The tables cover the launching, welcome,
 * onboarding and workspace phases, overlays and whether they have been seen, focused text fields,
 * keymap overrides, the too-small-terminal notice and the state-free mapping from a key to a text
 * edit. Most cases call the static `routeKey`, while the too-small test calls `route` on an
 * `InputRouter` instance with a frame size.
 */
#include <functional>

#include <gtest/gtest.h>

#include "TarvUITests/Routing/RoutingFixtures.hpp"
#include "TarvCore/Rules/KeyChordParser.hpp"

namespace tarv::ui {
namespace {

using core::AppCommand;
using core::TextEdit;
using features::AppAction;
using features::AppState;
using features::OnboardingAction;
using features::Overlay;
using features::OverlayAction;
using features::WorkspaceAction;
using features::WorkspaceFocus;
using terminal::KeyCode;
using terminal::Modifiers;
using namespace fixtures;

// One row of a routing table. The name is streamed into the failure message, and the key is routed
// against the state that `state` returns.
struct KeyCase {
    const char* name;
    // A `std::function` lets plain fixture functions such as `workspace` and capturing lambdas sit
    // in the same field.
    std::function<AppState()> state;
    terminal::KeyEvent key;
    // The actions are compared in order. An empty list means the key must produce no action at
    // all.
    Actions expected;
};

// Shorthands that keep the expected-action lists short: a keymap command, a text edit, and typed
// text wrapped as an edit.
AppAction command(AppCommand c) { return AppAction::Command{c}; }
AppAction edit(TextEdit e) { return AppAction::Edit{std::move(e)}; }
// An expected `insert("q")` means the key was typed into whatever field has focus rather than
// acting as a command.
AppAction insert(const char* text) { return edit(TextEdit::insert(text)); }

// Runs a whole table against one keymap, which is `Keymap::standard()` unless a test passes
// overrides. `EXPECT_EQ` rather than `ASSERT_EQ` lets every case run even after one fails.
void expectRoutes(const std::vector<KeyCase>& cases, const Keymap& keymap = Keymap::standard()) {
    for (const KeyCase& c : cases) {
        // The state is built fresh for each case, just before routing.
        const AppState state = c.state();
        EXPECT_EQ(InputRouter::routeKey(c.key, state, keymap), c.expected) << c.name;
    }
}

// Starts from the workspace fixture and only moves focus. The `->` relies on `workspace()` filling
// in the workspace member.
AppState focused(WorkspaceFocus focus) {
    AppState state = workspace();
    state.workspace->focus = focus;
    return state;
}

// Marks the changes filter as focused and leaves the fixture's focus unchanged. The filter cases
// below expect Enter only to unfocus the filter, and `j` to be typed into it.
AppState filtering() {
    AppState state = workspace();
    state.workspace->changes.isFilterFocused = true;
    return state;
}

// A description of two lines with the cursor at the end of `row`.
AppState describing(std::int64_t row) {
    // Row 0 gives the one-line text "first", where Up is expected to leave for the summary. Any
    // other row gives "first\nsecond", where Up on the second row stays a `moveUp` edit.
    AppState state = focused(WorkspaceFocus::description);
    state.workspace->description = core::EditableText(row == 0 ? "first" : "first\nsecond", true);
    return state;
}

// In the workspace `q` goes through the keymap as the quit command, while ctrl-Q yields `Quit`
// directly. While launching, both give `Quit` and every other key is dropped. An open tag picker
// swallows even ctrl-Q and F5. Escape with alt held still dismisses the help overlay.
TEST(KeyRouting, PhaseAndOverlayDecideWhoSeesTheKey) {
    expectRoutes({
        {"workspace: q is the quit command", workspace, ch("q"), {command(AppCommand::quit)}},
        {"workspace: ctrl-Q quits at once", workspace, ctrl("q"), {AppAction::Quit{}}},
        {"workspace: j moves in the files list", workspace, ch("j"), {WorkspaceAction::MoveFileSelection{1}}},
        {"workspace: unbound key", workspace, ch("z"), {}},
        {"launching: q", launching, ch("q"), {AppAction::Quit{}}},
        {"launching: ctrl-Q", launching, ctrl("q"), {AppAction::Quit{}}},
        {"launching: r", launching, ch("r"), {}},
        {"launching: enter", launching, key(KeyCode::enter()), {}},
        {"launching: ctrl-P", launching, ctrl("p"), {}},
        {"tag picker: q does nothing", [] { return workspaceWith(features::TagPickerState()); }, ch("q"), {}},
        {"tag picker: ctrl-Q does not quit", [] { return workspaceWith(features::TagPickerState()); }, ctrl("q"), {}},
        {"tag picker: refresh is not reached", [] { return workspaceWith(features::TagPickerState()); },
         key(KeyCode::function(5)), {}},
        {"any overlay: escape with a modifier dismisses", [] { return workspaceWith(Overlay::Help{}); },
         key(KeyCode::escape(), Modifiers::alt), {OverlayAction::Dismiss{}}},
        {"overlay above the welcome screen", [] {
             // On the welcome screen alone, `a` is the add-repository command (see the welcome
             // test). The empty result here shows that the help overlay above it takes the key.
             AppState state = welcome();
             state.overlay = Overlay::Help{};
             return state;
         }, ch("a"), {}},
    });
}

// Puts the focused workspace into a fetch, which is what makes Esc a cancel where it means nothing
// else.
AppState syncing(WorkspaceFocus focus) {
    AppState state = focused(focus);
    state.workspace->sync.activity = features::SyncState::Activity::fetching;
    return state;
}

AppState waitingForTheTurn(AppState state) {
    // Adds one holder of the write turn. The cases expect Esc then to give only
    // `StopWaitingForWriteTurn`, not that plus `CancelSync`, so stopping the wait comes first and
    // alone.
    state.workspace->writeTurnHolders = std::vector<core::MarkHolder>{{4242, "tarv", true}};
    return state;
}

// Esc cancels the sync in progress wherever it means nothing else, and
// stops the waits of writes for another program's turn before that; where
// it goes back (a diff) it goes back first; a text field and an overlay
// keep it.
TEST(KeyRouting, EscapeCancelsTheSyncInProgressWhereItMeansNothingElse) {
    // Esc on the diff goes back to the files list even while a write waits or a fetch runs. In the
    // summary it gives the same two ordered actions as in any text field. Neither case cancels
    // anything.
    expectRoutes({
        {"files list while a write waits", [] { return waitingForTheTurn(syncing(WorkspaceFocus::files)); },
         key(KeyCode::escape()), {WorkspaceAction::StopWaitingForWriteTurn{}}},
        {"diff while a write waits: back to the list",
         [] { return waitingForTheTurn(focused(WorkspaceFocus::diff)); }, key(KeyCode::escape()),
         {WorkspaceAction::Focus{WorkspaceFocus::files}}},
        {"files list while fetching", [] { return syncing(WorkspaceFocus::files); }, key(KeyCode::escape()),
         {WorkspaceAction::CancelSync{}}},
        {"history list while fetching", [] { return syncing(WorkspaceFocus::historyList); }, key(KeyCode::escape()),
         {WorkspaceAction::CancelSync{}}},
        {"files list, nothing running", [] { return focused(WorkspaceFocus::files); }, key(KeyCode::escape()), {}},
        {"files list, the cancel already asked", [] {
             // With the cancel already requested, a second Esc produces nothing rather than asking
             // again.
             AppState state = syncing(WorkspaceFocus::files);
             state.workspace->sync.cancelling = true;
             return state;
         }, key(KeyCode::escape()), {}},
        {"diff while fetching: back to the list", [] { return syncing(WorkspaceFocus::diff); },
         key(KeyCode::escape()), {WorkspaceAction::Focus{WorkspaceFocus::files}}},
        {"summary while fetching: leaves the field", [] { return syncing(WorkspaceFocus::summary); },
         key(KeyCode::escape()),
         {WorkspaceAction::SetFilterFocused{false}, WorkspaceAction::Focus{WorkspaceFocus::files}}},
        {"an overlay while fetching: dismissed", [] {
             // An overlay over a fetching list takes Esc for itself: dismissal only, and the sync
             // is untouched.
             AppState state = syncing(WorkspaceFocus::files);
             state.overlay = Overlay::Help{};
             return state;
         }, key(KeyCode::escape()), {OverlayAction::Dismiss{}}},
    });
}

// At 20 x 5 only the notice is drawn: a key that would discard or confirm
// something the user cannot see does nothing; quitting still works.
TEST(KeyRouting, BehindTheTooSmallNoticeOnlyQuittingActs) {
    using terminal::InputEvent;
    // Like `KeyCase`, but it holds a whole `InputEvent`, so a paste and a focus change can be
    // checked next to keys.
    struct Case {
        const char* name;
        std::function<AppState()> state;
        InputEvent event;
        Actions expected;
    };
    // Summary focus is the case where plain letters and pastes would normally edit text.
    const auto summary = [] { return focused(WorkspaceFocus::summary); };
    // With the discard confirmation open, `y` would normally confirm.
    const auto confirming = [] { return workspaceWith(Overlay::ConfirmDiscard{}); };
    // Discarding, confirming, typing and pasting all give nothing here. Both `q` and ctrl-Q still
    // quit, even over an overlay or while typing, and a window focus change is still reported.
    const Case cases[] = {
        {"d", workspace, InputEvent::key(ch("d")), {}},
        {"y in the discard confirmation", confirming, InputEvent::key(ch("y")), {}},
        {"typing into the summary", summary, InputEvent::key(ch("x")), {}},
        {"a paste into the summary", summary, InputEvent::paste("x"), {}},
        {"q", workspace, InputEvent::key(ch("q")), {command(AppCommand::quit)}},
        {"ctrl-Q", workspace, InputEvent::key(ctrl("q")), {AppAction::Quit{}}},
        {"ctrl-Q over an overlay", confirming, InputEvent::key(ctrl("q")), {AppAction::Quit{}}},
        {"ctrl-Q while typing", summary, InputEvent::key(ctrl("q")), {AppAction::Quit{}}},
        {"a focus change", workspace, InputEvent::focus(true), {AppAction::WindowFocus{true}}},
    };
    // Each case gets a new router, so no earlier call on a shared instance can affect it.
    for (const auto& c : cases) {
        // The trace adds the case name to every failure raised in this loop iteration.
        SCOPED_TRACE(c.name);
        InputRouter router;
        const AppState state = c.state();
        // The frame is 20 columns by 5 rows, the size at which only the notice is drawn.
        EXPECT_EQ(router.route(c.event, state, frameWith({}, {20, 5})), c.expected);
    }
    // The counter-check uses two sizes large enough for the workspace. It only requires that `d`
    // yields some action, not which one, and one router serves both calls.
    InputRouter router;
    for (const terminal::Size fits : {terminal::Size{50, 14}, terminal::Size{120, 40}}) {
        EXPECT_FALSE(router.route(InputEvent::key(ch("d")), workspace(), frameWith({}, fits)).empty())
            << "d acts once the workspace is drawn";
    }
}

TEST(KeyRouting, KeymapOverridesReachTheWorkspace) {
    // The parse result is dereferenced without a check, so every chord literal given here must
    // parse.
    const auto chord = [](const char* text) { return *core::KeyChordParser::parse(text); };
    // Binding refresh to `R` replaces its default chords rather than adding one: both F5 and `r`
    // then route to nothing.
    const Keymap refreshOnR(Keymap::Overrides{{AppCommand::refresh, {chord("R")}}});
    expectRoutes({
                     {"refresh rebound to R", workspace, ch("R"), {command(AppCommand::refresh)}},
                     {"F5 freed", workspace, key(KeyCode::function(5)), {}},
                     {"r freed", workspace, ch("r"), {}},
                 },
                 refreshOnR);
    // The same holds for quit: once it is bound to `s`, `q` no longer quits.
    const Keymap quitOnS(Keymap::Overrides{{AppCommand::quit, {chord("s")}}});
    expectRoutes({
                     {"s quits", workspace, ch("s"), {command(AppCommand::quit)}},
                     {"q freed", workspace, ch("q"), {}},
                 },
                 quitOnS);
    // A keymap binding on `j` wins over the files list's own `j`. The down arrow still moves the
    // selection, so only the claimed chord changes.
    const Keymap jClaimed(Keymap::Overrides{{AppCommand::showHistory, {chord("j")}}});
    expectRoutes({
                     {"claimed j", workspace, ch("j"), {command(AppCommand::showHistory)}},
                     {"down still moves", workspace, key(KeyCode::down()), {WorkspaceAction::MoveFileSelection{1}}},
                 },
                 jClaimed);
}

// A focused text field takes plain keys as typed text, even ones bound globally such as `q` and
// `?`, and shifted letters too. Control chords and function keys still reach the keymap. An
// unbound control chord with a text-edit meaning (ctrl-A) becomes that edit, and alt-x gives
// nothing. Enter and Down move from the summary to the description, but Up in the summary is an
// edit. Esc leaves the field with two ordered actions: unfocus the filter, then focus the files
// list.
TEST(KeyRouting, TextFieldsTakePlainKeysAndLeaveControlChordsToTheGlobalKeys) {
    const auto summary = [] { return focused(WorkspaceFocus::summary); };
    expectRoutes({
        {"q typed", summary, ch("q"), {insert("q")}},
        {"? typed, not help", summary, ch("?"), {insert("?")}},
        {"shifted letter typed", summary, ch("Q", Modifiers::shift), {insert("Q")}},
        {"ctrl-Q quits", summary, ctrl("q"), {AppAction::Quit{}}},
        {"ctrl-S commits", summary, ctrl("s"), {command(AppCommand::commit)}},
        {"ctrl-P opens the palette", summary, ctrl("p"), {command(AppCommand::commandPalette)}},
        {"F5 refreshes", summary, key(KeyCode::function(5)), {command(AppCommand::refresh)}},
        {"F2 unbound, no edit", summary, key(KeyCode::function(2)), {}},
        {"ctrl-A unbound: line start", summary, ctrl("a"), {edit(TextEdit::moveToLineStart())}},
        {"alt-x: nothing", summary, alt("x"), {}},
        {"enter: to the description", summary, key(KeyCode::enter()), {WorkspaceAction::Focus{WorkspaceFocus::description}}},
        {"down: to the description", summary, key(KeyCode::down()), {WorkspaceAction::Focus{WorkspaceFocus::description}}},
        {"up in the summary edits", summary, key(KeyCode::up()), {edit(TextEdit::moveUp())}},
        {"tab", summary, key(KeyCode::tab()), {WorkspaceAction::CycleFocus{false}}},
        {"back tab", summary, key(KeyCode::backTab(), Modifiers::shift), {WorkspaceAction::CycleFocus{true}}},
        {"escape in the description", [] { return describing(0); }, key(KeyCode::escape()),
         {WorkspaceAction::SetFilterFocused{false}, WorkspaceAction::Focus{WorkspaceFocus::files}}},
        {"up on the first row: to the summary", [] { return describing(0); }, key(KeyCode::up()),
         {WorkspaceAction::Focus{WorkspaceFocus::summary}}},
        {"up on the second row edits", [] { return describing(1); }, key(KeyCode::up()), {edit(TextEdit::moveUp())}},
        {"enter in the description: newline", [] { return describing(1); }, key(KeyCode::enter()),
         {edit(TextEdit::newline())}},
        {"enter in the filter leaves it", filtering, key(KeyCode::enter()), {WorkspaceAction::SetFilterFocused{false}}},
        {"j typed into the filter", filtering, ch("j"), {insert("j")}},
        {"escape in the filter", filtering, key(KeyCode::escape()),
         {WorkspaceAction::SetFilterFocused{false}, WorkspaceAction::Focus{WorkspaceFocus::files}}},
    });
}

// The welcome screen matches modifiers exactly: shift-Enter, shifted `A` and alt-a give nothing,
// although Enter and `a` are bound. Here `q` yields `Quit` directly, unlike the workspace, where
// it is the keymap's quit command. `r` is unbound.
TEST(KeyRouting, TheWelcomeScreenMatchesExactly) {
    expectRoutes({
        {"q", welcome, ch("q"), {AppAction::Quit{}}},
        {"ctrl-Q", welcome, ctrl("q"), {AppAction::Quit{}}},
        {"enter", welcome, key(KeyCode::enter()), {command(AppCommand::openRepositoryPicker)}},
        {"shift-enter", welcome, key(KeyCode::enter(), Modifiers::shift), {}},
        {"ctrl-R", welcome, ctrl("r"), {command(AppCommand::openRepositoryPicker)}},
        {"a", welcome, ch("a"), {command(AppCommand::addRepository)}},
        {"ctrl-O", welcome, ctrl("o"), {command(AppCommand::addRepository)}},
        {"c", welcome, ch("c"), {command(AppCommand::cloneRepository)}},
        {"ctrl-N", welcome, ctrl("n"), {command(AppCommand::cloneRepository)}},
        {"n", welcome, ch("n"), {command(AppCommand::createRepository)}},
        {":", welcome, ch(":"), {command(AppCommand::commandPalette)}},
        {"ctrl-P", welcome, ctrl("p"), {command(AppCommand::commandPalette)}},
        {"?", welcome, ch("?"), {command(AppCommand::help)}},
        {"F1", welcome, key(KeyCode::function(1)), {command(AppCommand::help)}},
        {"A", welcome, ch("A", Modifiers::shift), {}},
        {"alt-a", welcome, alt("a"), {}},
        {"r (bound in the workspace only)", welcome, ch("r"), {}},
    });
}

TEST(KeyRouting, OnboardingFollowsItsStep) {
    using Step = features::OnboardingState::Step;
    // Returns a factory rather than a state, capturing the step by value, so `expectRoutes` builds
    // the onboarding state only when it runs each case.
    const auto at = [](Step step) { return [step] { return onboardingAt(step); }; };
    // Like `at`, but it stays on the identity step and sets which field has focus, since Enter's
    // meaning there depends on the field.
    const auto identityOn = [](features::OnboardingState::Field field) {
        return [field] {
            AppState state = onboardingAt(Step::identity());
            state.onboarding.focusedField = field;
            return state;
        };
    };
    using Field = features::OnboardingState::Field;
    // Built once and shared by four cases. Each call still produces a fresh state.
    const auto tooOld = at(Step::gitTooOld("2.10", "2.30"));
    // Each step has its own keys: the too-old step continues on Enter, retries on `r` and quits on
    // `q`. A failure retries on Enter. While checking, only `q` acts. In the idle step `r` does
    // nothing. On the identity step, Tab and back-tab cycle the fields, ctrl-S saves and Esc
    // skips. Enter moves on, except on the default-branch field, where it saves. Plain letters are
    // typed, ctrl-Q still quits, alt-backspace deletes a word and ctrl-X is dropped.
    expectRoutes({
        {"too old: enter continues", tooOld, key(KeyCode::enter()), {OnboardingAction::continueAnywayTapped()}},
        {"too old: r retries", tooOld, ch("r"), {OnboardingAction::retryTapped()}},
        {"too old: q quits", tooOld, ch("q"), {AppAction::Quit{}}},
        {"too old: x", tooOld, ch("x"), {}},
        {"failed: enter retries", at(Step::failed("boom")), key(KeyCode::enter()), {OnboardingAction::retryTapped()}},
        {"git missing: r retries", at(Step::gitMissing()), ch("r"), {OnboardingAction::retryTapped()}},
        {"git missing: ctrl-Q", at(Step::gitMissing()), ctrl("q"), {AppAction::Quit{}}},
        {"checking: q quits", at(Step::checking()), ch("q"), {AppAction::Quit{}}},
        {"checking: enter", at(Step::checking()), key(KeyCode::enter()), {}},
        {"idle: r", at(Step::idle()), ch("r"), {}},
        {"identity: tab", identityOn(Field::name), key(KeyCode::tab()), {OnboardingAction::cycleField(false)}},
        {"identity: back tab", identityOn(Field::name), key(KeyCode::backTab()), {OnboardingAction::cycleField(true)}},
        {"identity: ctrl-S saves", identityOn(Field::email), ctrl("s"), {OnboardingAction::saveTapped()}},
        {"identity: escape skips", identityOn(Field::email), key(KeyCode::escape()), {OnboardingAction::skipTapped()}},
        {"identity: enter moves on", identityOn(Field::email), key(KeyCode::enter()), {OnboardingAction::cycleField(false)}},
        {"identity: enter on the last field saves", identityOn(Field::defaultBranch), key(KeyCode::enter()),
         {OnboardingAction::saveTapped()}},
        {"identity: q typed", identityOn(Field::name), ch("q"), {insert("q")}},
        {"identity: ctrl-Q quits", identityOn(Field::name), ctrl("q"), {AppAction::Quit{}}},
        {"identity: alt-backspace", identityOn(Field::name), key(KeyCode::backspace(), Modifiers::alt),
         {edit(TextEdit::deleteWordBackward())}},
        {"identity: ctrl-X", identityOn(Field::name), ctrl("x"), {}},
    });
}

features::PaletteState palette() { return features::PaletteState{}; }

// A failure notice offering two fixes in the order pull, then retry. The number keys pick fixes by
// position, so `1` is pull and `2` is retry, while `3` and `0` fall outside the list and give
// nothing.
Overlay message() {
    return Overlay::message(core::Text::raw("Push failed"), core::Text::raw("Rejected"),
                            {core::FailureFix::pull(), core::FailureFix::retry()});
}

// Only the kind decides the keys. A password prompt takes typed text and submits on Enter, while a
// confirmation answers `y` with `Confirm` and `n` with `Dismiss`.
features::CredentialPromptState credential(core::CredentialPrompt::Kind kind) {
    core::CredentialPrompt prompt;
    prompt.kind = kind;
    prompt.message = "Password: ";
    return features::CredentialPromptState(prompt);
}

TEST(KeyRouting, EachOverlayHasItsOwnKeys) {
    // The generic lambda captures the overlay by value and returns a factory, so any overlay state
    // can be wrapped into a case.
    const auto with = [](auto overlay) { return [overlay] { return workspaceWith(overlay); }; };
    const auto paletteOpen = [] {
        AppState state = workspaceWith(palette());
        // With 8 picker rows, page-down in the palette is expected to move the selection by 7, one
        // row fewer than shown.
        state.viewports.picker = 8;
        return state;
    };
    // On the pull-requests tab letters are not typed into a filter as they are on the branches
    // tab, and Tab switches back.
    const auto pullRequests = [] {
        features::BranchPickerState picker;
        picker.tab = features::BranchPickerState::Tab::pullRequests;
        return workspaceWith(picker);
    };
    // Puts the publish dialog on its visibility field, where space toggles privacy and other
    // letters do nothing.
    const auto visibility = [] {
        features::PublishRepositoryState publish("repo");
        publish.field = features::PublishRepositoryState::Field::visibility;
        return workspaceWith(publish);
    };
    // Ctrl-N becomes `CreateRepositoryInstead` only when the prompt offers creation. A default
    // `PathPromptState` ignores it.
    const auto offeringCreate = [] {
        features::PathPromptState prompt;
        prompt.offersCreate = true;
        return workspaceWith(prompt);
    };
    using Kind = core::CredentialPrompt::Kind;
    using PublishField = features::PublishRepositoryState::Field;
    // Picker lists take Home and End as `MoveSelection` by `toEnd` or `-toEnd`, even where a
    // filter could also use them. The clone prompt instead gives Home to its address as a
    // line-start edit. The help and message overlays scroll, with End and `g` as steps of
    // 1'000'000. Their page step is 7, and the help's ctrl-D and ctrl-U step by 4.
    expectRoutes({
        {"palette: : typed into the query", paletteOpen, ch(":"), {insert(":")}},
        {"palette: ctrl-P closes it", paletteOpen, ctrl("p"), {OverlayAction::Dismiss{}}},
        {"palette: enter", paletteOpen, key(KeyCode::enter()), {OverlayAction::ActivateSelection{}}},
        {"palette: page down by the list's rows", paletteOpen, key(KeyCode::pageDown()), {OverlayAction::MoveSelection{7}}},
        {"palette: backspace", paletteOpen, key(KeyCode::backspace()), {edit(TextEdit::backspace())}},
        {"message: 2 applies the second fix", with(message()), ch("2"), {OverlayAction::ApplyFix{core::FailureFix::retry()}}},
        {"message: 1 the first", with(message()), ch("1"), {OverlayAction::ApplyFix{core::FailureFix::pull()}}},
        {"message: 3 nothing", with(message()), ch("3"), {}},
        {"message: 0 nothing", with(message()), ch("0"), {}},
        {"message: alt-2 nothing", with(message()), alt("2"), {}},
        {"message: q dismisses", with(message()), ch("q"), {OverlayAction::Dismiss{}}},
        {"message: enter dismisses", with(message()), key(KeyCode::enter()), {OverlayAction::Dismiss{}}},
        // A long message scrolls as the help does.
        {"message: down", with(message()), key(KeyCode::down()), {OverlayAction::Scroll{1}}},
        {"message: page up", with(message()), key(KeyCode::pageUp()), {OverlayAction::Scroll{-7}}},
        {"message: End", with(message()), key(KeyCode::end()), {OverlayAction::Scroll{1'000'000}}},
        {"credentials, password: y typed", with(credential(Kind::password)), ch("y"), {insert("y")}},
        {"credentials, password: enter submits", with(credential(Kind::password)), key(KeyCode::enter()),
         {OverlayAction::Submitted{}}},
        {"credentials, confirmation: y confirms", with(credential(Kind::confirmation)), ch("y"), {OverlayAction::Confirm{}}},
        {"credentials, confirmation: n dismisses", with(credential(Kind::confirmation)), ch("n"), {OverlayAction::Dismiss{}}},
        {"credentials, confirmation: x", with(credential(Kind::confirmation)), ch("x"), {}},
        {"branches: letters filter", with(features::BranchPickerState()), ch("a"), {insert("a")}},
        {"branches: tab to pull requests", with(features::BranchPickerState()), key(KeyCode::tab()),
         {OverlayAction::SetBranchTab{features::BranchPickerState::Tab::pullRequests}}},
        {"pull requests: letters do nothing", pullRequests, ch("a"), {}},
        {"pull requests: tab back", pullRequests, key(KeyCode::tab()),
         {OverlayAction::SetBranchTab{features::BranchPickerState::Tab::branches}}},
        {"branches: ctrl-N", with(features::BranchPickerState()), ctrl("n"), {command(AppCommand::newBranch)}},
        {"repositories: ctrl-O", with(features::RepositoryPickerState()), ctrl("o"), {command(AppCommand::addRepository)}},
        {"repositories: up", with(features::RepositoryPickerState()), key(KeyCode::up()), {OverlayAction::MoveSelection{-1}}},
        {"repositories: typed", with(features::RepositoryPickerState()), ch("x"), {insert("x")}},
        {"discard: y", with(Overlay::ConfirmDiscard{}), ch("y"), {OverlayAction::Confirm{}}},
        {"discard: n", with(Overlay::ConfirmDiscard{}), ch("n"), {OverlayAction::Dismiss{}}},
        {"discard: Y", with(Overlay::ConfirmDiscard{}), ch("Y", Modifiers::shift), {}},
        // Enter confirms with any modifier but alt: Esc and Enter typed
        // together may come as alt+Enter, and that is no yes.
        {"discard: enter", with(Overlay::ConfirmDiscard{}), key(KeyCode::enter()), {OverlayAction::Confirm{}}},
        {"discard: shift-enter", with(Overlay::ConfirmDiscard{}), key(KeyCode::enter(), Modifiers::shift),
         {OverlayAction::Confirm{}}},
        {"discard: alt-enter", with(Overlay::ConfirmDiscard{}), key(KeyCode::enter(), Modifiers::alt), {}},
        {"delete branch: alt-enter", with(features::DeleteBranchState{"topic", false}),
         key(KeyCode::enter(), Modifiers::alt), {}},
        {"credentials, confirmation: alt-enter", with(credential(Kind::confirmation)),
         key(KeyCode::enter(), Modifiers::alt), {}},
        {"new branch: enter", with(features::NewBranchState()), key(KeyCode::enter()), {OverlayAction::Submitted{}}},
        {"new branch: typed", with(features::NewBranchState()), ch("q"), {insert("q")}},
        {"add repository: ctrl-N creates", offeringCreate, ctrl("n"), {OverlayAction::CreateRepositoryInstead{}}},
        {"add repository: ctrl-N not offered", with(features::PathPromptState()), ctrl("n"), {}},
        {"clone: tab", with(features::ClonePromptState("/home")), key(KeyCode::tab()), {OverlayAction::SwitchCloneField{}}},
        {"clone: down without matches edits", with(features::ClonePromptState("/home")), key(KeyCode::down()),
         {edit(TextEdit::moveDown())}},
        {"publish: space toggles privacy", visibility, ch(" "), {OverlayAction::TogglePublishPrivate{}}},
        {"publish: x in the visibility field", visibility, ch("x"), {}},
        {"publish: tab", with(features::PublishRepositoryState("repo")), key(KeyCode::tab()),
         {OverlayAction::FocusPublishField{PublishField::description}}},
        {"publish: back tab", with(features::PublishRepositoryState("repo")), key(KeyCode::backTab()),
         {OverlayAction::FocusPublishField{PublishField::visibility}}},
        {"sign-in: enter", with(features::SignInState()), key(KeyCode::enter()), {OverlayAction::Confirm{}}},
        {"tags: d drops", with(features::TagPickerState()), ch("d"), {OverlayAction::DropSelection{}}},
        {"stashes: delete drops", with(features::StashPickerState({})), key(KeyCode::deleteKey()), {OverlayAction::DropSelection{}}},
        {"worktrees: n", with(features::WorktreePickerState()), ch("n"), {command(AppCommand::newWorktree)}},
        // The worktree picker takes n, d and the list step; every other key
        // is swallowed, j and k as much as q.
        {"worktrees: d drops", with(features::WorktreePickerState()), ch("d"), {OverlayAction::DropSelection{}}},
        {"worktrees: delete drops", with(features::WorktreePickerState()), key(KeyCode::deleteKey()),
         {OverlayAction::DropSelection{}}},
        {"worktrees: enter", with(features::WorktreePickerState()), key(KeyCode::enter()),
         {OverlayAction::ActivateSelection{}}},
        {"worktrees: j swallowed", with(features::WorktreePickerState()), ch("j"), {}},
        {"worktrees: k swallowed", with(features::WorktreePickerState()), ch("k"), {}},
        {"worktrees: q swallowed", with(features::WorktreePickerState()), ch("q"), {}},
        {"worktrees: ctrl-K", with(features::WorktreePickerState()), ctrl("k"), {}},
        {"worktrees: down", with(features::WorktreePickerState()), key(KeyCode::down()), {OverlayAction::MoveSelection{1}}},
        {"worktrees: page up", with(features::WorktreePickerState()), key(KeyCode::pageUp()),
         {OverlayAction::MoveSelection{-7}}},
        // Every picker takes the list keys the help names: Home and End too.
        {"worktrees: End", with(features::WorktreePickerState()), key(KeyCode::end()),
         {OverlayAction::MoveSelection{InputRouter::toEnd}}},
        {"stashes: End", with(features::StashPickerState({})), key(KeyCode::end()),
         {OverlayAction::MoveSelection{InputRouter::toEnd}}},
        {"tags: Home", with(features::TagPickerState()), key(KeyCode::home()),
         {OverlayAction::MoveSelection{-InputRouter::toEnd}}},
        {"branches: End moves the list, not the filter's cursor", with(features::BranchPickerState()),
         key(KeyCode::end()), {OverlayAction::MoveSelection{InputRouter::toEnd}}},
        {"repositories: Home", with(features::RepositoryPickerState()), key(KeyCode::home()),
         {OverlayAction::MoveSelection{-InputRouter::toEnd}}},
        {"palette: End", paletteOpen, key(KeyCode::end()), {OverlayAction::MoveSelection{InputRouter::toEnd}}},
        {"context menu: End", with(features::ContextMenuState({AppCommand::copyPath}, 1, 1)), key(KeyCode::end()),
         {OverlayAction::MoveSelection{InputRouter::toEnd}}},
        {"clone: Home moves the address's cursor", with(features::ClonePromptState("/home")), key(KeyCode::home()),
         {edit(TextEdit::moveToLineStart())}},
        {"repositories: j typed", with(features::RepositoryPickerState()), ch("j"), {insert("j")}},
        {"branches: k typed", with(features::BranchPickerState()), ch("k"), {insert("k")}},
        {"context menu: enter", with(features::ContextMenuState({AppCommand::copyPath}, 1, 1)), key(KeyCode::enter()),
         {OverlayAction::ActivateSelection{}}},
        {"context menu: letter", with(features::ContextMenuState({AppCommand::copyPath}, 1, 1)), ch("c"), {}},
        {"help: ?", with(Overlay::Help{}), ch("?"), {OverlayAction::Dismiss{}}},
        // The help scrolls with the list keys (8 lines shown).
        {"help: j", with(Overlay::Help{}), ch("j"), {OverlayAction::Scroll{1}}},
        {"help: up", with(Overlay::Help{}), key(KeyCode::up()), {OverlayAction::Scroll{-1}}},
        {"help: page down", with(Overlay::Help{}), key(KeyCode::pageDown()), {OverlayAction::Scroll{7}}},
        {"help: page up", with(Overlay::Help{}), key(KeyCode::pageUp()), {OverlayAction::Scroll{-7}}},
        {"help: ctrl-D", with(Overlay::Help{}), ctrl("d"), {OverlayAction::Scroll{4}}},
        {"help: ctrl-U", with(Overlay::Help{}), ctrl("u"), {OverlayAction::Scroll{-4}}},
        {"help: End", with(Overlay::Help{}), key(KeyCode::end()), {OverlayAction::Scroll{1'000'000}}},
        {"help: g", with(Overlay::Help{}), ch("g"), {OverlayAction::Scroll{-1'000'000}}},
        {"help: other letters", with(Overlay::Help{}), ch("x"), {}},
    });
}

// A dialog the user did not open takes no key before a person could have
// seen it (drawn or not): the key goes to the field or list beneath it
// after `KeyWhileUnseen`, and nowhere when the dialog took the place of an
// overlay that had the keys (a picker) or when that overlay was taken away.
// Seen, it has the keys.
TEST(KeyRouting, ADialogNotSeenYetLeavesTheKeyWhereItWasAimed) {
    using Kind = core::CredentialPrompt::Kind;
    using Sight = Overlay::Sight;
    // Builds a factory for a workspace with the given overlay, focus and sight, and with `covers`
    // saying whether the overlay replaced one that had the keys.
    const auto putUp = [](Overlay overlay, WorkspaceFocus focus, Sight sight, bool covers) {
        return [overlay, focus, sight, covers] {
            AppState state = workspaceWith(overlay);
            state.workspace->focus = focus;
            state.overlay->sight = sight;
            state.overlay->coversOverlay = covers;
            return state;
        };
    };
    // "Unseen" uses `Sight::drawn`: an overlay that has been drawn but not yet seen still lets the
    // key through to the focused field.
    const auto unseen = [&](Overlay overlay, WorkspaceFocus focus) {
        return putUp(std::move(overlay), focus, Sight::drawn, false);
    };
    // A dialog that replaced a picker, with files focus. Its cases expect `KeyWhileUnseen` alone,
    // and the "drawn" variant shows that covering decides this whatever the sight.
    const auto overPicker = [&](Overlay overlay) {
        return putUp(std::move(overlay), WorkspaceFocus::files, Sight::notDrawn, true);
    };
    const auto seen = [&](Overlay overlay, WorkspaceFocus focus) {
        return putUp(std::move(overlay), focus, Sight::seen, false);
    };
    // No overlay remains, but `overlayTakenAway` is set. The key still reaches no field or list,
    // so a letter meant for the vanished question is not typed or taken as a command.
    const auto takenAway = [](WorkspaceFocus focus) {
        return [focus] {
            AppState state = workspace();
            state.workspace->focus = focus;
            state.overlayTakenAway = Sight::drawn;
            return state;
        };
    };
    // The prompt states become `Overlay` values here, so the same two prompts can be passed to
    // every helper above.
    const Overlay password = credential(Kind::password);
    const Overlay hostKey = credential(Kind::confirmation);
    // Expected first in every pass-through case, ahead of the action from the field or list
    // beneath, and alone when nothing beneath may take the key.
    const AppAction whileUnseen = AppAction::KeyWhileUnseen{};
    // Once the dialog is seen it has the keys. Before that, the key routes as if the dialog were
    // absent. For example, `y` under an unseen host-key question is the files list's copy-path,
    // after `KeyWhileUnseen`.
    expectRoutes({
        {"a notice not seen: the summary takes the letter", unseen(message(), WorkspaceFocus::summary), ch("q"),
         {whileUnseen, insert("q")}},
        {"a notice not drawn either", putUp(message(), WorkspaceFocus::summary, Sight::notDrawn, false), ch("q"),
         {whileUnseen, insert("q")}},
        {"a notice seen: q closes it", seen(message(), WorkspaceFocus::summary), ch("q"), {OverlayAction::Dismiss{}}},
        {"git's password not seen: the summary takes the letter", unseen(password, WorkspaceFocus::summary),
         ch("s"), {whileUnseen, insert("s")}},
        {"git's password not seen: enter goes on to the description", unseen(password, WorkspaceFocus::summary),
         key(KeyCode::enter()), {whileUnseen, WorkspaceAction::Focus{WorkspaceFocus::description}}},
        {"git's password seen: the letter is its answer", seen(password, WorkspaceFocus::summary), ch("s"),
         {insert("s")}},
        {"git's password seen: enter sends it", seen(password, WorkspaceFocus::summary), key(KeyCode::enter()),
         {OverlayAction::Submitted{}}},
        {"a host key not seen: y is the file list's copy, no yes", unseen(hostKey, WorkspaceFocus::files), ch("y"),
         {whileUnseen, command(AppCommand::copyPath)}},
        {"a host key not seen: j moves in the files", unseen(hostKey, WorkspaceFocus::files), ch("j"),
         {whileUnseen, WorkspaceAction::MoveFileSelection{1}}},
        {"a host key seen: y confirms", seen(hostKey, WorkspaceFocus::files), ch("y"), {OverlayAction::Confirm{}}},
        // Held in a picker that a failure or a question replaced: the
        // changes list beneath never sees them.
        {"over a picker: d opens no discard", overPicker(message()), ch("d"), {whileUnseen}},
        {"over a picker: down moves no file", overPicker(message()), key(KeyCode::down()), {whileUnseen}},
        {"over a picker: the password takes no letter", overPicker(password), ch("d"), {whileUnseen}},
        {"over a picker, drawn: still nowhere", putUp(message(), WorkspaceFocus::files, Sight::drawn, true), ch("d"),
         {whileUnseen}},
        {"a question taken away: its letters reach no field", takenAway(WorkspaceFocus::summary), ch("x"),
         {whileUnseen}},
        {"a question taken away: d opens no discard", takenAway(WorkspaceFocus::files), ch("d"), {whileUnseen}},
    });
}

// `textEdit` maps a key to an optional edit without any state. Keys with no edit meaning give
// `std::nullopt`.
TEST(KeyRouting, TextEditOfEachKey) {
    struct Row {
        terminal::KeyEvent key;
        std::optional<TextEdit> edit;
    };
    // Shift does not block an edit (shifted `A` inserts, shift-right moves right). Alt turns
    // backspace into a word delete but makes `b` no edit. Ctrl-left, ctrl-X, Enter, Tab, Esc,
    // Insert, page-up and F3 are no edits. A non-ASCII character is inserted unchanged.
    const std::vector<Row> rows = {
        {ctrl("a"), TextEdit::moveToLineStart()},
        {ctrl("e"), TextEdit::moveToLineEnd()},
        {ctrl("u"), TextEdit::deleteToLineStart()},
        {ctrl("k"), TextEdit::deleteToLineEnd()},
        {ctrl("w"), TextEdit::deleteWordBackward()},
        {ctrl("d"), TextEdit::deleteForward()},
        {ctrl("x"), std::nullopt},
        {key(KeyCode::left(), Modifiers::control), std::nullopt},
        {ch("é"), TextEdit::insert("é")},
        {ch("A", Modifiers::shift), TextEdit::insert("A")},
        {alt("b"), std::nullopt},
        {key(KeyCode::backspace()), TextEdit::backspace()},
        {key(KeyCode::backspace(), Modifiers::alt), TextEdit::deleteWordBackward()},
        {key(KeyCode::deleteKey()), TextEdit::deleteForward()},
        {key(KeyCode::left()), TextEdit::moveLeft()},
        {key(KeyCode::right(), Modifiers::shift), TextEdit::moveRight()},
        {key(KeyCode::up()), TextEdit::moveUp()},
        {key(KeyCode::down()), TextEdit::moveDown()},
        {key(KeyCode::home()), TextEdit::moveToLineStart()},
        {key(KeyCode::end()), TextEdit::moveToLineEnd()},
        {key(KeyCode::enter()), std::nullopt},
        {key(KeyCode::tab()), std::nullopt},
        {key(KeyCode::escape()), std::nullopt},
        {key(KeyCode::insert()), std::nullopt},
        {key(KeyCode::pageUp()), std::nullopt},
        {key(KeyCode::function(3)), std::nullopt},
    };
    // Indexed rather than range-based, so that a failure can name its row.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_TRUE(InputRouter::textEdit(rows[i].key) == rows[i].edit) << "row " << i;
    }
    // Shifted letters count as printable, while alt chords and Enter do not. This matches a
    // focused field typing shifted `Q` and doing nothing on alt-x.
    EXPECT_TRUE(InputRouter::isPrintable(ch("A", Modifiers::shift)));
    EXPECT_FALSE(InputRouter::isPrintable(alt("a")));
    EXPECT_FALSE(InputRouter::isPrintable(key(KeyCode::enter())));
}

}  // namespace
}  // namespace tarv::ui
