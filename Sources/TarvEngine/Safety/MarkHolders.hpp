#pragma once

#include <stop_token>
#include <string>
#include <vector>

#include "TarvCore/Models/MarkHolder.hpp"

// Who holds an owner mark (see OwnerMark): what a refusal or a notice names
// when a piece of work cannot be finished because a process still holds its
// mark, typically one that a hook or git itself left running (a detached
// `git gc --auto`, a hook's `sleep 600 &`).
namespace tarv::engine::MarkHolders {

// The processes that have the file `path` open, found through the
// descriptors listed under /proc, in the order of their ids (this process
// too, when it holds it). A keeper of a git (core::keeperName) is told as
// what it keeps the file for: the git of its program when that program
// holds the file too, else the git it runs. Processes this user may not
// look at are not seen; none when `path` is gone.
std::vector<core::MarkHolder> of(const std::string& path);

// The processes whose descriptor on the file `fd` is open on holds its
// lock (flock), told as `of` tells them: never one that only has the file
// open or waits for the lock, never one that has ended. This process is
// among them (`isThisProcess`) when another of its descriptors holds it.
std::vector<core::MarkHolder> lockHolders(int fd);

// Whether the process `pid` is there (core::ProcessPresence) and holds the
// lock (flock) on the file `path` through one of its descriptors. A look at
// that one process alone.
bool holdsLock(int pid, const std::string& path);

// Whether a process that is there has the file behind `fd` open through
// another descriptor than `fd` (this process's other descriptors count):
// the maker of an owner mark between creating and locking it.
bool openedElsewhere(int fd);

// Whether the process `pid` runs this program (another copy of it, whose
// work is under way rather than left behind): the same executable file, one
// of the same name (a copy that started before an upgrade replaced the
// file), or a file of the same bytes under another name.
bool runsThisProgram(int pid);

// The holders of `path` when none of them runs this program (see
// `runsThisProgram`, this process included): processes a program that
// stopped left behind, whose work nobody will finish while they run. None
// while a copy of this program is among them (its work is under way).
std::vector<core::MarkHolder> leftBehind(const std::string& path);

// The gits at work in one of `folders` (a repository's working tree, a
// folder inside it, its git folder), as `of` names them: those whose
// working directory is there (git works from the top of the working tree,
// and its hooks run there too). Never this process's own children (its
// reads). For telling a lock that a git closed while its hook runs from one
// that a program that ended left.
std::vector<core::MarkHolder> gitsWorkingIn(const std::vector<std::string>& folders);

// Waits until the lock on the owner mark `path` is free (or `path` is gone
// or names another file): every process holding it has closed it or ended,
// the children they handed it to included, whichever session they run in.
// The ends of the holders this process can see are waited for through
// their process descriptors, and every close of the mark is noticed; each
// wakes a fresh look. Holders that cannot be seen are waited for through
// the mark's closes alone. True once free; false when `stop` was requested
// first.
bool awaitRelease(const std::string& path, std::stop_token stop);

// The longest command line a holder is named with, in bytes.
inline constexpr std::size_t commandLimit = 120;
// The longest short name (and git subcommand) a holder is named with, in
// bytes.
inline constexpr std::size_t nameLimit = 32;

}  // namespace tarv::engine::MarkHolders
