#pragma once

#include <vector>

#include "TarvCore/Models/FileChange.hpp"

// What a discard removes, as the file list shows it. A discard gives a
// tracked path back its committed file; where a folder now stands at that
// path (the file was deleted and a folder made in its place), the folder
// goes whole, with the untracked files in it that the list shows as rows of
// their own. The confirmation names those rows too, and the discard is
// given them, so that it removes exactly what the user was shown.
namespace tarv::features::DiscardReach {

// `chosen` in its order, then every row of `listed` (in the list's order)
// that lies inside a path the discard of `chosen` gives back its committed
// file and is not chosen already: inside the path of a modified, deleted or
// type-changed file, or the original path of a rename. Added, copied,
// untracked, conflicted and submodule rows give back no file.
std::vector<core::FileChange> of(const std::vector<core::FileChange>& chosen,
                                 const std::vector<core::FileChange>& listed);

}  // namespace tarv::features::DiscardReach
