#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "TarvFeatures/App/AppAction.hpp"
#include "TarvFeatures/Architecture/Effect.hpp"
#include "TarvFeatures/Overlay/CredentialPromptState.hpp"
#include "TarvFeatures/Overlay/Overlay.hpp"

namespace tarv::core {
class CredentialBroker;
}

namespace tarv::features {

struct AppState;

// The prompts git is waiting on: at most one shown (the credentials
// overlay), the rest queued in `AppState::pendingCredentials` while they
// cannot be shown: behind a question or the sign-in on screen, behind a
// dialog the user is busy with, or while the user types (DialogTurn, which
// shows them in turn, each taking keys only once the user could see it).
//
// Every prompt is answered exactly once. The credentials overlay answers its
// own prompt (dismiss, confirm, submit, Enter); when the prompt goes away any
// other way (a menu, a message or another overlay opens over it, another
// repository is opened) it is answered with nothing, a cancellation, in the
// same step, and when another overlay took the screen the questions queued
// behind it are cancelled too. Otherwise git's helper would wait for minutes
// and the repository's writes behind it with it. A prompt whose git ended
// first (the broker answered it with nothing) leaves the screen and the
// queue at once (`ended`): no answer goes to a git that is gone.
//
// A question of the background fetch (`CredentialPrompt::grant.unattended`)
// never takes the place of a text field the user is in (DialogTurn); the
// fetch's outcome decides whether later ones of that repository are asked
// at all (AppReducer::backgroundFetchEnded).
namespace CredentialQueue {

// Job without id: hands `answer` (none: a cancellation) for the prompt `id`
// to the broker; sends nothing.
Effect<AppAction> respond(std::shared_ptr<core::CredentialBroker> broker, std::int64_t id,
                          std::optional<std::string> answer);

// The overlay that shows `prompt`: a question of ssh is named by the host of
// the workspace's remote.
CredentialPromptState shown(const AppState& state, core::CredentialPrompt prompt);

// Puts `prompt` on screen (DialogTurn::putUp) in place of whatever overlay
// is open.
// The prompt of a running clone is set aside (`AppState::cloneAside`) rather
// than lost: the clone goes on, and its prompt returns when the questions
// end.
void show(AppState& state, core::CredentialPrompt prompt);

// The user answered the prompt on screen: shows the oldest queued prompt
// with an empty answer; when none is queued, brings back a clone prompt set
// aside, or closes the overlay.
void advance(AppState& state);

// The prompt on screen leaves without the user's answer (its git ended, or
// the background fetch that asked it): the oldest queued prompt or the
// clone prompt set aside is put up in its place, or it is taken away
// (DialogTurn), so that keys typed for it land nowhere else.
void leave(AppState& state);

// The prompt `id` went unanswered to its end (its git ended, or its time
// to answer ran out; the broker answered it with nothing): it leaves the
// queue, or the screen as `leave` says.
void ended(AppState& state, std::int64_t id);

// Whether `prompt` was asked by the background fetch, which the user did
// not start.
bool isBackground(const core::CredentialPrompt& prompt);

// The background fetch's questions still unanswered when it ended or was
// replaced: those queued are answered with nothing and dropped; the one on
// screen leaves (`leave`; `settle` answers it).
Effect<AppAction> withdrawBackground(AppState& state, const std::shared_ptr<core::CredentialBroker>& broker);

// The id of the prompt on screen; none without a credentials overlay.
std::optional<std::int64_t> shownPrompt(const AppState& state);

// Whether `action` is the user's own answer to the dialog on screen
// (dismiss, confirm, submit, Enter, a fix chosen): the credentials
// overlay's answer the shown prompt themselves, and a message so answered
// is read.
bool answersShownDialog(const AppAction& action);

// Whether the prompts queued wait behind `overlay` for it to end: a prompt
// on screen, or the sign-in that may answer them once it ends.
bool holdsQueue(const std::optional<Overlay>& overlay);

// After an action: `unanswered` (the prompt shown before it, unless the
// action answered it) is answered with nothing when it is no longer shown;
// when the queue was held (`queueHeldBefore`: `holdsQueue` before the
// action) and another overlay took the screen, the queued prompts are
// cancelled too. Otherwise queued prompts are shown in turn by DialogTurn.
// The sign-in overlay keeps the queue: it is resumed when the sign-in ends.
Effect<AppAction> settle(AppState& state, const std::shared_ptr<core::CredentialBroker>& broker,
                         std::optional<std::int64_t> unanswered, bool queueHeldBefore);

}  // namespace CredentialQueue

}  // namespace tarv::features
