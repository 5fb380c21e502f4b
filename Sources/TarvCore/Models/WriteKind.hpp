#pragma once

namespace tarv::core {

// What a write of this program asked for does, as the screen names it
// while it waits for the repository's turn or is given up: the user's own
// actions, and two nobody asked for: the opening's own check for what an
// earlier run may have left, and settling what one did leave.
enum class WriteKind {
    commit,
    amend,
    discard,
    undo,
    stash,
    historyChange,
    pull,
    settleLeftovers,
    openingCheck,
};

}  // namespace tarv::core
