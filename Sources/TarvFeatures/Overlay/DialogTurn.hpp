#pragma once

#include <chrono>
#include <optional>

#include "TarvFeatures/App/AppAction.hpp"
#include "TarvFeatures/Architecture/Effect.hpp"
#include "TarvFeatures/Overlay/Overlay.hpp"

namespace tarv::features {

struct AppState;

// When a dialog the user did not open (a notice, a failure, git's question)
// takes the screen and the keyboard. A key acts on what the user saw when
// pressing it; it never lands on something the user could not yet see:
// - a message waits over a dialog the user is reading, deciding, typing
//   into or answering (`holdsDialogs`), and shows once none is open; git's
//   question, which git waits on, waits only behind another question, the
//   sign-in and a dialog the user types into (`givesWayToQuestion`);
// - while the user types into a text field of the screen (the summary, the
//   description, the file filter, the identity form) it waits until they
//   leave the field or stop typing for `typingQuiet`, measured on the
//   injected clock: a timer ("dialogTurn") wakes the reducer then. A
//   question of work the user did not start (the background fetch) waits
//   until they leave the field, however long they pause;
// - it goes up `notDrawn` (`putUp`) and takes keys only once a person could
//   have seen it: `seenAfter` after a frame showing it was written, counted
//   again from every key read meanwhile (timer "dialogSeen"). A key read
//   before goes to the field or list it was aimed at while that is still
//   the screen beneath, and nowhere when the dialog took the place of an
//   overlay that had the keys (a picker, another dialog): never into the
//   dialog, so never into a credential field;
// - an overlay taken off the screen by such work (`takeAway`: git's
//   question whose git ended) leaves the keys meant for it nowhere in the
//   same way, until a person could have seen it gone.
// Git's questions go first: git waits on them.
namespace DialogTurn {

inline constexpr std::chrono::milliseconds typingQuiet{1000};
// How long after a change of the screen is drawn a person could have seen
// it: keys read sooner were meant for what was there before.
inline constexpr std::chrono::milliseconds seenAfter{500};

// Whether a dialog the user did not open waits behind `overlay` rather than
// take its place: the user is still reading it, deciding, typing into it or
// answering it. A list or menu browsed without typing gives way.
bool holdsDialogs(const Overlay& overlay);

// Whether git's question takes the place of `overlay` as it comes: any
// dialog but another question, the sign-in (which may answer it) and one
// with a text field the user types into, unless that is a form whose own
// work asks (a clone or a publish under way).
bool givesWayToQuestion(const Overlay& overlay);

// How much longer the user counts as typing at `now`: no overlay has the
// keys, a text field of the screen has them, and the last keystroke there
// was less than `typingQuiet` ago. None when they do not.
std::optional<std::chrono::milliseconds> typingLeft(const AppState& state,
                                                    std::chrono::system_clock::time_point now);

// Whether the keys go to a text field of the screen (not an overlay's),
// also under a dialog not seen yet.
bool screenFieldHasKeys(const AppState& state);

// Puts up `overlay` as a dialog the user did not open, `notDrawn`, in place
// of what is open (the caller decided it may take the screen). It covers an
// overlay when the keys were meant for one: the one it replaces had them or
// covered one itself, or one was just taken away.
void putUp(AppState& state, Overlay overlay);

// Takes the open overlay off the screen for work the user did not start:
// when the keys were meant for it, they go nowhere until a person could
// have seen it gone (AppState::overlayTakenAway).
void takeAway(AppState& state);

// Whether a change of the screen waits for a frame showing it
// (AppAction::OverlayDrawn).
bool awaitsDrawing(const AppState& state);
// A frame showing the change was written: the timer "dialogSeen" counts
// `seenAfter` from now.
Effect<AppAction> drawn(AppState& state);
// A key was read while the change, drawn, could not have been seen: the
// timer "dialogSeen" counts `seenAfter` again from now.
Effect<AppAction> keyWhileUnseen(const AppState& state);
// The timer fired: the dialog takes keys, or the keys meant for the overlay
// taken away go where they are aimed again.
void seen(AppState& state);

// After every action: the dialogs that waited show when their turn has
// come, git's questions first, one at a time (a question set aside for the
// screen under a form whose work asks). While the user types, the timer
// "dialogTurn" is set to wake the reducer when the quiet time is over; a
// question of the background fetch waits while the keys go to a text field
// of the screen, with no timer: leaving the field is what lets it show.
Effect<AppAction> showWaiting(AppState& state, std::chrono::system_clock::time_point now);

}  // namespace DialogTurn

}  // namespace tarv::features
