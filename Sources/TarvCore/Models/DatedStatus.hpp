#pragma once

#include "TarvCore/Models/WatchedChange.hpp"
#include "TarvCore/Models/WorkingTreeStatus.hpp"

namespace tarv::core {

// A working-tree status and when its read began: every change the watcher
// saw before `readFrom` is in it.
struct DatedStatus {
    WorkingTreeStatus status;
    WatchedChange::Instant readFrom;

    bool operator==(const DatedStatus&) const = default;
};

}  // namespace tarv::core
