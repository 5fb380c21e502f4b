#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "TarvCore/Models/RepositoryEntry.hpp"

namespace tarv::core {

// One change to the registry of known repositories. It is applied to the
// list as it is stored when the change is made, so that what another
// running copy of the program stored meanwhile stays.
struct RegistryChange {
    // The repository at `path` was opened (or its remote URL read): the
    // first entry of that path (exact comparison) gets the name, the time
    // and, when given, the remote URL, and keeps its place; without one, a
    // new entry is appended.
    struct Record {
        std::string path;
        std::string name;
        std::optional<std::string> remoteURL;
        std::int64_t lastOpened = 0;
        bool operator==(const Record&) const = default;
    };

    // The folders at these paths are gone: every entry of one of them
    // leaves the list.
    struct Remove {
        std::vector<std::string> paths;
        bool operator==(const Remove&) const = default;
    };

    using Value = std::variant<Record, Remove>;
    Value value;

    template <class Case>
        requires std::is_constructible_v<Value, Case&&>
    RegistryChange(Case&& change) : value(std::forward<Case>(change)) {}  // NOLINT: implicit on purpose

    // `entries` with the change made, the others' order kept.
    std::vector<RepositoryEntry> appliedTo(std::vector<RepositoryEntry> entries) const;

    bool operator==(const RegistryChange&) const = default;
};

}  // namespace tarv::core
