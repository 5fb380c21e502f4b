#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "TarvCore/Errors/GitError.hpp"

namespace tarv::core {

// The signal that ended a git that failed with `failed`, told by an exit
// code of 128 plus its number; none for an exit of git's own (129 is git's
// usage code, never taken for SIGHUP).
std::optional<int> endingSignal(const GitError::CommandFailed& failed);
// The same told by a process's exit code alone.
std::optional<int> endingSignal(std::int32_t exitCode);

// The name a signal is known by ("SIGKILL"; a real-time one from the ends
// of its range, "SIGRTMIN+6", "SIGRTMAX-2"); the number alone ("99") for a
// number the system has no name for, so that "the signal …" names it once.
std::string signalName(int signal);

}  // namespace tarv::core
