// Carrying chosen lines to a newer diff of the same file: each chosen line
// is found again by kind, text and place, lines that appeared since stay
// unchosen, and a choice that cannot be found again is refused whole.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../Diff/DiffFixtures.hpp"
#include "TarvFeatures/Changes/LineCarry.hpp"

namespace tarv::features {
namespace {

using Lines = std::set<core::LineRef>;

using testing::hunkOf;

// No old blob id is given, so the third field keeps its default; the case where the old side's
// blob became unknown shows that losing the id refuses the choice.
core::Diff diff(std::vector<core::DiffHunk> hunks) { return core::Diff{false, std::move(hunks)}; }
// A diff whose old side is the blob `oldBlob`.
core::Diff diffOf(const char* oldBlob, std::vector<core::DiffHunk> hunks) {
    // Ids where one begins the other count as the same blob: "1a2b3c4" and "1a2b3c4d" carry the
    // choice, while two distinct ids refuse it even when every line matches.
    return core::Diff{false, std::move(hunks), oldBlob};
}

// A LineRef is {hunk, line}, with line counting every row of the hunk, context included; carry
// returns the refs in the newer diff, or nullopt when the choice cannot be carried.
TEST(LineCarryTest, ChosenLinesAreFoundAgainOrTheChoiceIsRefused) {
    struct Case {
        const char* name;
        core::Diff older;
        Lines chosen;
        core::Diff newer;
        // A refusal is nullopt, not a smaller set: in "one of two chosen lines is gone" the still
        // present "+one" is dropped along with the rest.
        std::optional<Lines> expected;
    };
    // Three hunks; the middle one is chosen.
    const core::Diff three = diff({hunkOf(2, {" a", "-b", "+B", " c"}), hunkOf(20, {" k", "+new k", " l"}),
                                   hunkOf(40, {" x", "-y", " z"})});
    // {1, 1} is "+new k": index 0 of the second hunk is its context line " k".
    const Lines middle{{1, 1}};
    // In the same-text case the chosen {0, 2} is the second added line "+y"; the newer hunk reads
    // " e", "+y", "+x", "+y", and the match is {0, 3}, the "+y" after "+x", because the order of
    // the changed lines is kept.
    const Case cases[] = {
        {"the same diff", three, middle, three, middle},
        {"a line typed into the first hunk leaves the middle one as it was",
         three, middle,
         diff({hunkOf(2, {" a", "-b", "+B", "+typed", " c"}), hunkOf(20, {" k", "+new k", " l"}),
               hunkOf(40, {" x", "-y", " z"})}),
         middle},
        {"a new hunk above shifts the chosen one down",
         three, middle,
         diff({hunkOf(0, {"+top"}), hunkOf(2, {" a", "-b", "+B", " c"}), hunkOf(20, {" k", "+new k", " l"}),
               hunkOf(40, {" x", "-y", " z"})}),
         Lines{{2, 1}}},
        {"a line typed next to a chosen one stays unchosen",
         diff({hunkOf(5, {" e", "+one", " f"})}), Lines{{0, 1}},
         diff({hunkOf(5, {" e", "+one", "+two", " f"})}), Lines{{0, 1}}},
        {"a line typed before a chosen one with the same text: the order decides",
         diff({hunkOf(5, {" e", "+x", "+y", " f"})}), Lines{{0, 2}},
         diff({hunkOf(5, {" e", "+y", "+x", "+y", " f"})}), Lines{{0, 3}}},
        {"editing the line after a chosen added line keeps it",
         diff({hunkOf(4, {" d", "+added", " e", " f"})}), Lines{{0, 1}},
         diff({hunkOf(4, {" d", "-e", "+added", "+E", " f"})}), Lines{{0, 2}}},
        {"a chosen removal is found by its old line number when hunks merge",
         diff({hunkOf(3, {" c", "-d", " e"}), hunkOf(9, {" i", "+j", " k"})}), Lines{{0, 1}, {1, 1}},
         diff({hunkOf(3, {" c", "-d", " e", "+typed", " f", " g", " h", " i", "+j", " k"})}), Lines{{0, 1}, {0, 8}}},
        {"unchosen lines that went away do not matter",
         diff({hunkOf(5, {" e", "+keep", "+drop", " f", "-g"})}), Lines{{0, 1}},
         diff({hunkOf(5, {" e", "+keep", " f", " g"})}), Lines{{0, 1}}},
        {"a chosen line that was edited", diff({hunkOf(5, {" e", "+one", " f"})}), Lines{{0, 1}},
         diff({hunkOf(5, {" e", "+One", " f"})}), std::nullopt},
        {"a chosen removal that was put back", three, Lines{{2, 1}},
         diff({hunkOf(2, {" a", "-b", "+B", " c"}), hunkOf(20, {" k", "+new k", " l"})}), std::nullopt},
        {"a chosen line moved elsewhere", diff({hunkOf(5, {" e", "+moved", " f"})}), Lines{{0, 1}},
         diff({hunkOf(5, {" e", "-f"}), hunkOf(30, {" z", "+moved"})}), std::nullopt},
        {"the old side changed under a chosen removal", diff({hunkOf(3, {" c", "-d", " e"})}), Lines{{0, 1}},
         diff({hunkOf(3, {" c", "-D", " e"})}), std::nullopt},
        {"one of two chosen lines is gone", diff({hunkOf(5, {" e", "+one", "+two", " f"})}), Lines{{0, 1}, {0, 2}},
         diff({hunkOf(5, {" e", "+one", " f"})}), std::nullopt},
        {"the same old blob on both sides", diffOf("1a2b3c4", {hunkOf(3, {" c", "-}", " e", "+}"})}),
         Lines{{0, 1}, {0, 3}}, diffOf("1a2b3c4", {hunkOf(3, {" c", "-}", " e", "+}", "+typed"})}),
         Lines{{0, 1}, {0, 3}}},
        {"the old blob's id written longer", diffOf("1a2b3c4", {hunkOf(5, {" e", "+}", " f"})}), Lines{{0, 1}},
         diffOf("1a2b3c4d", {hunkOf(5, {" e", "+}", " f"})}), Lines{{0, 1}}},
        {"the old side is another blob: a removal whose number now names another line with its text",
         diffOf("1a2b3c4", {hunkOf(3, {" c", "-}", " e"})}), Lines{{0, 1}},
         diffOf("5d6e7f8", {hunkOf(3, {" c", "-}", " e"})}), std::nullopt},
        {"the old side is another blob: an added line", diffOf("1a2b3c4", {hunkOf(5, {" e", "+}", " f"})}),
         Lines{{0, 1}}, diffOf("5d6e7f8", {hunkOf(5, {" e", "+}", " f"})}), std::nullopt},
        {"the old side's blob became unknown", diffOf("1a2b3c4", {hunkOf(5, {" e", "+}", " f"})}), Lines{{0, 1}},
         diff({hunkOf(5, {" e", "+}", " f"})}), std::nullopt},
        {"the file became binary", diff({hunkOf(5, {" e", "+one", " f"})}), Lines{{0, 1}}, core::Diff{true, {}},
         std::nullopt},
    };
    // In the merged-hunk case "-d" keeps index 1, while "+j", once {1, 1}, becomes {0, 8}, after "
    // c", "-d", " e", "+typed", " f", " g", " h", " i" in the single hunk.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT_EQ compares the optional sets, so both the carried refs and the decision to
        // refuse must match.
        EXPECT_EQ(LineCarry::carry(c.older, c.chosen, c.newer), c.expected);
    }
}

}  // namespace
}  // namespace tarv::features
