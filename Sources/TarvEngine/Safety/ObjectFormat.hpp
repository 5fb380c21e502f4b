#pragma once

#include <cstddef>
#include <stop_token>
#include <string>

#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// How long the object ids of a repository are: 40 hexadecimal digits
// (SHA-1) or 64 (SHA-256), as git names the repository's object format.
// Read from git, never guessed from the length of some id at hand (a
// repository without a commit has none).
struct ObjectFormat {
    // "rev-parse --show-object-format": 64 for "sha256", 40 for "sha1".
    // Throws GitError for anything else (a format this program cannot
    // write ids of).
    static std::size_t hexDigits(const GitExecutor& executor, const std::string& repository, std::stop_token stop);

    // The start of an "update-index --index-info" record that removes a
    // path from an index, "0 <zeros>\t", with ids of `hexDigits` digits.
    static std::string removal(std::size_t hexDigits);
};

}  // namespace tarv::engine
