#pragma once

#include <optional>
#include <string>

namespace tarv::core {

// HEAD as the screen showed it when the user asked for a write that moves
// it: the branch checked out (none: a detached HEAD) and the commit at its
// tip. The write compares it with the repository before it changes
// anything.
struct ShownHead {
    std::optional<std::string> branch;
    std::string commit;
    // For an amend: `commit` is the one whose message the amend loaded, and
    // a HEAD elsewhere refuses it as core::AmendTargetMoved.
    bool amendLoaded = false;

    bool operator==(const ShownHead&) const = default;
};

}  // namespace tarv::core
