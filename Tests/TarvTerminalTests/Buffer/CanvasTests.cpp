/*
 * Exercises Canvas drawing onto its Grid: text placement with clipping and width limits, wide
 * characters that take a cell plus a continuation cell, what a single cell may hold, and fills,
 * boxes, lines and style changes under nested clips. Each test builds a fresh canvas, draws on it,
 * then compares rows through Grid::text or single cells by column and row. Several tests also
 * check that two routes agree: fill against draw, and setCell against cellCharacter.
 */
#include <gtest/gtest.h>

#include "TarvTerminal/Buffer/Canvas.hpp"

namespace tarv::terminal {
namespace {

// A two-column character, used in every wide-character case.
const std::string kan = "\xE6\xBC\xA2";  // 漢
// Two styles that differ only in foreground, so an overwrite can be told from the original.
const Style red = Style::plain.with(Color::indexed(1), std::nullopt);
const Style blue = Style::plain.with(Color::indexed(4), std::nullopt);

// A row as text. Continuation cells are left out, so a wide character appears once.
std::string row(const Canvas& canvas, std::int64_t y) { return canvas.grid().text(y); }

TEST(Canvas, NegativeSizeGivesAnEmptyCanvasThatIgnoresDrawing) {
    // A negative width clamps to zero, leaving no cells and an empty clip, while the height of 3
    // is kept.
    Canvas canvas(Size{-1, 3});
    EXPECT_EQ(canvas.grid().size, (Size{0, 3}));
    EXPECT_TRUE(canvas.grid().cells.empty());
    EXPECT_TRUE(canvas.clip.isEmpty());
    canvas.draw("abc", Point{0, 0}, Style::plain);
    canvas.fill(Rect(0, 0, 5, 5), red);
    canvas.box(Rect(0, 0, 5, 3), red, std::string_view("t"));
    canvas.dim(Rect(0, 0, 5, 5));
    EXPECT_TRUE(canvas.grid().cells.empty());
}

TEST(Canvas, DrawTable) {
    struct Case {
        std::string text;
        Point at;
        std::optional<std::int64_t> maxWidth;
        std::int64_t advanced;
        std::string row;
    };
    // `advanced` is the width the text takes, even where it runs off the canvas: "abcdefghij" at
    // column 5 of 7 returns 10 yet shows only "ab". With maxWidth 2, the wide character after "a"
    // does not fit, so the advance is 1. A lone combining mark has no width. Tab and ESC are
    // dropped, so the sample with both advances 6. maxWidth counts from the start of the text even
    // when it begins off the left edge: "abcdef" at -2 with width 4 shows "cd".
    const Case cases[] = {
        {"a" + kan + "b", Point{0, 0}, std::nullopt, 4, "a" + kan + "b   "},
        {"a" + kan, Point{0, 0}, 2, 1, "a      "},
        {"a" + kan, Point{0, 0}, 3, 3, "a" + kan + "    "},
        {kan, Point{6, 0}, std::nullopt, 2, "       "},
        {"\xCC\x81", Point{0, 0}, std::nullopt, 0, "       "},
        {"abc", Point{-1, 0}, std::nullopt, 3, "bc     "},
        {"abcdefghij", Point{5, 0}, std::nullopt, 10, "     ab"},
        {"a\tb\x1b[2Jc", Point{0, 0}, std::nullopt, 6, "ab[2Jc "},
        {"abe\xCC\x81" "c", Point{0, 0}, std::nullopt, 4, "abe\xCC\x81" "c   "},
        {"ab" + kan + "cd", Point{1, 0}, 4, 4, " ab" + kan + "  "},
        {"abcdef", Point{-2, 0}, 4, 4, "cd     "},
    };
    for (const Case& c : cases) {
        Canvas canvas(Size{7, 1});
        // draw returns the advance, checked alongside what lands in the row.
        EXPECT_EQ(canvas.draw(c.text, c.at, red, c.maxWidth), c.advanced) << testing::PrintToString(c.text);
        EXPECT_EQ(row(canvas, 0), c.row) << testing::PrintToString(c.text);
    }
}

TEST(Canvas, WideCharacterTakesACellAndAContinuation) {
    Canvas canvas(Size{80, 1});
    canvas.draw("a" + kan + "b", Point{0, 0}, red);
    const Grid& g = canvas.grid();
    // The character sits in the first cell. The next cell is a space in the same style, marked as
    // a continuation.
    EXPECT_EQ(g(1, 0), (Cell{kan, red, false}));
    EXPECT_EQ(g(2, 0), (Cell{" ", red, true}));
    EXPECT_EQ(g(3, 0).character, "b");
}

TEST(Canvas, WideCharacterAtTheLastColumnLeavesABlankInItsStyle) {
    Canvas canvas(Size{4, 1});
    EXPECT_EQ(canvas.draw(kan, Point{3, 0}, red), 2);
    // With one column left, the character becomes a blank in the drawn style, yet draw still
    // reports width 2.
    EXPECT_EQ(canvas.grid()(3, 0), (Cell{" ", red, false}));
}

TEST(Canvas, OverwritingEitherHalfOfAWideCharacterBlanksTheOther) {
    Canvas left(Size{4, 1});
    left.draw(kan, Point{1, 0}, red);
    // Overwriting the first half turns the second into a plain blank in the old style, no longer a
    // continuation.
    left.setCell(Cell{"x", blue, false}, 1, 0);
    EXPECT_EQ(left.grid()(2, 0), (Cell{" ", red, false}));

    Canvas right(Size{4, 1});
    right.draw(kan, Point{1, 0}, red);
    right.setCell(Cell{"x", blue, false}, 2, 0);
    EXPECT_EQ(right.grid()(1, 0), (Cell{" ", red, false}));
    EXPECT_EQ(right.grid()(2, 0), (Cell{"x", blue, false}));
}

TEST(Canvas, OverlapRepairMayTouchACellOutsideTheClip) {
    Canvas canvas(Size{4, 1});
    canvas.draw(kan, Point{1, 0}, red);
    canvas.withClip(Rect(2, 0, 2, 1), [](Canvas& c) {
        c.setCell(Cell{"x", blue, false}, 1, 0);  // outside the clip: nothing
        c.setCell(Cell{"y", blue, false}, 2, 0);
    });
    // Writing over the continuation at column 2 blanks the first half at column 1, even though
    // that cell is outside the clip. Afterwards the clip is back to the whole canvas.
    EXPECT_EQ(row(canvas, 0), "  y ");
    EXPECT_EQ(canvas.clip, Rect(0, 0, 4, 1));
}

TEST(Canvas, ControlCharactersNeverReachACell) {
    Canvas canvas(Size{6, 1});
    canvas.setCell(Cell{"\x1b", red, false}, 0, 0);
    canvas.setCell(Cell{"\xC2\x9B", red, false}, 1, 0);
    canvas.setCell(Cell{"", red, false}, 2, 0);
    canvas.setCell(Cell{"\xFF", red, false}, 3, 0);
    canvas.setCell(Cell{"ab", red, false}, 4, 0);
    canvas.horizontalLine(0, 5, 1, red, "\n");
    // Control text, ESC and the two-byte C1 included, becomes the same character the table below
    // stores for a C1 control. Empty text becomes a space, a lone invalid byte becomes what the
    // table stores for a cut sequence, and "ab" keeps only "a". Lines and fills pass through the
    // same reduction.
    EXPECT_EQ(row(canvas, 0), "\xC2\xB7\xC2\xB7 \xEF\xBF\xBD" "a\xC2\xB7");
    canvas.fill(Rect(0, 0, 6, 1), red, "\x07");
    EXPECT_EQ(canvas.grid()(3, 0).character, "\xC2\xB7");
}

// What a cell stores for the text it is given: a lone scalar as it is,
// anything else reduced as the canvas always does.
TEST(Canvas, CellCharacterTable) {
    struct Case {
        const char* name;
        std::string given;
        std::string stored;
    };
    // A lone scalar is stored unchanged. Every kind of invalid UTF-8 becomes the same three bytes,
    // and a grapheme cluster stays whole. Of two clusters, only the first is kept.
    const Case cases[] = {
        {"one scalar", "\xE2\x94\x82", "\xE2\x94\x82"},
        {"one four-byte scalar", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"a cut sequence", "\xE2\x94", "\xEF\xBF\xBD"},
        {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD"},
        {"an overlong form", "\xC0\xAF", "\xEF\xBF\xBD"},
        {"a C1 control", "\xC2\x85", "\xC2\xB7"},
        {"a cluster of two scalars", "e\xCC\x81", "e\xCC\x81"},
        {"two clusters", "\xE2\x94\x82x", "\xE2\x94\x82"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Canvas::cellCharacter(c.given), c.stored) << c.name;
        Canvas canvas(Size{3, 1});
        // setCell must store what cellCharacter returns.
        canvas.setCell(Cell{c.given, red, false}, 1, 0);
        EXPECT_EQ(canvas.grid()(1, 0).character, c.stored) << c.name;
    }
}

// A letter under thousands of combining marks is one character: a cell
// keeps a bounded part of it (whole scalars), however it is put there.
TEST(Canvas, AHugeCharacterIsCutToTheCellLimit) {
    std::string marks;
    for (int i = 0; i < 5000; ++i) marks += "\xCC\x81";  // U+0301, two bytes
    const std::string huge = "e" + marks;
    // The letter plus as many whole two-byte marks as fit in maxCellBytes: the remaining
    // maxCellBytes - 1 bytes are rounded down to an even count. With a limit of 32, for example,
    // 31 rounds to 30 bytes, which is 15 marks.
    const std::string kept = "e" + marks.substr(0, Canvas::maxCellBytes - 1 - (Canvas::maxCellBytes - 1) % 2);
    // Four-byte marks after a letter: the cut falls inside one and backs off.
    std::string wide = "e";
    for (int i = 0; i < 100; ++i) wide += "\xF0\x9D\x85\xA7";  // U+1D167
    // The same with four-byte marks: maxCellBytes - 1 is rounded down to a multiple of 4, so the
    // cut never splits a scalar.
    const std::string wideKept = "e" + wide.substr(1, (Canvas::maxCellBytes - 1) / 4 * 4);

    Canvas canvas(Size{4, 1});
    // Three clusters, each one column wide, give an advance of 3.
    EXPECT_EQ(canvas.draw(huge + "x" + wide, Point{0, 0}, red), 3);
    EXPECT_EQ(canvas.grid()(0, 0).character, kept);
    EXPECT_EQ(canvas.grid()(1, 0).character, "x");
    EXPECT_EQ(canvas.grid()(2, 0).character, wideKept);
    EXPECT_EQ(Canvas::cellCharacter(huge), kept);
    canvas.setCell(Cell{huge, red, false}, 3, 0);
    EXPECT_EQ(canvas.grid()(3, 0).character, kept);
    // fill cuts its character the same way.
    canvas.fill(Rect(0, 0, 1, 1), red, huge);
    EXPECT_EQ(canvas.grid()(0, 0).character, kept);
    // Kept short enough for every emoji sequence.
    const std::string kiss = "\xF0\x9F\xA7\x91\xF0\x9F\x8F\xBB\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D"
                             "\xF0\x9F\x92\x8B\xE2\x80\x8D\xF0\x9F\xA7\x91\xF0\x9F\x8F\xBC";
    EXPECT_EQ(Canvas::cellCharacter(kiss), kiss);
}

TEST(Canvas, FillStaysInsideClipAndGrid) {
    Canvas canvas(Size{5, 3});
    // The clip starts at (1,1) and the canvas ends at 5 by 3, so only columns 1 and 2 of rows 1
    // and 2 receive the fill.
    canvas.withClip(Rect(1, 1, 10, 10), [](Canvas& c) { c.fill(Rect(0, 0, 3, 3), red, "#"); });
    EXPECT_EQ(row(canvas, 0), "     ");
    EXPECT_EQ(row(canvas, 1), " ##  ");
    EXPECT_EQ(row(canvas, 2), " ##  ");
    EXPECT_EQ(canvas.grid()(1, 1).style, red);
}

TEST(Canvas, FillOverWideCharactersBlanksOnlyTheHalvesLeftOutside) {
    struct Case {
        Rect area;
        std::string row;
    };
    // Four wide characters cover all eight columns. A fill over columns 1 to 4 cuts the first and
    // third characters in half. Their halves outside the fill, at columns 0 and 5, become spaces,
    // while the character at columns 6 and 7 survives.
    const Case cases[] = {
        {Rect(1, 0, 4, 1), " #### " + kan},
        {Rect(3, 0, 1, 1), kan + " #" + kan + kan},
        {Rect(2, 0, 2, 1), kan + "##" + kan + kan},
        {Rect(0, 0, 8, 1), "########"},
    };
    for (const Case& c : cases) {
        Canvas canvas(Size{8, 1});
        canvas.draw(kan + kan + kan + kan, Point{0, 0}, red);
        canvas.fill(c.area, blue, "#");
        EXPECT_EQ(row(canvas, 0), c.row);
        for (std::int64_t x = c.area.minX(); x < c.area.maxX(); ++x) {
            EXPECT_EQ(canvas.grid()(x, 0), (Cell{"#", blue, false})) << x;
        }

        Canvas drawn(Size{8, 1});
        drawn.draw(kan + kan + kan + kan, Point{0, 0}, red);
        // Drawing as many '#' as the area is wide over the same origin must give an identical
        // grid.
        drawn.draw(std::string(static_cast<std::size_t>(c.area.size.width), '#'), c.area.origin, blue);
        EXPECT_EQ(drawn.grid(), canvas.grid()) << row(drawn, 0);
    }
}

TEST(Canvas, NestedClipsOnlyNarrow) {
    Canvas canvas(Size{10, 1});
    canvas.withClip(Rect(2, 0, 6, 1), [](Canvas& c) {
        // The inner clip asks for the whole row but is intersected with the outer one, leaving
        // columns 2 to 7.
        c.withClip(Rect(0, 0, 10, 1), [](Canvas& inner) { inner.draw("0123456789", Point{0, 0}, red); });
    });
    EXPECT_EQ(row(canvas, 0), "  234567  ");
}

TEST(Canvas, BoxTable) {
    struct Case {
        Rect rect;
        std::optional<std::string> title;
        bool rounded;
        std::vector<std::string> rows;
    };
    // Width 1 draws nothing, and width 2 gives corners only. A title needs a border cell and a
    // space on each side. At width 7, "Title" does not fit, so an ellipsis takes its place. At
    // width 6 there is no room even for that.
    const Case cases[] = {
        {Rect(0, 0, 1, 3), std::nullopt, true, {"        ", "        ", "        "}},
        {Rect(0, 0, 2, 2), std::nullopt, true, {"╭╮      ", "╰╯      ", "        "}},
        {Rect(0, 0, 4, 3), std::nullopt, false, {"┌──┐    ", "│  │    ", "└──┘    "}},
        {Rect(0, 0, 6, 3), std::string("Title"), true, {"╭────╮  ", "│    │  ", "╰────╯  "}},
        {Rect(0, 0, 7, 3), std::string("Title"), true, {"╭─ … ─╮ ", "│     │ ", "╰─────╯ "}},
        {Rect(0, 0, 8, 3), std::string("ab"), true, {"╭─ ab ─╮", "│      │", "╰──────╯"}},
    };
    for (const Case& c : cases) {
        Canvas canvas(Size{8, 3});
        canvas.box(c.rect, red, c.title ? std::optional<std::string_view>(*c.title) : std::nullopt, c.rounded);
        for (std::int64_t y = 0; y < 3; ++y) EXPECT_EQ(row(canvas, y), c.rows[static_cast<std::size_t>(y)]);
    }
}

TEST(Canvas, RightAlignedAndLines) {
    Canvas canvas(Size{10, 3});
    canvas.drawRightAligned("abc", 10, 0, red);
    EXPECT_EQ(row(canvas, 0), "       abc");
    canvas.horizontalLine(1, 2, 3, red);
    EXPECT_EQ(row(canvas, 1), "  ───     ");
    // The vertical line starts at row 1 and is 5 long, so it is cut at the bottom edge of the
    // 3-row canvas.
    canvas.horizontalLine(1, 0, -4, blue);
    canvas.verticalLine(9, 1, 5, red);
    EXPECT_EQ(row(canvas, 2), "         │");
}

TEST(Canvas, DimIgnoresTheClipAndTintHonoursIt) {
    Canvas canvas(Size{4, 1});
    canvas.withClip(Rect(0, 0, 2, 1), [](Canvas& c) {
        c.dim(Rect(0, 0, 4, 1));
        c.tint(Rect(0, 0, 4, 1), Color::indexed(2));
    });
    const Grid& g = canvas.grid();
    // dim reaches column 3, outside the clip, while tint stops at the clip's edge.
    EXPECT_TRUE(g(3, 0).style.attributes.contains(Attributes::dim));
    EXPECT_EQ(g(1, 0).style.background, Color::indexed(2));
    EXPECT_EQ(g(3, 0).style.background, Color::defaultColor());
}

TEST(Canvas, RestyleKeepsTheCharactersAndHonoursTheClip) {
    Canvas canvas(Size{5, 2});
    canvas.draw("ab" + kan, Point{0, 0}, red);
    // The clip covers columns 1 to 3 of row 0. Only styles change, including the continuation at
    // column 3, and cells outside the clip keep the default Style.
    canvas.withClip(Rect(1, 0, 3, 1), [](Canvas& c) { c.restyle(Rect(0, 0, 5, 2), blue); });
    const Grid& g = canvas.grid();
    EXPECT_EQ(g.text(0), "ab" + kan + " ");
    EXPECT_EQ(g(0, 0).style, red);
    for (std::int64_t x = 1; x < 4; ++x) EXPECT_EQ(g(x, 0).style, blue) << x;
    EXPECT_TRUE(g(3, 0).isContinuation);
    EXPECT_EQ(g(4, 0).style, Style{});
    EXPECT_EQ(g(1, 1).style, Style{});
}

TEST(Grid, RowTextSkipsContinuationCells) {
    Canvas canvas(Size{5, 1});
    canvas.draw(kan, Point{0, 0}, red);
    // The wide character prints once, but the row still holds five cells.
    EXPECT_EQ(canvas.grid().text(0), kan + "   ");
    EXPECT_EQ(canvas.grid().row(0).size(), 5u);
}

}  // namespace
}  // namespace tarv::terminal
