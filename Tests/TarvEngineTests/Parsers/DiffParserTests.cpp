/*
 * Tests that DiffParser turns git's unified diff text into a Diff holding a binary flag, the old
 * blob id and hunks whose lines carry a kind, their text and their old and new line numbers. Each
 * test builds a diff as a string, parses it, and compares whole values. The cases cover output
 * with headers only, hunk headers that are malformed, carriage returns, a missing final line feed,
 * bytes that are not UTF-8, start numbers at INT64_MAX, and two file sections for one path.
 */
#include <gtest/gtest.h>

#include <string>

#include "TarvEngine/Parsers/DiffParser.hpp"

namespace tarv::engine {
namespace {

using core::Diff;
using core::DiffHunk;
using core::DiffLine;
using Kind = core::DiffLine::Kind;

// The header lines of one file section, up to its first hunk. Its index line names the old blob
// 0123456, the id before the "..".
const std::string fileHeader =
    "diff --git a/x b/x\nindex 0123456..789abcd 100644\n--- a/x\n+++ b/x\n";

TEST(DiffParser, NothingButHeadersGivesNoHunks) {
    EXPECT_EQ(DiffParser::parse(""), Diff{});
    // A header alone makes no lines. The Diff still takes isBinary false and the oldBlob read from
    // the index line.
    EXPECT_EQ(DiffParser::parse(fileHeader), (Diff{false, {}, "0123456"}));
    // A null pointer with a length of zero is accepted and gives the same empty Diff as an empty
    // string.
    EXPECT_EQ(DiffParser::parseBytes(nullptr, 0), Diff{});
}

// oldBlob is the text between "index " and "..", whether or not a mode follows. Only the first
// section's index line counts, and an index line read after a hunk has opened is not a header, so
// oldBlob stays empty.
TEST(DiffParser, TheOldBlobComesFromTheFirstSectionsIndexLine) {
    const struct {
        const char* name;
        std::string text;
        std::string oldBlob;
    } cases[] = {
        {"with a mode", fileHeader + "@@ -1 +1 @@\n-a\n+b\n", "0123456"},
        {"without a mode", "diff --git a/x b/x\nindex 89ab..cdef\n@@ -1 +1 @@\n-a\n+b\n", "89ab"},
        {"a new file", "diff --git a/x b/x\nnew file mode 100644\nindex 0000000..1111111\n@@ -0,0 +1 @@\n+a\n",
         "0000000"},
        {"a type change: the first section's",
         fileHeader + "@@ -1 +0,0 @@\n-a\ndiff --git a/x b/x\nindex 0000000..2222222\n@@ -0,0 +1 @@\n+l\n", "0123456"},
        {"an index line inside a hunk is a line", "@@ -1,2 +1,2 @@\n-a\n+b\nindex 1..2\n", ""},
        {"no index line", "@@ -1 +1 @@\n-a\n+b\n", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DiffParser::parse(c.text).oldBlob, c.oldBlob) << c.name;
    }
}

TEST(DiffParser, BinaryMarkersBeforeTheFirstHunk) {
    // Either marker counts when it opens a line before any hunk. The "literal 0" line after it
    // adds no hunk.
    for (std::string line : {"Binary files a/x and b/x differ", "GIT binary patch"}) {
        Diff diff = DiffParser::parse(fileHeader + line + "\nliteral 0\n");
        EXPECT_TRUE(diff.isBinary) << line;
        EXPECT_TRUE(diff.hunks.empty()) << line;
    }
    // Shorter than the markers, or after a hunk has opened: no effect.
    EXPECT_FALSE(DiffParser::parse("Binary file\n").isBinary);
    EXPECT_FALSE(DiffParser::parse("@@ -1 +1 @@\n+a\nBinary files a/x and b/x differ\n").isBinary);
}

// A range with no count takes a count of 1 ("-5" gives 5,1). A count that is not digits ("3,x") or
// is empty ("4,") also falls back to 1. Extra spaces are allowed, and text after the closing "@@"
// stays in the header. In "@@@" the first two ranges are read and ",7" is not.
TEST(DiffParser, HunkHeaders) {
    struct Case {
        std::string header;
        std::int64_t oldStart, oldCount, newStart, newCount;
    };
    std::vector<Case> cases{
        {"@@ -5 +5,2 @@", 5, 1, 5, 2},
        {"@@ -0,0 +1,3 @@", 0, 0, 1, 3},
        {"@@ -1,2 +1,2 @@ func(int a)", 1, 2, 1, 2},
        {"@@  -3,x  +4, @@", 3, 1, 4, 1},
        {"@@@ -1,2,7 +1 @@@", 1, 2, 1, 1},
    };
    for (const auto& c : cases) {
        Diff diff = DiffParser::parse(c.header + "\n");
        ASSERT_EQ(diff.hunks.size(), 1u) << c.header;
        EXPECT_EQ(diff.hunks[0], (DiffHunk{c.header, c.oldStart, c.oldCount, c.newStart, c.newCount, {}})) << c.header;
    }
    // These are not hunk headers: a start that is not a number, "+" before "-", no new range, a
    // bare "@@", and an empty start.
    for (std::string rejected : {"@@ -x,2 +1,2 @@", "@@ +1 -1 @@", "@@ -1", "@@", "@@ - +1 @@"}) {
        EXPECT_TRUE(DiffParser::parse(rejected + "\n").hunks.empty()) << rejected;
    }
}

TEST(DiffParser, NumbersLinesFromTheHunkStarts) {
    Diff diff = DiffParser::parse(fileHeader + "@@ -10,2 +10,2 @@\n-a\n+b\n c\n");
    ASSERT_EQ(diff.hunks.size(), 1u);
    // Each counter moves only on its own side. "-a" takes old 10 and "+b" takes new 10, so the
    // context line "c" is 11 on both sides.
    EXPECT_EQ(diff.hunks[0].lines, (core::DiffLines{
                                       {Kind::removed, "a", 10, std::nullopt},
                                       {Kind::added, "b", std::nullopt, 10},
                                       {Kind::context, "c", 11, 11},
                                   }));
}

TEST(DiffParser, NewFileStartsAtLineOne) {
    Diff diff = DiffParser::parse("@@ -0,0 +1,2 @@\n+one\n+two\n");
    ASSERT_EQ(diff.hunks.size(), 1u);
    // The new side counts from newStart 1, while the empty old side gives no numbers.
    EXPECT_EQ(diff.hunks[0].lines[0], (DiffLine{Kind::added, "one", std::nullopt, 1}));
    EXPECT_EQ(diff.hunks[0].lines[1], (DiffLine{Kind::added, "two", std::nullopt, 2}));
}

TEST(DiffParser, SpecialLines) {
    // Lines are split only at "\n", so "\r" stays in the header and in "crlf\r". The empty line,
    // "other", and "@@ -x", which fails as a header, are dropped and leave the hunk open. A line
    // that is just "\\" is a marker with empty text. The last line has no line feed and is still
    // read, at 2,2.
    Diff diff = DiffParser::parse(
        "@@ -1,3 +1,3 @@\r\n"
        "-crlf\r\n"
        "\n"
        "@@ -x this is no header\n"
        "other\n"
        "+last\n"
        "\\ No newline at end of file\n"
        "\\\n"
        " tail without line feed");
    ASSERT_EQ(diff.hunks.size(), 1u);
    EXPECT_EQ(diff.hunks[0].header, "@@ -1,3 +1,3 @@\r");
    EXPECT_EQ(diff.hunks[0].lines, (core::DiffLines{
                                       {Kind::removed, "crlf\r", 1, std::nullopt},
                                       {Kind::added, "last", std::nullopt, 1},
                                       {Kind::noNewlineMarker, "No newline at end of file", std::nullopt, std::nullopt},
                                       {Kind::noNewlineMarker, "", std::nullopt, std::nullopt},
                                       {Kind::context, "tail without line feed", 2, 2},
                                   }));
}

TEST(DiffParser, SecondHunkNumbersFromItsOwnStarts) {
    Diff diff = DiffParser::parse("@@ -1 +1 @@\n-a\n+b\n@@ -20,1 +30,1 @@\n x\n");
    ASSERT_EQ(diff.hunks.size(), 2u);
    // The second hunk's numbers start from its own header (20 and 30), not from where the first
    // hunk stopped.
    EXPECT_EQ(diff.hunks[1].lines, (core::DiffLines{{Kind::context, "x", 20, 30}}));
}

TEST(DiffParser, LineTextIsKeptByteForByte) {
    // Latin-1 and stray continuation bytes must reach a patch unchanged.
    std::string text = "caf\xe9 \x80\xff";
    // Only the leading kind character is removed. The rest is kept without any UTF-8 check, as the
    // appended "!" shows.
    Diff diff = DiffParser::parse("@@ -1 +1 @@\n-" + text + "\n+" + text + "!\n");
    ASSERT_EQ(diff.hunks.size(), 1u);
    EXPECT_EQ(diff.hunks[0].lines[0].text, text);
    EXPECT_EQ(diff.hunks[0].lines[1].text, text + "!");
}

TEST(DiffParser, AbsurdStartsDoNotOverflow) {
    Diff diff = DiffParser::parse("@@ -9223372036854775807 +9223372036854775807 @@\n a\n b\n");
    ASSERT_EQ(diff.hunks.size(), 1u);
    // The first context line is INT64_MAX, and so is the second, so the counter stops at the
    // maximum instead of wrapping.
    EXPECT_EQ(diff.hunks[0].lines[1].oldNumber, INT64_MAX);
}

// git writes two file sections for one path whose type changed (a link
// replaced by a file): the second section's header ends the first hunk.
TEST(DiffParser, EachFileSectionEndsTheHunkBeforeIt) {
    // The "diff --git" line closes the first hunk. The "--- /dev/null" and "+++ b/link" lines that
    // follow are read as headers, not as a removed and an added line.
    Diff diff = DiffParser::parse(
        "@@ -1 +0,0 @@\n-target\n\\ No newline at end of file\n"
        "diff --git a/link b/link\nnew file mode 100644\n--- /dev/null\n+++ b/link\n"
        "@@ -0,0 +1 @@\n+text\n");
    ASSERT_EQ(diff.hunks.size(), 2u);
    EXPECT_EQ(diff.hunks[0].lines, (core::DiffLines{{Kind::removed, "target", 1, std::nullopt},
                                                          {Kind::noNewlineMarker, "No newline at end of file",
                                                           std::nullopt, std::nullopt}}));
    EXPECT_EQ(diff.hunks[1].lines, (core::DiffLines{{Kind::added, "text", std::nullopt, 1}}));

    // A section without hunks of its own adds nothing; its binary marker
    // still counts.
    Diff binary = DiffParser::parse("@@ -1 +1 @@\n+a\ndiff --git a/y b/y\n--- a/y\n+++ b/y\n"
                                    "Binary files a/y and b/y differ\n");
    // The "---" and "+++" lines of y do not join the first hunk, but y's binary marker sets
    // isBinary for the whole Diff.
    ASSERT_EQ(binary.hunks.size(), 1u);
    EXPECT_EQ(binary.hunks[0].lines, (core::DiffLines{{Kind::added, "a", std::nullopt, 1}}));
    EXPECT_TRUE(binary.isBinary);
}

}  // namespace
}  // namespace tarv::engine
