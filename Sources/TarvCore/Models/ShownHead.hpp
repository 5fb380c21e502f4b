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

    bool operator==(const ShownHead&) const = default;
};

}  // namespace tarv::core
