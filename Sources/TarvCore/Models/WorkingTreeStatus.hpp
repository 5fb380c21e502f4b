#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Models/BranchStatus.hpp"
#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Models/MarkHolder.hpp"
#include "TarvCore/Models/RepositoryOperation.hpp"

namespace tarv::core {

// The result of a status read.
struct WorkingTreeStatus {
    BranchStatus branch = {};
    // In the order git reported them.
    std::vector<FileChange> files = {};
    // The operation in progress; none when nothing is.
    std::optional<RepositoryOperation> operation = std::nullopt;
    // The processes still working on that operation for another program
    // (a git that outlived the copy of this program that started it):
    // until they end it can be neither continued nor aborted. Empty when
    // none is, or when this program's own git runs it.
    std::vector<MarkHolder> operationHolders = {};
    // For each copy of `files` (FileChange::isAsideCopy) whose origin a
    // record of this program names, the path it was taken from; a copy not
    // here came from a run no record tells of.
    std::map<std::string, std::string> asideOrigins = {};

    // The files of kind `conflicted`, in their order.
    std::vector<FileChange> conflictedFiles() const {
        std::vector<FileChange> out;
        for (const auto& file : files) {
            if (file.kind == ChangeKind::conflicted) out.push_back(file);
        }
        return out;
    }

    bool operator==(const WorkingTreeStatus&) const = default;
};

}  // namespace tarv::core
