#pragma once

#include <string_view>

namespace tarv::engine::SharedFileMode {

// The mode git gives a file it creates in a repository whose
// core.sharedRepository is `setting` (empty: not set), when the file was
// created with `created` (its mode under this process's umask): unchanged
// for "umask" (and false), the group's or everybody's read and write added
// for "group" (and true) or "all", exactly the octal mode given (the owner
// keeps read and write) otherwise. Only the permission bits are returned.
unsigned modeFor(std::string_view setting, unsigned created);

}  // namespace tarv::engine::SharedFileMode
