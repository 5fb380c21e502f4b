#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Models/ListScroll.hpp"
#include "TarvCore/Rules/KeptChoice.hpp"

namespace tarv::features {

// The selection of a picker whose rows were read again (a stash made or
// popped in another terminal, a worktree or repository added there): it
// stays on the entry it was on, found by `key` (a stash's commit, a
// worktree's or repository's path, a branch's or tag's name), and is
// scrolled into view. When that entry is gone nothing is selected, and
// stays so through later reads until the user moves or selects
// (`ListScroll::vacated`, KeptChoice): Enter and drop then say the entry
// is gone rather than act on a neighbour. A later read that lists it again
// (a branch deleted and made anew at its name) chooses it again: what is
// listed is not gone. Only the entry the user removed themselves
// (`removed`, its key) hands the selection on to the row that took its
// place. `before` are the rows `list` indexes now.
template <class Item, class Key>
void keepSelection(core::ListScroll& list, const std::vector<Item>& before, const std::vector<Item>& after,
                   Key key, std::int64_t viewport, const std::optional<std::string>& removed = std::nullopt) {
    const auto rows = static_cast<std::int64_t>(after.size());
    const auto keys = [&](const std::vector<Item>& items) {
        std::vector<std::string> result;
        result.reserve(items.size());
        std::transform(items.begin(), items.end(), std::back_inserter(result),
                       [&](const Item& item) { return std::string(key(item)); });
        return result;
    };
    const std::vector<std::string> afterKeys = keys(after);
    if (!list.selected && list.vacated) {
        const auto back = list.vacatedBy ? std::find(afterKeys.begin(), afterKeys.end(), *list.vacatedBy)
                                         : afterKeys.end();
        if (back != afterKeys.end()) {
            list.select(back - afterKeys.begin(), rows, viewport);
        } else {
            list.clamp(rows, viewport);
        }
        return;
    }
    const std::vector<std::string> beforeKeys = keys(before);
    const core::KeptChoice::Choice choice = core::KeptChoice::choiceAfter(beforeKeys, afterKeys, list.selected);
    const bool removedByUser = removed && list.selected && *list.selected >= 0 &&
                               *list.selected < std::ssize(beforeKeys) &&
                               beforeKeys[static_cast<std::size_t>(*list.selected)] == *removed;
    if (choice.vacated && removedByUser) {
        if (rows == 0) {
            list = core::ListScroll{};
            return;
        }
        list.select(std::min(*choice.vacated, rows - 1), rows, viewport);
        return;
    }
    if (choice.vacated) {
        list.vacatedBy = beforeKeys[static_cast<std::size_t>(*list.selected)];
        list.selected = std::nullopt;
        list.vacated = choice.vacated;
        list.clamp(rows, viewport);
        return;
    }
    if (!choice.row) {
        list = core::ListScroll{};
        return;
    }
    list.select(*choice.row, rows, viewport);
}

}  // namespace tarv::features
