#pragma once

#include <exception>

#include "TarvFeatures/Workspace/WorkspaceAction.hpp"

namespace tarv::features::GivenUp {

// What a write job that failed with `error` reports: `failure`, or when the
// write was given up before any git of it ran (core::ProcessError::cancelled:
// the user stopped waiting for the repository's turn, quit or left the
// repository) the same failure marked as given up, which says that nothing
// was done instead of showing an error.
WorkspaceAction reported(const std::exception_ptr& error, WorkspaceAction failure);

}  // namespace tarv::features::GivenUp
