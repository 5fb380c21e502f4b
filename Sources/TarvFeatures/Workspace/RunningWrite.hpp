#pragma once

#include <cstdint>

#include "TarvCore/Localization/Text.hpp"

namespace tarv::features {

// A write of this program that has no band or text of its own (a discard,
// an undo, a stash, a branch switch, …), from the request until its outcome
// is on screen. Once it has run for `AppReducer::writeNamedAfter` the status
// bar names it, with the spinner, so that a write of minutes never leaves
// the idle screen up; a quick one never shows its name at all.
struct RunningWrite {
    // Numbers the writes of a workspace in the order asked; the timer and
    // the job's end name theirs by it.
    std::int64_t number = 0;
    // What the status bar says ("Discarding changes…").
    core::Text name;
    // It has run long enough to be named.
    bool isNamed = false;
    // Its job has ended and its outcome waits for the status read after it
    // (WorkspaceState::toastsAfterStatus): the name goes with that read.
    bool endsWithStatus = false;
    // That read (WorkspaceState::statusReadsAsked when it was asked for); a
    // later one lets the name go too, an earlier one does not.
    std::int64_t endsWithRead = 0;

    bool operator==(const RunningWrite&) const = default;
};

}  // namespace tarv::features
