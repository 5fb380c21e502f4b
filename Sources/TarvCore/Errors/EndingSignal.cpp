#include "TarvCore/Errors/EndingSignal.hpp"

#include <string.h>

namespace tarv::core {

std::optional<int> endingSignal(const GitError::CommandFailed& failed) { return endingSignal(failed.exitCode); }

std::optional<int> endingSignal(std::int32_t exitCode) {
    // Signals go up to 64 on Linux.
    if (exitCode <= 129 || exitCode > 128 + 64) return std::nullopt;
    return exitCode - 128;
}

std::string signalName(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    if (abbreviation == nullptr) return "signal " + std::to_string(signal);
    return std::string("SIG") + abbreviation;
}

}  // namespace tarv::core
