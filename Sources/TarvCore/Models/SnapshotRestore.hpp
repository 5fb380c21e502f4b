#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Models/AsideCopy.hpp"

namespace tarv::core {

// What the undo of a discard did beyond bringing the discarded paths back.
struct SnapshotRestore {
    // The recovery point (a reference under refs/tarv/) holding the paths
    // that had been edited again since the discard, as they were just before
    // the undo wrote over them; none when nothing had changed since.
    std::optional<std::string> keptEdits;
    // Those paths, in the order given.
    std::vector<std::string> editedPaths;
    // Paths another program wrote again while the undo ran, once it had
    // kept what stood there: left as that program wrote them, not brought
    // back. What was discarded there is still in the discard's recovery
    // point, and a restore of these paths from it brings it back (keeping
    // first what that program wrote). Empty when everything came back.
    std::vector<std::string> standingPaths = {};
    // Copies the undo set aside that stay in the working tree, each with
    // the path it came from.
    std::vector<AsideCopy> copies = {};

    bool operator==(const SnapshotRestore&) const = default;
};

}  // namespace tarv::core
