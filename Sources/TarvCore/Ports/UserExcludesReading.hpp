#pragma once

#include "TarvCore/Models/UserExcludes.hpp"

#include <stop_token>
#include <string>

namespace tarv::core {

// Tells where git reads the user's own exclude patterns, so that a watch of
// a working tree can follow that file (and the configuration naming it) as
// it follows the repository's own.
class UserExcludesReading {
public:
    virtual ~UserExcludesReading() = default;

    // As git, run in the working tree `directory`, sees them. Throws when
    // git cannot be run or gives no answer.
    virtual UserExcludes userExcludes(const std::string& directory, std::stop_token stop) = 0;
};

}  // namespace tarv::core
