#pragma once

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Models/MarkHolder.hpp"

// The owner mark (see OwnerMark) of the operation in progress (a merge,
// rebase, cherry-pick, revert or history edit): the gits that start,
// continue or abort one hold it, so a git that outlived the program that
// started it (a rebase still replaying its picks) holds it to its end.
namespace tarv::engine::OperationMark {

// Its name in the git folder.
inline constexpr std::string_view name = "tarv-operation-owner";

// The processes of another program still working on the operation in the
// git folder `gitDirectory`: the mark's holders, none while this process
// holds it (its own operation runs) or when nobody does.
std::vector<core::MarkHolder> otherHolders(const std::string& gitDirectory);

// Waits until those processes have let the mark go (see
// MarkHolders::awaitRelease). Whether any held it; false when `stop` came
// first.
bool awaitRelease(const std::string& gitDirectory, std::stop_token stop);

}  // namespace tarv::engine::OperationMark
