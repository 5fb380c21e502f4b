// Git's credential prompts: answered at once from the hosting session when
// git asks for its user name or password over HTTPS, else shown to the user
// one at a time; the others wait in `pendingCredentials` while a prompt or
// the sign-in is on screen, or until their turn comes (DialogTurn). A
// question of ssh (a passphrase, a host key to confirm) always goes to the
// user, also during the background fetch: it is shown as ssh's own, never
// answered from the session. Once the user cancels a question of the
// background fetch, or leaves it unanswered until that fetch ends, later
// background fetches of the repository ask nothing until a sync by hand. A
// question whose git ended unanswered leaves the screen and the queue.
#include <optional>
#include <utility>
#include <vector>

#include "TarvCore/Ports/CredentialBroker.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/Auth/GitHubCredentialAnswer.hpp"
#include "TarvFeatures/Overlay/CredentialQueue.hpp"
#include "TarvFeatures/Overlay/DialogTurn.hpp"

namespace tarv::features {

AppEffect AppReducer::credentialRequested(AppState& state, core::CredentialPrompt prompt) const {
    if (state.session && !state.gitTokenRejected) {
        if (std::optional<std::string> answer = GitHubCredentialAnswer::answer(prompt, *state.session)) {
            state.answeredGitWithSession = true;
            return AppEffect::run(std::nullopt, [credentials = dependencies_.credentials, id = prompt.id,
                                                 answer = std::move(answer)](AppEffect::Send, std::stop_token) {
                credentials->respond(id, answer);
            });
        }
    }
    if (CredentialQueue::isBackground(prompt) && state.workspace) {
        // The user cancelled or left unanswered a question of the
        // background fetch here: it asks nothing more until a sync by hand.
        if (state.backgroundQuestionsDeclined.contains(state.workspace->path)) {
            return CredentialQueue::respond(dependencies_.credentials, prompt.id, std::nullopt);
        }
        state.workspace->sync.backgroundQuestionUnanswered = true;
    }
    // It takes the place of a list browsed or of the form whose work asks;
    // otherwise it waits for its turn (DialogTurn). A question of the
    // background fetch never takes the place of a dialog not seen yet over
    // a text field that still has the keys.
    const bool fieldHeld = CredentialQueue::isBackground(prompt) && DialogTurn::screenFieldHasKeys(state);
    if (state.overlay && DialogTurn::givesWayToQuestion(*state.overlay) && state.pendingCredentials.empty() &&
        !fieldHeld) {
        CredentialQueue::show(state, std::move(prompt));
        return AppEffect::none();
    }
    state.pendingCredentials.push_back(std::move(prompt));
    return AppEffect::none();
}

AppEffect AppReducer::credentialEnded(AppState& state, std::int64_t id) const {
    CredentialQueue::ended(state, id);
    return AppEffect::none();
}

AppEffect AppReducer::backgroundFetchEnded(AppState& state) const {
    if (!state.workspace || !std::exchange(state.workspace->sync.backgroundQuestionUnanswered, false)) {
        return AppEffect::none();
    }
    state.backgroundQuestionsDeclined.insert(state.workspace->path);
    return CredentialQueue::withdrawBackground(state, dependencies_.credentials);
}

AppEffect AppReducer::syncByHandAsks(AppState& state) const {
    if (!state.workspace) return AppEffect::none();
    state.backgroundQuestionsDeclined.erase(state.workspace->path);
    state.workspace->sync.backgroundQuestionUnanswered = false;
    return CredentialQueue::withdrawBackground(state, dependencies_.credentials);
}

AppEffect AppReducer::resumePendingCredentials(AppState& state) const {
    std::vector<core::CredentialPrompt> waiting = std::exchange(state.pendingCredentials, {});
    std::vector<AppEffect> effects;
    effects.reserve(waiting.size());
    for (core::CredentialPrompt& prompt : waiting) effects.push_back(credentialRequested(state, std::move(prompt)));
    return AppEffect::merge(std::move(effects));
}

}  // namespace tarv::features
