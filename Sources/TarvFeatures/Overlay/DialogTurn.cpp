#include "TarvFeatures/Overlay/DialogTurn.hpp"

#include <utility>
#include <variant>

#include "TarvFeatures/App/AppState.hpp"
#include "TarvFeatures/Overlay/CredentialQueue.hpp"

namespace tarv::features::DialogTurn {

namespace {

// A form whose own work asks git's questions: they show in its place (the
// clone's prompt is set aside meanwhile), the user is not typing there.
bool formAsks(const Overlay& overlay) {
    if (const auto* clone = std::get_if<ClonePromptState>(&overlay.value)) return clone->isCloning;
    if (const auto* publish = std::get_if<PublishRepositoryState>(&overlay.value)) return publish->isPublishing;
    return false;
}

}  // namespace

bool holdsDialogs(const Overlay& overlay) {
    using Kind = Overlay::Kind;
    switch (overlay.kind()) {
    case Kind::tags:
    case Kind::worktrees:
    case Kind::stashes:
    case Kind::contextMenu:
    case Kind::help:
        return false;
    case Kind::repositories:
    case Kind::branches:
    case Kind::palette:
    case Kind::confirmDiscard:
    case Kind::confirmDeleteBranch:
    case Kind::message:
    case Kind::newBranch:
    case Kind::addRepository:
    case Kind::coAuthor:
    case Kind::signIn:
    case Kind::newTag:
    case Kind::newWorktree:
    case Kind::clone:
    case Kind::publishRepository:
    case Kind::credentials:
        return true;
    }
    return true;
}

bool givesWayToQuestion(const Overlay& overlay) {
    if (CredentialQueue::holdsQueue(overlay)) return false;
    return !AppState::editsText(overlay) || formAsks(overlay);
}

std::optional<std::chrono::milliseconds> typingLeft(const AppState& state,
                                                    std::chrono::system_clock::time_point now) {
    if (state.overlayHasKeys() || !state.lastTyped || !state.isEditingText()) return std::nullopt;
    const auto since = now - *state.lastTyped;
    // A clock set back counts as quiet: nothing may wait on it for long.
    if (since < std::chrono::system_clock::duration::zero() || since >= typingQuiet) return std::nullopt;
    return std::chrono::ceil<std::chrono::milliseconds>(typingQuiet - since);
}

bool screenFieldHasKeys(const AppState& state) { return !state.overlayHasKeys() && state.isEditingText(); }

void putUp(AppState& state, Overlay overlay) {
    overlay.sight = Overlay::Sight::notDrawn;
    overlay.coversOverlay = state.overlay ? state.overlayHasKeys() || state.overlay->coversOverlay
                                          : state.overlayTakenAway.has_value();
    state.overlayTakenAway.reset();
    state.overlay = std::move(overlay);
}

void takeAway(AppState& state) {
    if (!state.overlay) return;
    const bool keysMeantForIt = state.overlayHasKeys() || state.overlay->coversOverlay;
    state.overlay.reset();
    if (keysMeantForIt) state.overlayTakenAway = Overlay::Sight::notDrawn;
}

namespace {

// How far the change on screen has come to the user's eyes: the dialog put
// up, else the overlay taken away; none when nothing changed unseen.
Overlay::Sight* changeSight(AppState& state) {
    if (state.overlay) return &state.overlay->sight;
    return state.overlayTakenAway ? &*state.overlayTakenAway : nullptr;
}

Effect<AppAction> seenTimer() {
    return Effect<AppAction>::after("dialogSeen", seenAfter, [](Effect<AppAction>::Send send, std::stop_token) {
        send(AppAction::DialogSeen{});
    });
}

// A question of work the user did not start never takes the place of a
// text field the user is in.
bool waitsForTheField(const AppState& state, const core::CredentialPrompt& prompt) {
    return CredentialQueue::isBackground(prompt) && screenFieldHasKeys(state);
}

}  // namespace

bool awaitsDrawing(const AppState& state) {
    if (state.overlay) return state.overlay->sight == Overlay::Sight::notDrawn;
    return state.overlayTakenAway == Overlay::Sight::notDrawn;
}

Effect<AppAction> drawn(AppState& state) {
    Overlay::Sight* sight = changeSight(state);
    if (sight == nullptr || *sight != Overlay::Sight::notDrawn) return Effect<AppAction>::none();
    *sight = Overlay::Sight::drawn;
    return seenTimer();
}

Effect<AppAction> keyWhileUnseen(const AppState& state) {
    const std::optional<Overlay::Sight> sight =
        state.overlay ? std::optional(state.overlay->sight) : state.overlayTakenAway;
    if (sight != Overlay::Sight::drawn) return Effect<AppAction>::none();
    return seenTimer();
}

void seen(AppState& state) {
    Overlay::Sight* sight = changeSight(state);
    if (sight == nullptr || *sight != Overlay::Sight::drawn) return;
    if (state.overlay) {
        *sight = Overlay::Sight::seen;
    } else {
        state.overlayTakenAway.reset();
    }
}

Effect<AppAction> showWaiting(AppState& state, std::chrono::system_clock::time_point now) {
    // An overlay on screen has the keys by its own sight: a change taken
    // away before it no longer counts.
    if (state.overlay) state.overlayTakenAway.reset();
    const bool questionTurn = !state.pendingCredentials.empty() &&
                              (!state.overlay || formAsks(*state.overlay)) &&
                              !waitsForTheField(state, state.pendingCredentials.front());
    const bool messageTurn = !state.overlay && !state.messagesWaiting.empty();
    if (!questionTurn && !messageTurn) return Effect<AppAction>::none();
    if (const auto left = typingLeft(state, now)) {
        return Effect<AppAction>::after("dialogTurn", *left, [](Effect<AppAction>::Send send, std::stop_token) {
            send(AppAction::TypingPaused{});
        });
    }
    if (questionTurn) {
        core::CredentialPrompt next = std::move(state.pendingCredentials.front());
        state.pendingCredentials.erase(state.pendingCredentials.begin());
        CredentialQueue::show(state, std::move(next));
        return Effect<AppAction>::none();
    }
    putUp(state, Overlay(std::move(state.messagesWaiting.front())));
    state.messagesWaiting.erase(state.messagesWaiting.begin());
    return Effect<AppAction>::none();
}

}  // namespace tarv::features::DialogTurn
