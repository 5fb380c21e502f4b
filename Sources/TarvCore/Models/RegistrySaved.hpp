#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Models/RepositoryEntry.hpp"

namespace tarv::core {

// What a change to the stored registry of known repositories left stored.
struct RegistrySaved {
    // The entries stored now, others' changes included.
    std::vector<RepositoryEntry> entries;
    // Where the stored file that could not be read was moved aside before
    // the list was written; none when it could be read.
    std::optional<std::string> keptAside;

    bool operator==(const RegistrySaved&) const = default;
};

}  // namespace tarv::core
