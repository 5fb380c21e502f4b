/*
 * Decides which of git's credential prompts is on screen and sends each answer or cancellation to
 * the broker. Answers go only through `respond`, which wraps the broker call in an effect job, so
 * the state changes here make no broker calls themselves. `show`, `advance` and `leave` choose
 * what comes next: first the oldest queued prompt, then a clone prompt set aside, otherwise the
 * overlay closes. `settle` runs after an action. It is given the prompt shown before the action
 * and whether the queue was held, and it cancels what left the screen. All of these share
 * `AppState::overlay`, `pendingCredentials` and `cloneAside`.
 */
#include "TarvFeatures/Overlay/CredentialQueue.hpp"

#include <utility>
#include <variant>
#include <vector>

#include "TarvCore/Ports/CredentialBroker.hpp"
#include "TarvCore/Rules/RemoteURLParser.hpp"
#include "TarvFeatures/App/AppState.hpp"
#include "TarvFeatures/Overlay/DialogTurn.hpp"

namespace tarv::features::CredentialQueue {

// With no overlay nothing holds the queue, so DialogTurn is free to show queued prompts.
bool holdsQueue(const std::optional<Overlay>& overlay) {
    if (!overlay) return false;
    const Overlay::Kind kind = overlay->kind();
    return kind == Overlay::Kind::credentials || kind == Overlay::Kind::signIn;
}

Effect<AppAction> respond(std::shared_ptr<core::CredentialBroker> broker, std::int64_t id,
                          std::optional<std::string> answer) {
    // The job has no id and never calls Send, so no action comes back to the reducer; the broker
    // and the answer are moved into it so they outlive this call.
    return Effect<AppAction>::run(std::nullopt, [broker = std::move(broker), id, answer = std::move(answer)](
                                                    Effect<AppAction>::Send, std::stop_token) {
        broker->respond(id, answer);
    });
}

CredentialPromptState shown(const AppState& state, core::CredentialPrompt prompt) {
    CredentialPromptState shownState(std::move(prompt));
    // Only ssh prompts get a host; a remote that fails to parse or has an empty host leaves
    // `sshHost` unset.
    if (shownState.prompt.asker != core::CredentialPrompt::Asker::ssh) return shownState;
    if (!state.workspace || !state.workspace->remoteURL) return shownState;
    const auto remote = core::RemoteURLParser::parse(*state.workspace->remoteURL);
    if (remote && !remote->host.empty()) shownState.sshHost = remote->host;
    return shownState;
}

void show(AppState& state, core::CredentialPrompt prompt) {
    const auto* clone = state.overlay ? std::get_if<ClonePromptState>(&state.overlay->value) : nullptr;
    // A clone form is kept aside only while it is cloning; an idle one is replaced and gone.
    if (clone != nullptr && clone->isCloning) state.cloneAside = *clone;
    DialogTurn::putUp(state, shown(state, std::move(prompt)));
}

void advance(AppState& state) {
    auto& pending = state.pendingCredentials;
    if (pending.empty()) {
        state.overlay.reset();
        // The exchange empties `cloneAside` while restoring it, so it returns once; this assigns
        // directly rather than through `putUp`.
        if (state.cloneAside) state.overlay = *std::exchange(state.cloneAside, std::nullopt);
        return;
    }
    core::CredentialPrompt next = std::move(pending.front());
    // Taking from the front keeps the queue first in, first out.
    pending.erase(pending.begin());
    DialogTurn::putUp(state, shown(state, std::move(next)));
}

void leave(AppState& state) {
    auto& pending = state.pendingCredentials;
    if (!pending.empty()) {
        core::CredentialPrompt next = std::move(pending.front());
        pending.erase(pending.begin());
        DialogTurn::putUp(state, shown(state, std::move(next)));
    } else if (state.cloneAside) {
        DialogTurn::putUp(state, *std::exchange(state.cloneAside, std::nullopt));
    } else {
        // `takeAway` rather than a plain reset, so keys typed for the vanished prompt land
        // nowhere.
        DialogTurn::takeAway(state);
    }
}

void ended(AppState& state, std::int64_t id) {
    // Dropping the id from the queue first means `leave` cannot put the ended prompt back up; an
    // id neither queued nor shown changes nothing.
    std::erase_if(state.pendingCredentials, [id](const core::CredentialPrompt& prompt) { return prompt.id == id; });
    if (shownPrompt(state) == id) leave(state);
}

std::optional<std::int64_t> shownPrompt(const AppState& state) {
    if (!state.overlay) return std::nullopt;
    const auto* shown = std::get_if<CredentialPromptState>(&state.overlay->value);
    if (shown == nullptr) return std::nullopt;
    return shown->prompt.id;
}

bool answersShownDialog(const AppAction& action) {
    const auto* overlay = std::get_if<OverlayAction>(&action.value);
    if (overlay == nullptr) return false;
    return std::holds_alternative<OverlayAction::Dismiss>(overlay->value) ||
           std::holds_alternative<OverlayAction::Confirm>(overlay->value) ||
           std::holds_alternative<OverlayAction::Submitted>(overlay->value) ||
           std::holds_alternative<OverlayAction::ActivateSelection>(overlay->value) ||
           std::holds_alternative<OverlayAction::ApplyFix>(overlay->value);
}

Effect<AppAction> settle(AppState& state, const std::shared_ptr<core::CredentialBroker>& broker,
                         std::optional<std::int64_t> unanswered, bool queueHeldBefore) {
    std::vector<Effect<AppAction>> answers;
    // A prompt still shown was not replaced; with unanswered 7 and prompt 8 now shown, 7 is
    // cancelled.
    if (unanswered && shownPrompt(state) != unanswered) {
        answers.push_back(respond(broker, *unanswered, std::nullopt));
        // Nothing left on screen: a clone's prompt set aside comes back.
        if (!state.overlay && state.pendingCredentials.empty()) advance(state);
    }
    // Another overlay took the screen from git's question or the sign-in:
    // the questions queued behind them are cancelled with it.
    if (queueHeldBefore && state.overlay && !holdsQueue(state.overlay)) {
        // Each queued prompt is cancelled before the queue is cleared, so none stays unanswered.
        for (const core::CredentialPrompt& prompt : state.pendingCredentials) {
            answers.push_back(respond(broker, prompt.id, std::nullopt));
        }
        state.pendingCredentials.clear();
    }
    // With nothing to send, no merged effect is built.
    if (answers.empty()) return Effect<AppAction>::none();
    return Effect<AppAction>::merge(std::move(answers));
}

bool isBackground(const core::CredentialPrompt& prompt) { return prompt.grant.unattended; }

Effect<AppAction> withdrawBackground(AppState& state, const std::shared_ptr<core::CredentialBroker>& broker) {
    std::vector<Effect<AppAction>> answers;
    auto& pending = state.pendingCredentials;
    for (const core::CredentialPrompt& prompt : pending) {
        if (isBackground(prompt)) answers.push_back(respond(broker, prompt.id, std::nullopt));
    }
    // Removing after the loop drops exactly the prompts just cancelled.
    std::erase_if(pending, isBackground);
    const auto* shownState = state.overlay ? std::get_if<CredentialPromptState>(&state.overlay->value) : nullptr;
    // The shown prompt only leaves here; its cancellation comes from `settle` as the unanswered
    // prompt.
    if (shownState != nullptr && isBackground(shownState->prompt)) leave(state);
    return Effect<AppAction>::merge(std::move(answers));
}

}  // namespace tarv::features::CredentialQueue
