#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Models/CommitMessage.hpp"

namespace tarv::core {

// A discard, or the undo of one, that a program stopped in the middle of:
// some of its paths may be written and others not. `reference` (the
// discard's recovery point) holds every path as it was before the discard,
// and the undo of the discard, run again to its end, finishes either.
//
// Or (`commitUndo`) the undo of a commit that a program stopped before it
// handed the commit's message back: `reference` is the backup that keeps
// the commit, `paths` holds the commit's id alone, and `message` (once
// found, when the branch did leave the commit) is its message.
struct UnfinishedRestore {
    enum class Step { discard, undo, commitUndo };

    Step step = Step::discard;
    std::string reference;
    // The discard's paths, in its order.
    std::vector<std::string> paths;
    std::optional<CommitMessage> message = std::nullopt;
    // For a discard: every path already stands as the discard leaves it
    // (git finished it after the program stopped), as the next start found.
    bool finished = false;
    // A file the discard or undo set aside under a name of its own in the
    // file's folder (`name`, relative to the repository) before it wrote
    // `path`; recorded before it moved, so that whatever stands at a name
    // when the program stopped goes back where it stood.
    struct SetAside {
        std::string path;
        std::string name;

        bool operator==(const SetAside&) const = default;
    };
    std::vector<SetAside> setAside = {};
    // The names set aside that the next start could not put back nor tell
    // to be kept elsewhere: they stay in the working tree, for the user to
    // see before anything is committed (found by the start, never recorded).
    std::vector<std::string> leftAside = {};

    bool operator==(const UnfinishedRestore&) const = default;
};

}  // namespace tarv::core
