#pragma once

#include "TarvCore/Models/RegistryChange.hpp"
#include "TarvCore/Models/RepositoryEntry.hpp"

#include <stop_token>
#include <vector>

namespace tarv::core {

// The remembered repositories. Blocking calls. Several running copies of
// the program share them: none stores a whole list of its own, each makes
// its own changes to what is stored.
class RepositoryRegistry {
public:
    virtual ~RepositoryRegistry() = default;

    // The entries as stored now.
    virtual std::vector<RepositoryEntry> load(std::stop_token stop) = 0;
    // Makes `change` to the entries as stored now (others' changes since
    // this program last read them included) and returns the entries that
    // result, which are then stored.
    virtual std::vector<RepositoryEntry> apply(const RegistryChange& change, std::stop_token stop) = 0;
};

}  // namespace tarv::core
