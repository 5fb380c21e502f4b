#pragma once

#include <cstdint>
#include <string>

namespace tarv::features {

// A commit or amend of the open repository that git made, whose outcome
// (the box emptied, the toast, a notice of what happened on the way) waits
// for the status read after it, so that it lands with the list that no
// longer holds the committed files.
struct MadeCommit {
    std::string summary;
    bool amended = false;
    // What happened on the way (another program moved the branch); empty
    // when nothing did.
    std::string notice;
    // The status read it waits for (WorkspaceState::statusReadsAsked when it
    // was asked for): an earlier read, begun before the commit was made,
    // still lists the committed files.
    std::int64_t read = 0;

    bool operator==(const MadeCommit&) const = default;
};

}  // namespace tarv::features
