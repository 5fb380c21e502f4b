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

void putUp(AppState& state, Overlay overlay) {
    overlay.unseen = true;
    state.overlay = std::move(overlay);
}

Effect<AppAction> showWaiting(AppState& state, std::chrono::system_clock::time_point now) {
    const bool questionTurn =
        !state.pendingCredentials.empty() && (!state.overlay || formAsks(*state.overlay));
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
