#pragma once

#include <exception>
#include <string>
#include <utility>

namespace tarv::core {

// The undo of a discard that failed after it kept, in the recovery point
// `keptEdits`, edits made since the discard: what it wrote back stays, `u`
// runs it again, and the kept edits are there to take from. `cause` is the
// failure that stopped it; the words a user sees are its own.
struct RestoreKeptEdits : std::exception {
    std::string keptEdits;
    std::exception_ptr cause;

    RestoreKeptEdits(std::string keptEdits, std::exception_ptr cause)
        : keptEdits(std::move(keptEdits)), cause(std::move(cause)) {}

    const char* what() const noexcept override { return "restore failed after keeping edits"; }
};

}  // namespace tarv::core
