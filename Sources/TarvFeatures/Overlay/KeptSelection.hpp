#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "TarvCore/Models/ListScroll.hpp"

namespace tarv::features {

// The selection of a picker whose rows were read again (a stash made or
// popped in another terminal, a worktree added there): it stays on the
// item it was on, found by `key` (a stash's commit, a worktree's path), and
// is scrolled into view. When that item is gone it stays on its row, or the
// new last one; a list that was empty selects its first row; an empty list
// selects nothing. `before` are the rows `list` indexes now.
template <class Item, class Key>
void keepSelection(core::ListScroll& list, const std::vector<Item>& before, const std::vector<Item>& after,
                   Key key, std::int64_t viewport) {
    const auto count = static_cast<std::int64_t>(after.size());
    if (count == 0) {
        list = core::ListScroll{};
        return;
    }
    const std::optional<std::int64_t> row = list.selected;
    if (!row || *row < 0 || *row >= static_cast<std::int64_t>(before.size())) {
        list.select(row.value_or(0), count, viewport);
        return;
    }
    const auto chosen = key(before[static_cast<std::size_t>(*row)]);
    const auto found =
        std::find_if(after.begin(), after.end(), [&](const Item& item) { return key(item) == chosen; });
    list.select(found != after.end() ? found - after.begin() : *row, count, viewport);
}

}  // namespace tarv::features
