#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TarvCore/Models/AsideCopy.hpp"

namespace tarv::core {

// A discard that failed after its safety snapshot was made: `snapshot` (the
// reference the discard's undo restores from) holds every change as it was.
// `cause` is the failure that stopped the discard; the words a user sees
// are its own. What each path holds once it stopped, as found then:
// `discarded` stand as the discard leaves them (what its undo takes back);
// `untouched` stand as the user left them; `othersStanding` hold another
// program's write; `replaced` hold something else than the user's version,
// which is then only in `snapshot` (git's write stopped part-way there, or
// another program wrote once the discard took the file): the undo brings
// it back. `onlyThose` says that the lists were read from the working tree,
// so that the undo takes back `discarded` and `replaced` alone; otherwise
// (an older record) the undo takes back every path of the discard.
// `othersKept` another program wrote just before the discard took them:
// kept in the recovery point `keptIn`. `copies` stay in the working tree.
struct UnfinishedDiscard : std::exception {
    std::string snapshot;
    std::exception_ptr cause;
    std::vector<std::string> discarded = {};
    bool onlyThose = false;
    std::vector<std::string> untouched = {};
    std::vector<std::string> othersStanding = {};
    std::vector<std::string> replaced = {};
    std::vector<std::string> othersKept = {};
    std::optional<std::string> keptIn = std::nullopt;
    std::vector<AsideCopy> copies = {};

    UnfinishedDiscard(std::string snapshot, std::exception_ptr cause, std::vector<std::string> discarded = {},
                      bool onlyThose = false)
        : snapshot(std::move(snapshot)),
          cause(std::move(cause)),
          discarded(std::move(discarded)),
          onlyThose(onlyThose) {}

    const char* what() const noexcept override { return "unfinished discard"; }
};

}  // namespace tarv::core
