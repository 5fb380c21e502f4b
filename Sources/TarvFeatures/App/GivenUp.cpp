/*
 * A write job calls unlessGivenUp first; a requested stop throws ProcessError::cancelled, which
 * wasGivenUp recognises and reported wraps into a WriteGivenUp action.
 */
#include "TarvFeatures/App/GivenUp.hpp"

#include <memory>
#include <utility>
#include <variant>

#include "TarvCore/Errors/ProcessError.hpp"

namespace tarv::features::GivenUp {

bool wasGivenUp(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const core::ProcessError& failure) {
        // Only the exact cancelled value counts; any other ProcessError, such as a timeout, stays
        // an ordinary failure.
        return failure == core::ProcessError::cancelled();
    } catch (...) {
        return false;
    }
}

WorkspaceAction reported(const std::string& repository, const std::exception_ptr& error, WorkspaceAction failure) {
    if (!wasGivenUp(error)) return failure;
    // The original failure action travels inside the given-up one.
    return WorkspaceAction::WriteGivenUp{repository, std::make_shared<const WorkspaceAction>(std::move(failure))};
}

void unlessGivenUp(std::stop_token stop) {
    if (stop.stop_requested()) throw core::ProcessError::cancelled();
}

}  // namespace tarv::features::GivenUp
