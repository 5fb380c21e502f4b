/*
 * Turns terminal input events into app actions. route sorts events by kind. Keys go through
 * routeKey: an open overlay first, then the screen of the current phase. Mouse events pass the
 * unseen-change and scroll-brake checks before routeMouse, pastes reach only text being edited,
 * and focus changes pass straight through. While the screen is too small to draw, only quitting
 * keys and focus events get through. In the workspace the keymap decides keys, except while text
 * is edited, where editingKey and textEdit turn keys into cursor and edit steps.
 */
#include "TarvUI/Routing/InputRouter.hpp"

#include <algorithm>
#include <utility>

#include "TarvFeatures/App/AppState.hpp"
#include "TarvUI/Routing/KeyMatch.hpp"
#include "TarvUI/Screens/AppView.hpp"

namespace tarv::ui {

using features::AppAction;
using features::AppState;
using features::WorkspaceAction;
using features::WorkspaceFocus;
using terminal::KeyCode;
using terminal::KeyEvent;
using terminal::Modifiers;
using terminal::MouseEvent;

InputRouter::InputRouter(Keymap keymap, Now now) : keymap_(std::move(keymap)), now_(std::move(now)) {}

std::vector<AppAction> InputRouter::route(const terminal::InputEvent& event, const AppState& state,
                                          const RenderedFrame& frame) {
    // The frame already exists, so the source just returns it; the size comes from its drawn grid.
    return route(event, state, frame.grid.size, [&frame]() -> const RenderedFrame& { return frame; });
}

std::vector<AppAction> InputRouter::route(const terminal::InputEvent& event, const AppState& state,
                                          terminal::Size size, const FrameSource& frame) {
    using E = terminal::InputEvent;
    const bool hidden = AppView::showsTooSmallNotice(size);
    if (const auto* key = event.get<E::Key>()) {
        // The brake hears of every key before routing, even a key that ends up doing nothing.
        scrollBrake_.noteOtherInput(now());
        return hidden ? quitOnly(key->event, state, keymap_) : routeKey(key->event, state, keymap_);
    }
    // While the screen is hidden, mouse and paste events are dropped; focus events still reach the
    // last branch.
    if (hidden && !event.is<E::Focus>()) return {};
    if (const auto* mouse = event.get<E::Mouse>()) {
        // A change of the screen not seen yet (a dialog put up, or one
        // taken away) moved what the pointer aimed at: the click or wheel
        // step lands nowhere.
        if (state.changeUnseen()) return {};
        const Clock::time_point instant = now();
        // Only presses count as other input for the brake; wheel steps go through accept instead.
        if (mouse->event.kind.is<MouseEvent::Press>()) scrollBrake_.noteOtherInput(instant);
        if (const auto* wheel = std::get_if<MouseEvent::Scroll>(&mouse->event.kind.value)) {
            const bool vertical =
                wheel->direction == MouseEvent::Direction::up || wheel->direction == MouseEvent::Direction::down;
            // Horizontal wheel steps skip the brake; a vertical step it refuses is dropped.
            if (vertical && !scrollBrake_.accept(wheel->direction, instant)) return {};
        }
        // The frame source is called only here, after every early return, so it runs at most once
        // and only for routed mouse events.
        return routeMouse(mouse->event, state, frame(), instant);
    }
    if (const auto* paste = event.get<E::Paste>()) {
        // A paste carries the same unseen-change notice a key would. Outside text editing, the
        // pasted text itself is dropped.
        std::vector<AppAction> actions = whileUnseen(state);
        if (state.isEditingText()) actions.emplace_back(AppAction::Pasted{paste->text});
        return actions;
    }
    if (const auto* focus = event.get<E::Focus>()) return {AppAction::WindowFocus{focus->gained}};
    return {};
}

std::vector<AppAction> InputRouter::whileUnseen(const AppState& state) {
    if (!state.changeUnseen()) return {};
    return {AppAction::KeyWhileUnseen{}};
}

std::vector<AppAction> InputRouter::routeKey(const KeyEvent& key, const AppState& state, const Keymap& keymap) {
    // An overlay with keys takes every key before the unseen check, so no notice is added for
    // overlay keys.
    if (state.overlayHasKeys()) return overlayKey(key, state, keymap);
    if (state.changeUnseen()) {
        std::vector<AppAction> actions = whileUnseen(state);
        // When keys go nowhere, only the notice is returned; otherwise the notice comes first,
        // then the screen's actions.
        if (state.keysGoNowhere()) return actions;
        for (AppAction& action : screenKey(key, state, keymap)) actions.push_back(std::move(action));
        return actions;
    }
    return screenKey(key, state, keymap);
}

std::vector<AppAction> InputRouter::screenKey(const KeyEvent& key, const AppState& state, const Keymap& keymap) {
    switch (state.phase()) {
    case AppState::Phase::onboarding: return onboardingKey(key, state);
    case AppState::Phase::launching:
        if (KeyMatch::control(key, "q") || KeyMatch::plain(key, "q")) return {AppAction::Quit{}};
        return {};
    case AppState::Phase::welcome: return welcomeKey(key);
    case AppState::Phase::workspace: return workspaceKey(key, state, keymap);
    }
    return {};
}

std::vector<AppAction> InputRouter::quitOnly(const KeyEvent& key, const AppState& state, const Keymap& keymap) {
    // Ctrl+q quits without routing. Any other key is routed normally and kept only if it yields at
    // least one action and all of them are quits. For example, a result of {Quit} passes, while {}
    // or {Quit, Focus} gives nothing.
    if (KeyMatch::control(key, "q")) return {AppAction::Quit{}};
    std::vector<AppAction> actions = routeKey(key, state, keymap);
    const bool quits = !actions.empty() && std::all_of(actions.begin(), actions.end(), [](const AppAction& action) {
        return action == AppAction(AppAction::Quit{}) || action == AppAction(AppAction::Command{core::AppCommand::quit});
    });
    return quits ? actions : std::vector<AppAction>{};
}

std::vector<AppAction> InputRouter::workspaceKey(const KeyEvent& key, const AppState& state, const Keymap& keymap) {
    if (KeyMatch::control(key, "q")) return {AppAction::Quit{}};
    if (!state.workspace) return {};
    if (!state.isEditingText()) {
        // A key the keymap binds wins over the Esc fallbacks below, even when its action list is
        // empty.
        if (auto actions = keymap.resolve(key, state)) return std::move(*actions);
        // Esc that means nothing else where the focus is stops the waits
        // for another program's write, else cancels the sync in progress
        // (the hint bar says which).
        if (KeyMatch::named<KeyCode::Escape>(key) && keymap.escapeStopsWaiting(state)) {
            return {WorkspaceAction::StopWaitingForWriteTurn{}};
        }
        if (KeyMatch::named<KeyCode::Escape>(key) && keymap.escapeCancelsSync(state)) {
            return {WorkspaceAction::CancelSync{}};
        }
        return {};
    }
    // While editing, only function keys and control chords may reach global bindings. Plain
    // characters and alt chords stay with the editor.
    if (key.code.is<KeyCode::Function>() || key.modifiers.contains(Modifiers::control)) {
        // If no global binding lists the key, it falls through to editing.
        if (auto actions = keymap.resolveGlobal(key, state)) return std::move(*actions);
    }
    return editingKey(key, state);
}

std::vector<AppAction> InputRouter::editingKey(const KeyEvent& key, const AppState& state) {
    const features::WorkspaceState& ws = *state.workspace;
    // Esc leaves any editor the same way: it unfocuses the filter and moves focus to the file
    // list.
    if (KeyMatch::named<KeyCode::Escape>(key)) {
        return {WorkspaceAction::SetFilterFocused{false}, WorkspaceAction::Focus{WorkspaceFocus::files}};
    }
    // Up leaves the description only from its first row; on other rows it moves the cursor.
    if (KeyMatch::named<KeyCode::Up>(key) && ws.focus == WorkspaceFocus::description &&
        ws.description.cursorPosition().row == 0) {
        return {WorkspaceAction::Focus{WorkspaceFocus::summary}};
    }
    if (KeyMatch::named<KeyCode::Down>(key) && ws.focus == WorkspaceFocus::summary) {
        return {WorkspaceAction::Focus{WorkspaceFocus::description}};
    }
    if (KeyMatch::named<KeyCode::Enter>(key)) {
        // Enter in the file filter ends filtering instead of inserting a newline.
        if (ws.focus == WorkspaceFocus::files && ws.changes.isFilterFocused) {
            return {WorkspaceAction::SetFilterFocused{false}};
        }
        if (ws.focus == WorkspaceFocus::summary) return {WorkspaceAction::Focus{WorkspaceFocus::description}};
        return {AppAction::Edit{core::TextEdit::newline()}};
    }
    if (KeyMatch::named<KeyCode::Tab>(key)) return {WorkspaceAction::CycleFocus{false}};
    if (KeyMatch::named<KeyCode::BackTab>(key)) return {WorkspaceAction::CycleFocus{true}};
    if (auto edit = textEdit(key)) return {AppAction::Edit{std::move(*edit)}};
    return {};
}

namespace {

// Control letters map to line-editing steps. Other control letters, and keys without character
// text, give nothing.
std::optional<core::TextEdit> controlEdit(const std::string* character) {
    if (character == nullptr) return std::nullopt;
    if (*character == "a") return core::TextEdit::moveToLineStart();
    if (*character == "e") return core::TextEdit::moveToLineEnd();
    if (*character == "u") return core::TextEdit::deleteToLineStart();
    if (*character == "k") return core::TextEdit::deleteToLineEnd();
    if (*character == "w") return core::TextEdit::deleteWordBackward();
    if (*character == "d") return core::TextEdit::deleteForward();
    return std::nullopt;
}

}  // namespace

std::optional<core::TextEdit> InputRouter::textEdit(const KeyEvent& key) {
    const std::string* character = key.code.characterText();
    // Control is checked first: ctrl+Backspace or ctrl+arrow has no character text, so it gives
    // nothing rather than an edit.
    if (key.modifiers.contains(Modifiers::control)) return controlEdit(character);
    if (character != nullptr) {
        // A character typed with alt is never inserted.
        if (key.modifiers.contains(Modifiers::alt)) return std::nullopt;
        return core::TextEdit::insert(*character);
    }
    if (key.code.is<KeyCode::Backspace>()) {
        // Alt+Backspace deletes a word; plain Backspace deletes one character.
        return key.modifiers.contains(Modifiers::alt) ? core::TextEdit::deleteWordBackward()
                                                      : core::TextEdit::backspace();
    }
    if (key.code.is<KeyCode::Delete>()) return core::TextEdit::deleteForward();
    if (key.code.is<KeyCode::Left>()) return core::TextEdit::moveLeft();
    if (key.code.is<KeyCode::Right>()) return core::TextEdit::moveRight();
    if (key.code.is<KeyCode::Up>()) return core::TextEdit::moveUp();
    if (key.code.is<KeyCode::Down>()) return core::TextEdit::moveDown();
    if (key.code.is<KeyCode::Home>()) return core::TextEdit::moveToLineStart();
    if (key.code.is<KeyCode::End>()) return core::TextEdit::moveToLineEnd();
    return std::nullopt;
}

bool InputRouter::isPrintable(const KeyEvent& key) {
    // Shift is ignored, so a shifted letter is still printable; control or alt makes a key
    // non-printable.
    Modifiers others = key.modifiers;
    others.remove(Modifiers::shift);
    return key.code.is<KeyCode::Character>() && others.isEmpty();
}

}  // namespace tarv::ui
