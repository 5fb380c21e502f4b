#pragma once

// What the program says at the end of a discard, an undo or a start after a
// kill (as the engine hands it to the screen), and what the screen keeps of
// it: the discard the next `u` takes back and the recovery points the words
// named. The step walk (DiscardStepWalkTests) checks the rules on these.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Models/UnfinishedRestore.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"

namespace tarv::engine::walk {

using Paths = std::vector<std::string>;

// The ending of one write, as the client reported it.
struct Said {
    enum class Kind {
        nothingToDiscard,
        discarded,
        metOthers,
        unfinished,
        refused,
        restored,
        notStarted,
        stoppedPartWay,
    };
    Kind kind = Kind::refused;
    std::string reference;
    Paths done, untouched, others, kept;
    // A discard: where another program wrote once the user's file had gone,
    // the user's version only in `reference` (among `others` too when it
    // ran to its end).
    Paths replaced;
    std::optional<std::string> keptIn;
    Paths copies;
    std::string text;
    // A discard that stopped: whether `done` is known to be all it did.
    bool onlyThose = false;
};

const char* kindName(Said::Kind kind);

Said discardWith(GitRepositoryClientLive& client, const std::string& repository,
                 const std::vector<core::FileChange>& changes);
Said undoWith(GitRepositoryClientLive& client, const std::string& repository, const std::string& reference,
              const Paths& paths);

// A discard the screen keeps for `u`: its recovery point and the paths `u`
// writes back from it.
struct Pending {
    std::string reference;
    Paths paths;
};

// What the screen keeps of the words it was given, as the Changes feature
// keeps it (its `discarded`, `discardFailed`, `restored`, `undoFailed` and
// the opening's notice of an unfinished write).
struct Screen {
    // What `u` takes back next; none: `u` undoes the last commit.
    std::optional<Pending> undo;
    // The recovery points the words named.
    std::set<std::string> named;

    // The ending of a discard of `paths`.
    void discardSaid(const Said& said, const Paths& paths);
    // The ending of `u`, which took `undone` off `undo`.
    void undoSaid(const Said& said, const Pending& undone);
    // What a start after a kill found (a new program: nothing kept before).
    void startFound(const std::optional<core::UnfinishedRestore>& found);
};

}  // namespace tarv::engine::walk
