#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarv::core {

// Why a change to the stored registry of known repositories was not saved.
struct RegistryFailure {
    enum class Reason {
        // Another process held the registry's lock past the wait: `holder`,
        // when it could be told.
        lockHeld,
        // The lock file `detail` is not a regular file of the user's own
        // with one link (a symbolic link, a hard link, a folder): it is not
        // used.
        lockRefused,
        // No space (or quota) left where the registry is written.
        noSpace,
        // The folder `detail` cannot be written (read-only, no permission).
        readOnly,
        // Anything else, described by `detail`.
        other,
    };

    Reason reason = Reason::other;
    std::optional<std::int64_t> holder;
    std::string detail;

    bool operator==(const RegistryFailure&) const = default;
};

}  // namespace tarv::core
