#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "TarvEngine/Execution/PathChunks.hpp"
#include "TarvEngine/Environment/GitEnvironment.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// How a check of a write names the paths it looks at. A few paths go to git
// as a literal pathspec, so that git reads those paths only and the check
// costs what the write changes, not what the repository holds. Many paths
// are left out: git then lists the whole tree or index once, which costs
// less than matching each of its entries against thousands of paths (and
// the write touches that much anyway).
struct PathScope {
    // The most paths named to git; one command line's worth (PathChunks).
    static constexpr std::size_t limit = 100;

    // Whether `paths` are few enough to be named.
    static bool names(std::span<const std::string> paths) {
        return !paths.empty() && PathChunks::split(paths, limit).size() == 1;
    }

    // `prefix`, then "--" and the paths when they are named; `prefix` alone
    // (the whole listing) otherwise.
    static std::vector<std::string> arguments(std::vector<std::string> prefix, std::span<const std::string> paths) {
        if (!names(paths)) return prefix;
        prefix.push_back("--");
        prefix.insert(prefix.end(), paths.begin(), paths.end());
        return prefix;
    }

    // `options` with the paths taken literally.
    static GitExecutor::Options literal(GitExecutor::Options options) {
        for (const auto& [key, value] : GitEnvironment::literalPathspecs()) options.environment[key] = value;
        return options;
    }
};

}  // namespace tarv::engine
