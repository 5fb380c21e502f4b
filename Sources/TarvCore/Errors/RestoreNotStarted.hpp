#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace tarv::core {

// The undo of a discard that failed before it changed anything in the
// working tree or the index (its record could not be written, a path it
// names is refused, its turn could not be taken, or what it met sent back
// everything it had moved): everything is as it was, and `u` tries it
// again. `cause` is the failure that stopped it; the words a user sees are
// its own. `keptEdits`: a recovery point it made first of edits made since
// the discard, which holds them all the same.
struct RestoreNotStarted : std::exception {
    std::exception_ptr cause;
    std::optional<std::string> keptEdits = std::nullopt;

    explicit RestoreNotStarted(std::exception_ptr cause, std::optional<std::string> keptEdits = std::nullopt)
        : cause(std::move(cause)), keptEdits(std::move(keptEdits)) {}

    const char* what() const noexcept override { return "restore failed before it wrote anything"; }
};

}  // namespace tarv::core
