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

    bool operator==(const DeleteBranchState&) const = default;
};

}  // namespace tarv::features
