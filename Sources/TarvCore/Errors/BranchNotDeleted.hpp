#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace tarv::core {

// A branch deletion refused with the branch left as it was, for a reason
// the interface acts on: the branch is not fully merged into
// `unmergedInto` (its upstream, else HEAD), which the forced deletion
// overrides; or (`unmergedInto` none) it moved after its tip was read, so
// that deleting it could lose a commit nobody saw. A branch not merged
// there may still have every commit in another branch, `heldBy` (its tip is
// in that branch's history).
struct BranchNotDeleted : std::exception {
    std::string branch;
    std::optional<std::string> unmergedInto;
    std::optional<std::string> heldBy;

    BranchNotDeleted(std::string branch, std::optional<std::string> unmergedInto,
                     std::optional<std::string> heldBy = std::nullopt)
        : branch(std::move(branch)), unmergedInto(std::move(unmergedInto)), heldBy(std::move(heldBy)) {}

    const char* what() const noexcept override {
        return unmergedInto ? "branch not fully merged" : "branch moved since its tip was read";
    }
};

}  // namespace tarv::core
