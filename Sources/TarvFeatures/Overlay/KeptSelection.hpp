#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "TarvCore/Models/ListScroll.hpp"
#include "TarvCore/Rules/KeptChoice.hpp"

namespace tarv::features {

// The selection of a picker whose rows were read again (a stash made or
// popped in another terminal, a worktree or repository added there): it
// stays on the entry it was on, found by `key` (a stash's commit, a
// worktree's or repository's path, a branch's or tag's name), or moves to
// its nearest neighbour when it is gone (KeptChoice), and is scrolled into
// view. `before` are the rows `list` indexes now.
template <class Item, class Key>
void keepSelection(core::ListScroll& list, const std::vector<Item>& before, const std::vector<Item>& after,
                   Key key, std::int64_t viewport) {
    const auto keys = [&](const std::vector<Item>& items) {
        std::vector<std::string> result;
        result.reserve(items.size());
        std::transform(items.begin(), items.end(), std::back_inserter(result),
                       [&](const Item& item) { return std::string(key(item)); });
        return result;
    };
    const auto row = core::KeptChoice::rowAfter(keys(before), keys(after), list.selected);
    if (!row) {
        list = core::ListScroll{};
        return;
    }
    list.select(*row, static_cast<std::int64_t>(after.size()), viewport);
}

}  // namespace tarv::features
