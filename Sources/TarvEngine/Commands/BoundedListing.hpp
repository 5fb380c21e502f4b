#pragma once

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// A read git whose output lists names and subjects (the history, stashes,
// refs, worktrees), read with each field bounded as it arrives
// (BoundedFields), so that nothing a repository names is held past a few
// KiB, however long git's line for it.
struct BoundedListing {
    std::int32_t exitCode = 0;
    // Standard output with every field between `separators` bounded.
    std::string output;

    // Runs `git <arguments>` in `directory` as GitExecutor::run does (the
    // same errors for an exit code `options` does not allow). Through the
    // runner's streaming when it has one; otherwise the output is bounded
    // once read.
    static BoundedListing run(const GitExecutor& executor, const std::vector<std::string>& arguments,
                              const std::string& directory, const GitExecutor::Options& options,
                              std::string_view separators, std::stop_token stop);
};

}  // namespace tarv::engine
