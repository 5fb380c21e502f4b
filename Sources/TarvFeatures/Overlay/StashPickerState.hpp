#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TarvCore/Models/ListScroll.hpp"
#include "TarvCore/Models/StashEntry.hpp"

namespace tarv::features {

// The list of stashes: the first row selected, nothing when there are none.
struct StashPickerState {
    // The stashes read at a time: a stash log can hold millions of entries;
    // the next page is read when the selection comes near the end of the
    // rows loaded.
    static constexpr std::int64_t pageSize = 500;

    std::vector<core::StashEntry> entries;
    core::ListScroll list;
    // The list has not been read yet: the dialog says it is loading.
    bool isLoading = false;
    // git lists more stashes than `entries` holds.
    bool more = false;
    // The next page is being read.
    bool isLoadingMore = false;
    // The rows a move asked to go past the last row loaded (End with more
    // stashes listed): it goes on by as much when the next page lands.
    std::int64_t moveLeft = 0;
    // The commit of the stash the user asked to drop: when the list read
    // after it no longer holds it, the row that took its place is chosen.
    std::optional<std::string> dropping = std::nullopt;
    // The list could not be read: git's reason, as the error describer
    // words it. The dialog says so and offers nothing to act on.
    std::optional<std::string> failure;

    explicit StashPickerState(std::vector<core::StashEntry> entries)
        : entries(std::move(entries)),
          list{.offset = 0, .selected = this->entries.empty() ? std::nullopt : std::optional<std::int64_t>(0)} {}

    bool operator==(const StashPickerState&) const = default;
};

}  // namespace tarv::features
