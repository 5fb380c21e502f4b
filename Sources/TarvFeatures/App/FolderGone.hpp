#pragma once

#include <exception>
#include <string>

#include "TarvFeatures/App/AppAction.hpp"
#include "TarvFeatures/Architecture/Effect.hpp"

namespace tarv::features::FolderGone {

// For a job on the repository at `path` that failed with `error`: when git
// could not run because a folder is gone (GitError::folderGone), sends the
// check that found `path` missing, which closes the repository and shows
// the list of repositories, and answers true. Otherwise sends nothing and
// answers false, and the job reports its failure as usual.
bool report(const std::exception_ptr& error, const std::string& path, const Effect<AppAction>::Send& send);

}  // namespace tarv::features::FolderGone
