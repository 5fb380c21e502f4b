#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Models/AsideCopy.hpp"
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
    using SetAside = AsideCopy;
    std::vector<SetAside> setAside = {};
    // The recovery points the write made besides `reference` (what another
    // program wrote meanwhile, edits kept before an undo wrote over them),
    // recorded as each was made.
    std::vector<std::string> kept = {};
    // Only copies are left of a write that is otherwise settled: the record
    // names them (`setAside`) for the list to show what they are, and there
    // is nothing to finish or to say again.
    bool onlyCopies = false;

    // What the start found, once the names set aside were settled (never
    // recorded), each path in the order of `paths`:
    // - `done`: stands as the write leaves it (a discard: HEAD's version, or
    //   nothing; an undo: the recovery point's version);
    // - `untouched`: stands as it stood before the write began;
    // - `othersStanding`: holds something else, another program's write;
    // - `replaced` (a discard): holds something else than the user's
    //   version, which only `reference` holds now (git's write stopped
    //   part-way, or another program wrote once the discard took the file):
    //   `u` brings it back, keeping first what stands.
    std::vector<std::string> done = {};
    std::vector<std::string> untouched = {};
    std::vector<std::string> othersStanding = {};
    std::vector<std::string> replaced = {};
    // An undo: of `untouched`, the paths whose files it had written back
    // before it gave back their staged versions (not back yet, though not
    // as the discard left them either).
    std::vector<std::string> indexPending = {};
    // The copies set aside that the start could neither put back nor tell
    // to be kept elsewhere: they stay in the working tree, each named with
    // the path it came from, for the user to see before anything is
    // committed.
    std::vector<AsideCopy> leftAside = {};

    bool operator==(const UnfinishedRestore&) const = default;
};

}  // namespace tarv::core
