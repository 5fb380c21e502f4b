#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace tarv::core {

// A discard that failed after its safety snapshot was made: some of its
// changes may already be gone, and `snapshot` (the reference the discard's
// undo restores from) holds all of them. `cause` is the failure that stopped
// the discard; the words a user sees are its own. `discarded` names the
// paths the discard had already put back (empty: none known). `onlyThose`
// says that it changed nothing else, so that its undo takes back those
// alone; otherwise the undo takes back every path of the discard.
struct UnfinishedDiscard : std::exception {
    std::string snapshot;
    std::exception_ptr cause;
    std::vector<std::string> discarded = {};
    bool onlyThose = false;

    UnfinishedDiscard(std::string snapshot, std::exception_ptr cause, std::vector<std::string> discarded = {},
                      bool onlyThose = false)
        : snapshot(std::move(snapshot)),
          cause(std::move(cause)),
          discarded(std::move(discarded)),
          onlyThose(onlyThose) {}

    const char* what() const noexcept override { return "unfinished discard"; }
};

}  // namespace tarv::core
