#include "TarvCore/Errors/ProcessError.hpp"

#include <cstring>

namespace tarv::core {

const char* ProcessError::what() const noexcept {
    switch (value.index()) {
    case 0: return "ProcessError.spawnFailed";
    case 1: return "ProcessError.timedOut";
    case 2: return "ProcessError.cancelled";
    default: return "ProcessError.stalled";
    }
}

std::string ProcessError::description() const {
    std::string out = what();
    if (const auto* spawn = std::get_if<SpawnFailed>(&value)) {
        out += "(errno " + std::to_string(spawn->errorNumber) + ": " + std::strerror(spawn->errorNumber) + ")";
    }
    if (const auto* stalled = std::get_if<Stalled>(&value)) out += "(" + std::to_string(stalled->seconds) + " s)";
    return out;
}

}  // namespace tarv::core
