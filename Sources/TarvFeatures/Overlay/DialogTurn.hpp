#pragma once

#include <chrono>
#include <optional>

#include "TarvFeatures/App/AppAction.hpp"
#include "TarvFeatures/Architecture/Effect.hpp"
#include "TarvFeatures/Overlay/Overlay.hpp"

namespace tarv::features {

struct AppState;

// When a dialog the user did not open (a notice, a failure, git's question)
// takes the screen and the keyboard. It never takes what the user types
// into something else:
// - a message waits over a dialog the user is reading, deciding, typing
//   into or answering (`holdsDialogs`), and shows once none is open; git's
//   question, which git waits on, waits only behind another question, the
//   sign-in and a dialog the user types into (`givesWayToQuestion`);
// - while the user types into a text field of the screen (the summary, the
//   description, the file filter, the identity form) it waits until they
//   leave the field or stop typing for `typingQuiet`, measured on the
//   injected clock: a timer ("dialogTurn") wakes the reducer then;
// - it goes up `unseen`, and keys typed before a frame showing it was
//   written still go to the screen under it (AppState::overlayHasKeys).
// Git's questions go first: git waits on them.
namespace DialogTurn {

inline constexpr std::chrono::milliseconds typingQuiet{1000};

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

// Puts up `overlay` as a dialog the user did not open, in place of what is
// open (the caller decided it may take the screen).
void putUp(AppState& state, Overlay overlay);

// After every action: the dialogs that waited show when their turn has
// come, git's questions first, one at a time (a question set aside for the
// screen under a form whose work asks). While the user types, the timer
// "dialogTurn" is set to wake the reducer when the quiet time is over.
Effect<AppAction> showWaiting(AppState& state, std::chrono::system_clock::time_point now);

}  // namespace DialogTurn

}  // namespace tarv::features
