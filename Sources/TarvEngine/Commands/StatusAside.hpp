#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Models/WorkingTreeStatus.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"

namespace tarv::engine {

// What a status read shows of the working files a discard or an undo set
// aside under generated names (AsideFiles), after what the write's records
// say (RestoreJournal::recorded):
// - a name a running write recorded, and everything inside it, is the
//   write's own business and is left out; so is a path it recorded while
//   that path is gone and its copy stands (the write is between the two:
//   the next status once it lands shows the truth);
// - a name a stopped write recorded, and what lies inside it, is kept as a
//   copy (FileChange::isAsideCopy) with the path it came from
//   (WorkingTreeStatus::asideOrigins);
// - any other path with a generated name in it is a copy too, of unknown
//   origin (an older program's, say).
// Pure: whether something stands at a path is asked of `stands`, only for
// the paths of a running write. The files keep their order.
struct StatusAside {
    using Stands = std::function<bool(const std::string& path)>;

    static void apply(core::WorkingTreeStatus& status, const std::vector<RestoreJournal::Recorded>& records,
                      const Stands& stands);

    // The length of the part of `path` up to and including its first
    // component that is a generated name; 0 when it has none.
    static std::size_t asideRootLength(std::string_view path);
};

}  // namespace tarv::engine
