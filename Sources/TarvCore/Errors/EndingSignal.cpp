#include "TarvCore/Errors/EndingSignal.hpp"

#include <string.h>

namespace tarv::core {

std::optional<int> endingSignal(const GitError::CommandFailed& failed) {
    // Signals go up to 64 on Linux.
    if (failed.exitCode <= 129 || failed.exitCode > 128 + 64) return std::nullopt;
    return failed.exitCode - 128;
}

std::string signalName(int signal) {
    const char* abbreviation = ::sigabbrev_np(signal);
    if (abbreviation == nullptr) return "signal " + std::to_string(signal);
    return std::string("SIG") + abbreviation;
}

}  // namespace tarv::core
