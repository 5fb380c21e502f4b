/*
 * Checks ListScroll, which holds a list's first visible row (offset), an optional selected index
 * and an optional vacated place, against the item count and viewport height given on each call.
 * visibleRange only reads the offset. clamp, move, select and scroll rewrite it so the selection
 * stays in view and the offset stays inside the list. Tables of inputs and expected results show
 * one clamping rule per case.
 */
#include "TarvCore/Models/ListScroll.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

namespace tarv::core {
namespace {

using Range = ListScroll::Range;

// An offset past the end shows only the last item: offset 20 with 10 items gives the range 9 to
// 10. A negative offset reads as 0.
TEST(ListScrollTest, VisibleRange) {
    struct Row {
        std::int64_t offset, n, h;
        Range expected;
    };
    const std::vector<Row> rows = {
        {0, 10, 4, {0, 4}},  {8, 10, 4, {8, 10}}, {20, 10, 4, {9, 10}}, {-3, 10, 4, {0, 4}},
        {0, 0, 4, {0, 0}},   {0, 10, 0, {0, 0}},  {0, 3, 10, {0, 3}},
    };
    for (const auto& r : rows) {
        const ListScroll scroll{r.offset};
        EXPECT_EQ(scroll.visibleRange(r.n, r.h), r.expected) << r.offset << " " << r.n << " " << r.h;
        // visibleRange clamps only its answer, so the stored offset stays 20 or -3.
        EXPECT_EQ(scroll.offset, r.offset);
    }
}

TEST(ListScrollTest, Clamp) {
    ListScroll empty{5, 3};
    empty.clamp(0, 4);
    EXPECT_EQ(empty, (ListScroll{0, std::nullopt}));

    ListScroll scroll{9, 2};
    scroll.clamp(10, 4);
    EXPECT_EQ(scroll, (ListScroll{2, 2}));

    // A selection of 40 clamps to 9, and the offset becomes 10 - 4 = 6 so that row 9 is the last
    // visible one.
    ListScroll beyond{0, 40};
    beyond.clamp(10, 4);
    EXPECT_EQ(beyond, (ListScroll{6, 9}));

    // With a height of zero the offset is only kept within n - 1, here 9, so 7 stays.
    ListScroll noViewport{7, 3};
    noViewport.clamp(10, 0);
    EXPECT_EQ(noViewport, (ListScroll{7, 3}));  // offset within n - 1, selection not scrolled
}

// Moving with nothing selected starts at an end: down picks 0, up picks the last item.
TEST(ListScrollTest, SelectAndMove) {
    ListScroll scroll;
    scroll.move(1, 10, 4);
    EXPECT_EQ(scroll, (ListScroll{0, 0}));

    scroll = ListScroll{};
    scroll.move(-1, 10, 4);
    EXPECT_EQ(scroll, (ListScroll{6, 9}));

    scroll = ListScroll{};
    scroll.move(100, 10, 4);
    EXPECT_EQ(scroll, (ListScroll{6, 9}));  // the last item is the last visible row
    scroll.move(-100, 10, 4);
    EXPECT_EQ(scroll, (ListScroll{0, 0}));  // clamps, never wraps
    // The largest int64 delta still lands on 9, so the step must not overflow.
    scroll.move(std::numeric_limits<std::int64_t>::max(), 10, 4);
    EXPECT_EQ(scroll.selected, 9);

    scroll = ListScroll{3, 5};
    scroll.move(1, 0, 4);
    EXPECT_EQ(scroll, (ListScroll{3, std::nullopt}));  // offset untouched

    scroll = ListScroll{};
    // Selecting 7 in a 4-row viewport scrolls just enough to show it at the bottom: offset 7 - 4 +
    // 1 = 4.
    scroll.select(7, 10, 4);
    EXPECT_EQ(scroll, (ListScroll{4, 7}));
    scroll.select(2, 10, 4);
    EXPECT_EQ(scroll, (ListScroll{2, 2}));
    scroll.select(-4, 10, 0);
    EXPECT_EQ(scroll, (ListScroll{2, 0}));  // no viewport: nothing scrolled
    scroll.select(1, 0, 4);
    EXPECT_EQ(scroll, (ListScroll{2, std::nullopt}));
}

// A selection whose entry left the list: a move starts where it stood,
// down to the entry that came after it, up to the one before; a selection
// or a move forgets the place.
TEST(ListScrollTest, AMoveStartsWhereTheLeftEntryStood) {
    struct Row {
        const char* name;
        std::int64_t vacated, delta, count;
        std::optional<std::int64_t> selected;
    };
    const std::vector<Row> rows = {
        {"down: the one after it", 3, 1, 10, 3},
        {"up: the one before it", 3, -1, 10, 2},
        {"a page down", 3, 4, 10, 6},
        {"down from past the last row: the last", 10, 1, 10, 9},
        {"up from the first row: the first", 0, -1, 10, 0},
        {"a list emptied meanwhile: nothing", 3, 1, 0, std::nullopt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row starts with no selection, only the vacated place, and a viewport of 20 rows, so
        // no scrolling is involved.
        ListScroll scroll{0, std::nullopt, r.vacated};
        scroll.move(r.delta, r.count, 20);
        EXPECT_EQ(scroll.selected, r.selected);
        EXPECT_EQ(scroll.vacated, std::nullopt);
    }
    ListScroll clicked{0, std::nullopt, 3};
    clicked.select(7, 10, 20);
    EXPECT_EQ(clicked, (ListScroll{0, 7}));
    // Clamping to 5 items pulls vacated place 8 down to 5, one past the last row, as in the "past
    // the last row" case above.
    ListScroll shrunk{0, std::nullopt, 8};
    shrunk.clamp(5, 20);
    EXPECT_EQ(shrunk, (ListScroll{0, std::nullopt, 5})) << "still nothing selected, the place within the list";
}

TEST(ListScrollTest, ScrollLeavesTheSelection) {
    ListScroll scroll{2, 3};
    scroll.scroll(-5, 10, 4);
    EXPECT_EQ(scroll, (ListScroll{0, 3}));
    // With 3 items and 4 rows the largest offset is 0, so scrolling down does nothing.
    scroll.scroll(5, 3, 4);
    EXPECT_EQ(scroll, (ListScroll{0, 3}));
    scroll.scroll(5, 10, 4);
    EXPECT_EQ(scroll, (ListScroll{5, 3}));  // the selection may leave the viewport
    // Scrolling stops at 10 - 4 = 6 even with the largest delta.
    scroll.scroll(std::numeric_limits<std::int64_t>::max(), 10, 4);
    EXPECT_EQ(scroll.offset, 6);
}

}  // namespace
}  // namespace tarv::core
