#pragma once

#include <vector>

#include "TarvCore/Models/WriteKind.hpp"

namespace tarv::features {
struct WorkspaceState;
}

// The writes of this program the workspace shows asked for and not yet
// reported, by kind, in a fixed order: what a wait for the repository's
// turn holds back, and what giving the waits up gave up.
namespace tarv::features::WritesUnderWay {

std::vector<core::WriteKind> of(const WorkspaceState& workspace);

// The kinds in `before` that `after` no longer has.
std::vector<core::WriteKind> ended(const std::vector<core::WriteKind>& before,
                                   const std::vector<core::WriteKind>& after);

}  // namespace tarv::features::WritesUnderWay
