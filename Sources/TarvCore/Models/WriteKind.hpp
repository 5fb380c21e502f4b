#pragma once

namespace tarv::core {

// What a write of this program asked for does, as the screen names it
// while it waits for the repository's turn or is given up: the user's own
// actions, and settling what an earlier run left at opening, which nobody
// asked for.
enum class WriteKind {
    commit,
    amend,
    discard,
    undo,
    stash,
    historyChange,
    pull,
    settleLeftovers,
};

}  // namespace tarv::core
