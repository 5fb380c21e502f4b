#pragma once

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
// too, when it holds it). Processes this user may not look at are not seen;
// none when `path` is gone.
std::vector<core::MarkHolder> of(const std::string& path);

// Whether the process `pid` runs this program's own executable (another
// copy of it, whose work is under way rather than left behind).
bool runsThisProgram(int pid);

// The longest command line a holder is named with, in bytes.
inline constexpr std::size_t commandLimit = 120;

}  // namespace tarv::engine::MarkHolders
