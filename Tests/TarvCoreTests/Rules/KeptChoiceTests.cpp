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
    KeptChoice::Choice expected;
};

const std::nullopt_t none = std::nullopt;

// The entry chosen stays chosen wherever it went; when it left, nothing is
// chosen and the row it vacated is where a move starts from.
TEST(KeptChoice, FollowsTheChosenEntryAndChoosesNothingWhenItLeft) {
    const std::vector<std::string> five = {"a", "b", "c", "d", "e"};
    const std::vector<Row> rows = {
        {"unchanged list", five, five, 2, {2, none}},
        {"entries added above move it down", five, {"x", "y", "a", "b", "c", "d", "e"}, 2, {4, none}},
        {"entries removed above move it up", five, {"c", "d", "e"}, 2, {0, none}},
        {"added above and removed below", five, {"x", "a", "b", "c", "e"}, 2, {3, none}},
        {"reordered", five, {"e", "c", "a"}, 2, {1, none}},
        {"gone: it vacated the row of the one after it", five, {"a", "b", "d", "e"}, 2, {none, 2}},
        {"gone with the one after: the row after the one before", five, {"a", "b", "e"}, 2, {none, 2}},
        {"gone at the end: the row past the last", five, {"a", "b", "c", "d"}, 4, {none, 4}},
        {"gone with its neighbours: the row of the next one left", five, {"x", "e"}, 1, {none, 1}},
        {"gone, rows added above the one after", five, {"x", "y", "a", "b", "d"}, 2, {none, 4}},
        {"nothing left that was listed: its row number", five, {"x", "y", "z"}, 2, {none, 2}},
        {"nothing left that was listed, shorter: past the last row", five, {"x"}, 3, {none, 1}},
        {"list emptied", five, {}, 2, {none, 0}},
        {"nothing chosen: first row", five, {"a", "b"}, none, {0, none}},
        {"nothing chosen, list empty: nothing", five, {}, none, {none, none}},
        {"an empty list filled: first row", {}, {"a", "b"}, 0, {0, none}},
        {"a row beyond the rows known stays a row number", {"a"}, {"a", "b", "c"}, 2, {2, none}},
        {"an entry listed twice keeps its showing", {"b", "a", "b"}, {"b", "c", "a", "b"}, 2, {3, none}},
        {"an entry listed twice keeps its first showing", {"b", "a", "b"}, {"b", "c", "a", "b"}, 0, {0, none}},
        {"no longer listed twice: its one showing", {"b", "a", "b"}, {"a", "b"}, 2, {1, none}},
        {"listed twice now: its first showing", {"a", "b"}, {"b", "a", "b"}, 1, {0, none}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeptChoice::choiceAfter(row.before, row.after, row.chosen), row.expected);
    }
}

}  // namespace
}  // namespace tarv::core
