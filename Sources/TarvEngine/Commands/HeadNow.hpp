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
    // `shown`. For an amend (`shown.amendLoaded`) the words name the commit
    // whose message it loaded and how to go on: cancel amending, or amend
    // again to load the message of the commit HEAD is at now.
    void requireShown(const core::ShownHead& shown) const;

    bool operator==(const HeadNow&) const = default;

private:
    [[noreturn]] void refuseAmend(const core::ShownHead& loaded, const std::optional<std::string>& loadedRef) const;
};

}  // namespace tarv::engine
