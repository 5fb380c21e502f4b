#pragma once

#include <optional>
#include <string>

namespace tarv::core {

// What a switch of branch did, as git tells it.
struct BranchSwitch {
    // The branch HEAD names once git switched, read from git: switching to
    // the remote-tracking "origin/feature" leaves it on the "feature" git
    // made. None when HEAD names no branch or could not be read.
    std::optional<std::string> branch;
    // The ref (under refs/tarv/backups/) keeping the commits of a detached
    // HEAD that the switch left behind; none when it left none.
    std::optional<std::string> keptRef;

    bool operator==(const BranchSwitch&) const = default;
};

}  // namespace tarv::core
