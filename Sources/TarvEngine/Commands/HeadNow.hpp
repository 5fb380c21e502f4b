#pragma once

#include <optional>
#include <stop_token>
#include <string>

#include "TarvCore/Models/ShownHead.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// Where HEAD is when a write looks: the branch it names
// ("refs/heads/<name>"; none when detached) and its commit (empty on an
// unborn branch). A write that moves HEAD reads it once it holds the user's
// index lock and compares it there with what the screen showed.
struct HeadNow {
    std::optional<std::string> ref;
    std::string commit;

    static HeadNow read(const GitExecutor& executor, const std::string& repository, std::stop_token stop);

    // Refuses (GitError::invalidArgument, saying what changed and that
    // nothing was touched) when this is not the branch and commit of
    // `shown`.
    void requireShown(const core::ShownHead& shown) const;

    bool operator==(const HeadNow&) const = default;
};

}  // namespace tarv::engine
