#pragma once

#include <string>
#include <vector>

#include "TarvCore/Models/GitVersion.hpp"

namespace tarv::engine {

// The git executable that answered, with its version.
struct GitInstallation {
    std::string path;
    core::GitVersion version;
    // The variables with which this git finds a repository elsewhere than
    // in the folder it runs in, as it lists them itself
    // (`git rev-parse --local-env-vars`); empty when it did not say.
    std::vector<std::string> localVariables = {};

    bool operator==(const GitInstallation&) const = default;
};

}  // namespace tarv::engine
