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
    // A question of the background fetch went to the user and got no
    // answer of theirs yet (AppReducer::backgroundFetchEnded).
    bool backgroundQuestionUnanswered = false;
    // How the last visible pull or push ended; none while one runs.
    std::optional<Ending> ending{};

    // The ahead and behind counts of a branch.
    struct Counts {
        std::optional<std::string> branch;
        std::int64_t ahead = 0;
        std::int64_t behind = 0;
        bool operator==(const Counts&) const = default;
    };
    // A visible sync's outcome lands on one frame: the button, the counts,
    // the toast and the list together, once the status read after it is in.
    // Until then the button shows the sync that ended (`endedActivity`), and
    // the status bar the counts from when it began (`countsBefore`), which a
    // status read while it runs (the watcher sees its refs move) would
    // otherwise change before the sync is over.
    std::optional<Activity> endedActivity;
    std::optional<Counts> countsBefore;
    // The status read the ended sync's outcome waits for
    // (WorkspaceState::statusReadsAsked when it was asked for).
    std::int64_t endedRead = 0;

    // What the toolbar shows running: the sync under way, or the one whose
    // outcome waits for its status read.
    std::optional<Activity> shownActivity() const { return activity ? activity : endedActivity; }

    bool operator==(const SyncState&) const = default;
};

}  // namespace tarv::features
