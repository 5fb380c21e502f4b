#pragma once

#include <string_view>

namespace tarv::core::CloneFolderRules {

// Whether a clone may create a folder of this name inside the folder the
// user chose: one path component (not empty, no "/"), not "." or "..", and
// not git's own folder ".git" in any letter case, with or without trailing
// dots and spaces (which some file systems drop). A clone named ".git" would
// become the git folder of the repository around it, and git would then
// follow the clone's configuration (its hooks, its core.fsmonitor command)
// whenever that repository is opened.
bool isAllowed(std::string_view name);

// Whether the name is one that `isAllowed` refuses although it is a single
// path component: ".", "..", or ".git" in any of its forms.
bool isReserved(std::string_view name);

}  // namespace tarv::core::CloneFolderRules
