/*
 * Checks DiffDisplayLine, the display form of a diff line's bytes. Tabs are expanded, control
 * characters replaced by "·" and invalid UTF-8 replaced by U+FFFD. The tests cover its column
 * width and character count, the column span of a character range, and column slices, which have
 * to agree with TextSlicing::slice over the whole display text.
 */
#include <gtest/gtest.h>

#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvUI/Components/DiffDisplayLine.hpp"

namespace tarv::ui {
namespace {

using core::DiffLine;

const std::string kan = "\xE6\xBC\xA2";             // 漢, two columns
const std::string acute = "e\xCC\x81";              // e and a combining acute: one character
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA7";  // man ZWJ girl
// Takes no column, so windows can start or end on it without moving a visible character.
const std::string zeroWidthSpace = "\xE2\x80\x8B";
// The middle dot that stands for a control character in the display text.
const std::string dot = "\xC2\xB7";

// Both line numbers are 1; they play no part in the display text.
DiffLine line(DiffLine::Kind kind, std::string_view text) { return DiffLine{kind, text, 1, 1}; }

TEST(DiffDisplayLine, DisplayTextTable) {
    struct Case {
        DiffLine::Kind kind;
        std::string text;
        std::string display;
        std::int64_t width;
        std::int64_t characters;
    };
    // Tabs go to the next multiple of four columns, so "ab\tc" becomes "ab  c". Only the ESC byte
    // of "\x1b[2J" becomes a dot and the rest stays. A two-byte C1 control becomes one dot, and
    // the invalid byte 0xFF becomes U+FFFD. 漢 counts two columns but one character; e with a
    // combining acute is one character.
    const Case cases[] = {
        {DiffLine::Kind::context, "plain", "plain", 5, 5},
        {DiffLine::Kind::added, "\tx", "    x", 5, 5},
        {DiffLine::Kind::added, "ab\tc", "ab  c", 5, 5},
        {DiffLine::Kind::removed, "a\x1b[2Jb", "a" + dot + "[2Jb", 6, 6},
        {DiffLine::Kind::removed, "a\xC2\x9B" "31mb", "a" + dot + "31mb", 6, 6},
        {DiffLine::Kind::context, "x" + kan + "y", "x" + kan + "y", 4, 3},
        {DiffLine::Kind::context, acute + "!", acute + "!", 2, 2},
        {DiffLine::Kind::context, "a\xFF" "b", "a\xEF\xBF\xBD" "b", 3, 3},
        {DiffLine::Kind::context, "end\r", "end" + dot, 4, 4},
        {DiffLine::Kind::noNewlineMarker, "No newline at end of file", "No newline at end of file", 25, 25},
        {DiffLine::Kind::noNewlineMarker, "x\ty", "x   y", 5, 5},
    };
    for (const Case& c : cases) {
        const DiffDisplayLine d = DiffDisplayLine::of(line(c.kind, c.text));
        EXPECT_EQ(d.text(), c.display) << testing::PrintToString(c.text);
        EXPECT_EQ(d.width(), c.width) << testing::PrintToString(c.text);
        EXPECT_EQ(d.characterCount(), c.characters) << testing::PrintToString(c.text);
    }
}

TEST(DiffDisplayLine, ColumnsOfCharacters) {
    // x 漢 é y: columns 0, 1, 3, 4; width 5.
    const DiffDisplayLine d("x" + kan + acute + "y");
    struct Case {
        std::int64_t start, end, from, to;
    };
    // columns(start, end) takes character indices: for x 漢 é y, characters 1..2 span columns 1..3.
    // A negative start is raised to 0, an end past the last character gives the full width of 5,
    // and a start past the end gives an empty span at the start's column (3..1 gives 4..4).
    const Case cases[] = {
        {0, 1, 0, 1}, {1, 2, 1, 3}, {2, 4, 3, 5}, {0, 99, 0, 5}, {-3, 1, 0, 1}, {3, 1, 4, 4}, {4, 9, 5, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d.columns(c.start, c.end), (std::pair<std::int64_t, std::int64_t>{c.from, c.to}))
            << c.start << ".." << c.end;
    }
}

// The windowed slice must give exactly what slicing the whole display text
// gives, for every window, whatever the characters at its edges.
TEST(DiffDisplayLine, SliceAgreesWithSlicingTheWholeText) {
    const std::string texts[] = {
        "",
        "int main() { return 0; }",
        kan + kan + "a" + kan,
        "a" + acute + kan + "b" + family + "c",
        zeroWidthSpace + "ab" + zeroWidthSpace + kan + zeroWidthSpace,
        "\x1b]0;title\x07" "x\xC2\x85" "y\t" + kan,
        "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7z",  // two flags
    };
    for (const std::string& raw : texts) {
        const DiffDisplayLine d = DiffDisplayLine::of(line(DiffLine::Kind::context, raw));
        const std::int64_t total = d.width();
        // Starts and widths run two past the total, and widths include -1 and 0, so empty and
        // out-of-range windows are compared too.
        for (std::int64_t start = 0; start <= total + 2; ++start) {
            for (std::int64_t width = -1; width <= total + 2; ++width) {
                EXPECT_EQ(d.slice(start, width), terminal::TextSlicing::slice(d.text(), start, width))
                    << testing::PrintToString(raw) << " start " << start << " width " << width;
            }
        }
    }
}

}  // namespace
}  // namespace tarv::ui
