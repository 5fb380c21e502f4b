#pragma once

#include <array>
#include <cstddef>

namespace tarv::core {

// An operation that git has in progress. `am` is a series of mailed
// patches being applied (`git am`), which keeps its state where a rebase of
// the older kind keeps it but is ended with its own commands.
enum class RepositoryOperation { merge, rebase, cherryPick, revert, am };

inline constexpr std::array<RepositoryOperation, 5> allRepositoryOperations = {
    RepositoryOperation::merge, RepositoryOperation::rebase, RepositoryOperation::cherryPick, RepositoryOperation::revert,
    RepositoryOperation::am};

}  // namespace tarv::core
