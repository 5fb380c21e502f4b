#include "TarvCore/Errors/EndingSignal.hpp"

#include <signal.h>
#include <string.h>

namespace tarv::core {

std::optional<int> endingSignal(const GitError::CommandFailed& failed) { return endingSignal(failed.exitCode); }

std::optional<int> endingSignal(std::int32_t exitCode) {
    // Signals go up to 64 on Linux.
    if (exitCode <= 129 || exitCode > 128 + 64) return std::nullopt;
    return exitCode - 128;
}

std::string signalName(int signal) {
    // The real-time signals have no abbreviation of their own: they are
    // named from the ends of their range, as kill -l names them (the nearer
    // end, the lower one on a tie).
    const int lowest = SIGRTMIN;
    const int highest = SIGRTMAX;
    if (signal >= lowest && signal <= highest) {
        if (signal == lowest) return "SIGRTMIN";
        if (signal == highest) return "SIGRTMAX";
        if (signal - lowest <= highest - signal) return "SIGRTMIN+" + std::to_string(signal - lowest);
        return "SIGRTMAX-" + std::to_string(highest - signal);
    }
    const char* abbreviation = ::sigabbrev_np(signal);
    if (abbreviation == nullptr) return std::to_string(signal);
    return std::string("SIG") + abbreviation;
}

}  // namespace tarv::core
