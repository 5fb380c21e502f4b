#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "TarvCore/Models/ListScroll.hpp"
#include "TarvCore/Models/StashEntry.hpp"

namespace tarv::features {

// The list of stashes: the first row selected, nothing when there are none.
struct StashPickerState {
    // The most stashes listed: a stash log can hold millions of entries,
    // and only its newest page is read.
    static constexpr std::int64_t pageSize = 500;

    std::vector<core::StashEntry> entries;
    core::ListScroll list;
    // The list has not been read yet: the dialog says it is loading.
    bool isLoading = false;
    // git lists more stashes than `entries` holds.
    bool more = false;

    explicit StashPickerState(std::vector<core::StashEntry> entries)
        : entries(std::move(entries)),
          list{.offset = 0, .selected = this->entries.empty() ? std::nullopt : std::optional<std::int64_t>(0)} {}

    bool operator==(const StashPickerState&) const = default;
};

}  // namespace tarv::features
