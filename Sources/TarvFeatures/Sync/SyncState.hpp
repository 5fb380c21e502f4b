#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "TarvCore/Localization/Text.hpp"
#include "TarvCore/Models/CheckSummary.hpp"
#include "TarvCore/Rules/SyncAction.hpp"

namespace tarv::features {

// The remote side of the open workspace: the sync in progress, when the last
// one finished, the current branch's check results and what a retry repeats.
struct SyncState {
    // The remote operation in progress (a branch publish shows as pushing).
    enum class Activity { fetching, pulling, pushing };
    static constexpr std::array<Activity, 3> allActivities = {Activity::fetching, Activity::pulling,
                                                              Activity::pushing};

    // How a visible pull or push ended: what the program says about the one
    // under way at quit once it is over, and with which exit code.
    struct Ending {
        enum class Kind { done, failed, stopped };
        Kind kind = Kind::done;
        // Its toast, or for a failure what went wrong.
        core::Text said;
        // What git said of problems on the way of one it completed.
        std::string warnings;

        bool operator==(const Ending&) const = default;
    };

    std::optional<Activity> activity;
    // The user cancelled `activity`; its job still says how it ended (a pull
    // whose fetch was over completes).
    bool cancelling = false;
    // The application clock (Unix seconds) when the last sync of any kind
    // finished successfully.
    std::optional<std::int64_t> lastFetched;
    // Check-run counts of the current branch.
    std::optional<core::CheckSummary> checks;
    // Key of the commit whose checks `checks` holds or is loading.
    std::optional<std::string> checksKey;
    // The last sync that failed visibly; the retry fix repeats it.
    std::optional<core::SyncAction> lastFailed;
    // The background fetch runs (it never sets `activity`): from its start
    // until its outcome, or until a sync the user starts replaces it.
    bool backgroundFetching = false;
    // How the last visible pull or push ended; none while one runs.
    std::optional<Ending> ending{};

    bool operator==(const SyncState&) const = default;
};

}  // namespace tarv::features
