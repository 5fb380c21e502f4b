#pragma once

#include <functional>
#include <stop_token>
#include <vector>

#include "TarvCore/Models/MarkHolder.hpp"

// Waiting for the exclusive lock (flock) on an open file, as the write turn
// does (WriteTurn).
namespace tarv::engine::TurnLockWait {

// Takes the exclusive lock on `fd`, waiting while another open file holds
// it. The lock is tried again on `fd` itself every `attemptEvery`
// milliseconds, and at once after any close of the file, however it was
// opened (inotify): so a release is never missed, whether the holder closed
// the file and lives on, ended, or handed it on to a process that ended.
// While it waits, `waiting` is told who holds it (MarkHolders::lockHolders)
// at once and then at most every `lookEvery` milliseconds. True once the
// lock is had; false where the file system cannot lock. Throws
// core::ProcessError::cancelled when `stop` is requested first.
bool lock(int fd, std::stop_token stop, const std::function<void(const std::vector<core::MarkHolder>&)>& waiting);

inline constexpr int attemptEvery = 250;
inline constexpr int lookEvery = 1000;

}  // namespace tarv::engine::TurnLockWait
