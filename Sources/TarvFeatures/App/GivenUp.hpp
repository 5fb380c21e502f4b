#pragma once

#include <exception>
#include <stop_token>
#include <string>

#include "TarvFeatures/Workspace/WorkspaceAction.hpp"

namespace tarv::features::GivenUp {

// What a write job of `repository` that failed with `error` reports:
// `failure`, or when the write was given up before any git of it ran
// (core::ProcessError::cancelled: the user stopped waiting for the
// repository's turn, quit or left the repository) the same failure marked
// as given up, which says that nothing was done instead of showing an
// error.
WorkspaceAction reported(const std::string& repository, const std::exception_ptr& error, WorkspaceAction failure);

// Whether `error` says that the write was given up before any git of it ran.
bool wasGivenUp(const std::exception_ptr& error);

// The first step of a write job, inside the try whose failure goes through
// `reported`: throws core::ProcessError::cancelled when the job's `stop` was
// requested before it ran (the write was given up while it waited behind
// another in its lane), so that it writes nothing and reports as given up.
void unlessGivenUp(std::stop_token stop);

}  // namespace tarv::features::GivenUp
