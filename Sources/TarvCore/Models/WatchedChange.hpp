#pragma once

#include <chrono>
#include <optional>

namespace tarv::core {

// A batch of changes the file watcher saw in a working tree.
struct WatchedChange {
    using Instant = std::chrono::steady_clock::time_point;

    // When the watcher saw the newest change of the batch (never before it
    // happened); none when it cannot tell. A read begun after this instant
    // sees every change of the batch.
    std::optional<Instant> seenAt = std::nullopt;
    // The repository's branches, tags or remote-tracking refs (loose or
    // packed) or its configuration (remotes, upstreams) changed: the lists
    // read from them are out of date.
    bool refsChanged = false;

    bool operator==(const WatchedChange&) const = default;
};

}  // namespace tarv::core
