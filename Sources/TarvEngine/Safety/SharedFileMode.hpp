#pragma once

#include <stop_token>
#include <string>
#include <string_view>

namespace tarv::engine {
struct GitExecutor;
}

namespace tarv::engine::SharedFileMode {

// The mode git gives a file it creates in a repository whose
// core.sharedRepository is `setting` (empty: not set), when the file was
// created with `created` (its mode under this process's umask): unchanged
// for "umask" (and false), the group's or everybody's read and write added
// for "group" (and true) or "all", exactly the octal mode given (the owner
// keeps read and write) otherwise. Only the permission bits are returned.
unsigned modeFor(std::string_view setting, unsigned created);

// The repository's core.sharedRepository as git reads it, for `modeFor`:
// empty when it is not set (or set to nothing, "sharedRepository ="), the
// last value where it is set more than once, and "true" where the key
// stands with no value at all ("sharedRepository" alone), which git takes
// as "group". Every file the program makes for git's sake reads it here.
// A read git failed (ConfigRead: whatever its exit code) throws
// GitError::commandFailed: a mode is never guessed from no answer.
std::string settingIn(const GitExecutor& executor, const std::string& repository, std::stop_token stop);

}  // namespace tarv::engine::SharedFileMode
