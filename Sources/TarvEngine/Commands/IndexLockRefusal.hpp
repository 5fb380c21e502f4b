#pragma once

#include <string>

#include "TarvCore/Errors/GitError.hpp"

// Saying why the user's index.lock keeps a write from going on, in the
// program's words: git's own advice, to remove the file, is dangerous while
// a git still writes it.
namespace tarv::engine::IndexLockRefusal {

// Refuses a write because the lock `lock` (an index.lock in the git folder
// `gitDirectory` of the repository at `repository`) is there: the
// processes that hold it are named; when none does but a git works in the
// repository, that git is named, as one that may be running a hook; when
// the lock has gone meanwhile, the write is only to be tried again; only
// when none of these is so is it said that a program that ended left it
// (GitError::invalidArgument).
[[noreturn]] void refuse(const std::string& lock, const std::string& repository, const std::string& gitDirectory);

// When `error` is a git's refusal to create an index.lock that is there
// ("Unable to create '…/index.lock': File exists", followed by git's
// advice), throws that refusal in the program's words (`refuse`); returns
// otherwise.
void nameHolders(const core::GitError& error, const std::string& repository);

}  // namespace tarv::engine::IndexLockRefusal
