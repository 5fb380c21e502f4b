#pragma once

#include <exception>
#include <utility>

namespace tarv::core {

// The undo of a discard that failed before it wrote anything in the working
// tree or the index (its record could not be written, a path it names is
// refused, its turn could not be taken): everything is as it was, and `u`
// tries it again. `cause` is the failure that stopped it; the words a user
// sees are its own.
struct RestoreNotStarted : std::exception {
    std::exception_ptr cause;

    explicit RestoreNotStarted(std::exception_ptr cause) : cause(std::move(cause)) {}

    const char* what() const noexcept override { return "restore failed before it wrote anything"; }
};

}  // namespace tarv::core
