#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// Files added with "git add -N" (intent to add) among a snapshot's paths.
// Their index entry is a mark, not a version (a tree of the index leaves
// them out), so the snapshot lists them in a note of its message, and its
// undo adds them back the same way instead of leaving them untracked.
struct IntentToAdd {
    static constexpr std::string_view heading = "Intent to add:";

    // The note listing `paths`: the heading, then one path a line. A path
    // holding a line feed cannot be listed and is left out (its undo leaves
    // it untracked). Empty when nothing is listed.
    static std::string note(const std::vector<std::string>& paths);

    // The paths the note in a snapshot's message lists; none without one.
    static std::vector<std::string> listedIn(std::string_view message);

    // Adds `paths` back as intent to add (with git's own "add -N", which
    // leaves a path the index holds as it is), those the working tree holds
    // a file or a link at.
    static void addBack(const GitExecutor& executor, const std::string& repository,
                        const std::vector<std::string>& paths, std::stop_token stop);
};

}  // namespace tarv::engine
