#pragma once

#include <set>
#include <string>
#include <vector>

#include "TarvCore/Models/AsideCopy.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"

namespace tarv::engine {

// How the names a discard or an undo moved aside are left, the same way at
// every end of the write (done, refused, failed, stopped) and at the next
// start after a program was killed:
// - a name whose path the write did not complete goes back to its path
//   where nothing stands there now;
// - otherwise each file or link read in it goes where it still is what
//   was read and a recovery point or HEAD (`held`) holds those bytes at
//   that path; a folder moved whole goes once nothing but empty folders
//   is left in it, never as a tree: what appeared in it after the read,
//   or changed since, stays;
// - what stays is named with the path it came from.
struct AsideSettling {
    // Entries some recovery point or HEAD holds, by path.
    using Held = std::vector<WorkingFileBytes::Entry>;

    // Settles `moved` (each name with its path), `found` being what was
    // read in them (AsideFiles::read), `completed` the paths the write
    // completed (nothing goes back there). Returns what stays, in the order
    // of `moved`; `putBack`, when given, is set where a name went back to
    // its path (renamed: its stat data is new, git's index is to be
    // refreshed). Never throws: what cannot be settled stays, named.
    static std::vector<core::AsideCopy> settle(const std::string& repository,
                                               const std::vector<AsideFiles::Moved>& moved,
                                               const std::vector<AsideFiles::Found>& found,
                                               const std::set<std::string>& completed, const Held& held,
                                               bool* putBack = nullptr);
};

}  // namespace tarv::engine
