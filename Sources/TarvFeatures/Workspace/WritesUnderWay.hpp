#pragma once

#include <optional>
#include <vector>

#include "TarvCore/Models/WriteKind.hpp"

namespace tarv::features {
struct WorkspaceState;
struct WorkspaceAction;
}

// The writes of this program the workspace shows asked for and not yet
// reported, by kind, in a fixed order: what a wait for the repository's
// turn holds back, and what giving the waits up gave up.
namespace tarv::features::WritesUnderWay {

std::vector<core::WriteKind> of(const WorkspaceState& workspace);

// The kinds in `before` that `after` no longer has.
std::vector<core::WriteKind> ended(const std::vector<core::WriteKind>& before,
                                   const std::vector<core::WriteKind>& after);

// The kind of write whose failure is `failure`, where the failure tells
// (none for the failures several kinds share).
std::optional<core::WriteKind> ofFailure(const WorkspaceAction& failure);

}  // namespace tarv::features::WritesUnderWay
