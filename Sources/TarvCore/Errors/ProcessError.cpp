/*
 * Renders a ProcessError for developers: what() names the case by its index in the variant, and
 * description() adds the errno and its strerror text for a spawn failure, the keeper path when
 * set, and the pid for an abandoned run.
 */
#include "TarvCore/Errors/ProcessError.hpp"

#include <cstring>

namespace tarv::core {

const char* ProcessError::what() const noexcept {
    switch (value.index()) {
    case 0: return "ProcessError.spawnFailed";
    case 1: return "ProcessError.timedOut";
    case 2: return "ProcessError.cancelled";
    // Index 3 is Abandoned, following the order of ProcessError::Value.
    default: return "ProcessError.abandoned";
    }
}

std::string ProcessError::description() const {
    std::string out = what();
    if (const auto* spawn = std::get_if<SpawnFailed>(&value)) {
        out += "(errno " + std::to_string(spawn->errorNumber) + ": " + std::strerror(spawn->errorNumber) + ")";
        if (!spawn->keeper.empty()) out += " keeper " + spawn->keeper;
    }
    if (const auto* abandoned = std::get_if<Abandoned>(&value)) out += "(pid " + std::to_string(abandoned->pid) + ")";
    return out;
}

}  // namespace tarv::core
