#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Models/MarkHolder.hpp"

namespace tarv::core {

// What settling the leftovers of an earlier run did: whether it completed a
// commit git finished after its program stopped, the commits it could not
// settle yet, the records it cleared, and what became of a stash drop it
// was stopped in the middle of.
struct SettledLeftovers {
    // A commit left unsettled: still held by processes other than a running
    // copy of this program (`holders`; it is settled once they end, see
    // WorkingTreeWriting::awaitLeftoversRelease), or whose settling failed
    // or was not tried (a file of another user's) (`failure`, what
    // stood in the way, in Spanish, and `englishFailure` in English when it
    // differs; tried again at the next write or opening). Its files stay in
    // the git folder meanwhile, `indexLocked` when the user's index.lock is
    // among them. `otherUser`: the uid of the other user whose file stood in
    // the way; no try of this user's settles it, only that user's opening.
    // `otherUserName`: that user's name, empty where the system does not
    // know it.
    struct Unsettled {
        std::vector<MarkHolder> holders;
        std::string failure;
        bool indexLocked = false;
        std::string englishFailure = {};
        std::optional<unsigned> otherUser = std::nullopt;
        std::string otherUserName = {};

        bool operator==(const Unsettled&) const = default;
    };

    bool commitFinished = false;
    std::vector<Unsettled> unsettled;
    // The records (paths relative to the repository) found where a commit
    // an earlier run left keeps its record that cannot be one (not a
    // regular file, too large, or not in its form): removed with the
    // commit's other files and its index.lock, the user's index left as it
    // was.
    std::vector<std::string> clearedRecords = {};
    // What settling a stash drop an earlier run was stopped in the middle of
    // did (a stash put back, stashes kept out of the list and where), in
    // Spanish and in English; empty when there is nothing to say.
    std::string stashDrop = {};
    std::string englishStashDrop = {};

    bool operator==(const SettledLeftovers&) const = default;
};

}  // namespace tarv::core
