#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "TarvCore/Models/AsideCopy.hpp"

namespace tarv::core {

// The undo of a discard that failed after it wrote part of it: what it
// wrote back stays, and `u` runs it again. `cause` is the failure that
// stopped it; the words a user sees are its own. What each path holds then,
// as found: `restored` came back, `notRestored` did not. `keptEdits`
// (empty: none) is the recovery point that keeps the edits made since the
// discard that it wrote over; `copies` stay in the working tree.
struct RestoreKeptEdits : std::exception {
    std::string keptEdits;
    std::exception_ptr cause;
    std::vector<std::string> restored = {};
    std::vector<std::string> notRestored = {};
    std::vector<AsideCopy> copies = {};

    RestoreKeptEdits(std::string keptEdits, std::exception_ptr cause)
        : keptEdits(std::move(keptEdits)), cause(std::move(cause)) {}

    const char* what() const noexcept override { return "restore failed part-way"; }
};

}  // namespace tarv::core
