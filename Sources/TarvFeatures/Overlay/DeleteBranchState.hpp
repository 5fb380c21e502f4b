#pragma once

#include <optional>
#include <string>

namespace tarv::features {

// The confirmation of a branch deletion: DeleteBranchState{name} or
// DeleteBranchState{name, true}.
struct DeleteBranchState {
    std::string name;
    // The branch is not fully merged: deleting it needs the forced form.
    bool needsForce = false;
    // Where the tip will be kept when that is not the usual backup name (it
    // clashes with a backup already there), read as the confirmation
    // opened (job "deletionBackup").
    std::optional<std::string> keptIn = std::nullopt;
    // For the forced form, what git's rule refused: the branch is not merged
    // into `unmergedInto` ("HEAD" or its upstream), while another branch,
    // `heldBy`, holds its tip (none: its commits are in no other branch).
    std::optional<std::string> unmergedInto = std::nullopt;
    std::optional<std::string> heldBy = std::nullopt;

    bool operator==(const DeleteBranchState&) const = default;
};

}  // namespace tarv::features
