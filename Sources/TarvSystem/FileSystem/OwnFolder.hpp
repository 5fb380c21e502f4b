#pragma once

#include <string>

// The program's own folders (under the configuration, state and cache
// homes): private to the user whatever the umask.
namespace tarv::system::OwnFolder {

// Creates the folder at `path` and the missing folders above it, each with
// the permission bits 0700 exactly (set after it is made, so the umask
// changes nothing); folders already there are left as they are. Throws
// std::filesystem::filesystem_error: ENOTDIR when something that is not a
// folder is in the way.
void create(const std::string& path);

}  // namespace tarv::system::OwnFolder
