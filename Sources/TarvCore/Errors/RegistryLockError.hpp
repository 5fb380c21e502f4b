#pragma once

#include <exception>
#include <utility>

#include "TarvCore/Models/RegistryFailure.hpp"

namespace tarv::core {

// A change to the stored registry not made because its lock could not be
// had: held by another process past the wait, or a lock file that is not
// used. `failure` says which (lockHeld or lockRefused).
struct RegistryLockError : std::exception {
    RegistryFailure failure;

    explicit RegistryLockError(RegistryFailure failure) : failure(std::move(failure)) {}

    const char* what() const noexcept override { return "the repository list's lock could not be taken"; }
};

}  // namespace tarv::core
