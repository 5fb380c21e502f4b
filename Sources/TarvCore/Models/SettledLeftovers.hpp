#pragma once

#include <string>
#include <vector>

#include "TarvCore/Models/MarkHolder.hpp"

namespace tarv::core {

// What settling the leftovers of an earlier run did: whether it completed a
// commit git finished after its program stopped, and the commits it could
// not settle yet.
struct SettledLeftovers {
    // A commit left unsettled: still held by processes other than a running
    // copy of this program (`holders`; it is settled once they end, see
    // WorkingTreeWriting::awaitLeftoversRelease), or whose settling failed (`failure`, git's or
    // the system's words; tried again at the next write or opening). Its
    // files stay in the git folder meanwhile, `indexLocked` when the user's
    // index.lock is among them.
    struct Unsettled {
        std::vector<MarkHolder> holders;
        std::string failure;
        bool indexLocked = false;

        bool operator==(const Unsettled&) const = default;
    };

    bool commitFinished = false;
    std::vector<Unsettled> unsettled;

    bool operator==(const SettledLeftovers&) const = default;
};

}  // namespace tarv::core
