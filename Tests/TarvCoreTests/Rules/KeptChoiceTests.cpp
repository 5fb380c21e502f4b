#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TarvCore/Rules/KeptChoice.hpp"

namespace tarv::core {
namespace {

struct Row {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::optional<std::int64_t> chosen;
    std::optional<std::int64_t> expected;
};

TEST(KeptChoice, FollowsTheChosenEntryOrItsNearestNeighbour) {
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    const std::vector<Row> rows = {
        {"unchanged list", five, five, 2, 2},
        {"entries added above move it down", five, {"x", "y", "a", "b", "c", "d", "e"}, 2, 4},
        {"entries removed above move it up", five, {"c", "d", "e"}, 2, 0},
        {"added above and removed below", five, {"x", "a", "b", "c", "e"}, 2, 3},
        {"reordered", five, {"e", "c", "a"}, 2, 1},
        {"gone: the one after it takes its place", five, {"a", "b", "d", "e"}, 2, 2},
        {"gone with the one after: the one before", five, {"a", "b", "e"}, 2, 1},
        {"gone at the end: the one before", five, {"a", "b", "c", "d"}, 4, 3},
        {"gone with its neighbours: the nearest still listed", five, {"x", "e"}, 1, 1},
        {"gone, rows added above the neighbour", five, {"x", "y", "a", "b", "d"}, 2, 4},
        {"nothing left that was listed: same row", five, {"x", "y", "z"}, 2, 2},
        {"nothing left that was listed, shorter: last row", five, {"x"}, 3, 0},
        {"list emptied", five, {}, 2, std::nullopt},
        {"nothing chosen: first row", five, {"a", "b"}, std::nullopt, 0},
        {"an empty list filled: first row", {}, {"a", "b"}, 0, 0},
        {"a row beyond the rows known stays a row number", {"a"}, {"a", "b", "c"}, 2, 2},
        {"an entry listed twice keeps its showing", {"b", "a", "b"}, {"b", "c", "a", "b"}, 2, 3},
        {"an entry listed twice keeps its first showing", {"b", "a", "b"}, {"b", "c", "a", "b"}, 0, 0},
        {"no longer listed twice: its one showing", {"b", "a", "b"}, {"a", "b"}, 2, 1},
        {"listed twice now: its first showing", {"a", "b"}, {"b", "a", "b"}, 1, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeptChoice::rowAfter(row.before, row.after, row.chosen), row.expected);
    }
}

}  // namespace
}  // namespace tarv::core
