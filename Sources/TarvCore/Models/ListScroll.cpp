/*
 * Keeps a list's scroll offset, its optional selection and a vacated position, for `itemCount`
 * rows shown in `viewport` rows. Each operation clamps its results to the list. `select` and
 * `move` clear `vacated` and `vacatedBy`, and they, like `clamp`, scroll the selection into view.
 */
#include "TarvCore/Models/ListScroll.hpp"

#include <algorithm>
#include <limits>

namespace tarv::core {

namespace {

// a + b without overflow: clamps at the ends of the range.
std::int64_t addClamped(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // A GCC/Clang builtin; the sign of `b` tells which end was passed.
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

}  // namespace

void ListScroll::scrollIntoView(std::int64_t index, std::int64_t itemCount, std::int64_t viewport) {
    // With offset 10, viewport 5 and index 17, `start` is 10. Since 17 ≥ 15 it becomes 13, then it
    // is capped at itemCount - 5.
    std::int64_t start = std::min(index, offset);
    if (index >= addClamped(start, viewport)) start = index - viewport + 1;
    offset = std::min(std::max(itemCount - viewport, std::int64_t{0}), std::max(start, std::int64_t{0}));
}

ListScroll::Range ListScroll::visibleRange(std::int64_t itemCount, std::int64_t viewport) const {
    if (itemCount == 0 || viewport < 1) return {0, 0};
    // An offset past the end still shows the last item.
    const std::int64_t start = std::min(std::max(itemCount - 1, std::int64_t{0}), std::max(offset, std::int64_t{0}));
    return {start, std::min(addClamped(start, viewport), itemCount)};
}

void ListScroll::clamp(std::int64_t itemCount, std::int64_t viewport) {
    // `vacated` may equal itemCount, the position after the last item.
    if (vacated) vacated = std::min(std::max(*vacated, std::int64_t{0}), std::max(itemCount, std::int64_t{0}));
    if (itemCount == 0) {
        offset = 0;
        selected = std::nullopt;
        return;
    }
    if (selected) selected = std::min(itemCount - 1, std::max(*selected, std::int64_t{0}));
    offset = std::min(std::max(itemCount - std::max(viewport, std::int64_t{1}), std::int64_t{0}),
                      std::max(offset, std::int64_t{0}));
    if (selected && viewport >= 1) scrollIntoView(*selected, itemCount, viewport);
}

void ListScroll::select(std::int64_t index, std::int64_t itemCount, std::int64_t viewport) {
    vacated = std::nullopt;
    vacatedBy = std::nullopt;
    if (itemCount < 1) {
        selected = std::nullopt;
        return;
    }
    selected = std::min(itemCount - 1, std::max(index, std::int64_t{0}));
    if (viewport >= 1) scrollIntoView(*selected, itemCount, viewport);
}

void ListScroll::move(std::int64_t delta, std::int64_t itemCount, std::int64_t viewport) {
    // With no selection, moving down starts from -1 and moving up starts from itemCount, so ±1
    // picks the first or the last item. With vacated 3, a move of 1 selects 3 and a move of -1
    // selects 2.
    std::int64_t base = selected.value_or(delta < 1 ? itemCount : -1);
    if (!selected && vacated) base = delta < 1 ? *vacated : *vacated - 1;
    vacated = std::nullopt;
    vacatedBy = std::nullopt;
    if (itemCount < 1) {
        selected = std::nullopt;
        return;
    }
    selected = std::min(itemCount - 1, std::max(addClamped(base, delta), std::int64_t{0}));
    if (viewport >= 1) scrollIntoView(*selected, itemCount, viewport);
}

void ListScroll::scroll(std::int64_t delta, std::int64_t itemCount, std::int64_t viewport) {
    // Scrolling leaves the selection alone, even when it goes out of view.
    offset = std::min(std::max(itemCount - std::max(viewport, std::int64_t{1}), std::int64_t{0}),
                      std::max(addClamped(offset, delta), std::int64_t{0}));
}

}  // namespace tarv::core
