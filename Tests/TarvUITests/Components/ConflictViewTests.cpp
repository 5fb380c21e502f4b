/*
 * Checks ConflictView::draw against a parsed two-block conflict document. It covers whole-screen
 * golden rows, cell styles per row kind, the hit regions that pick a side for each block, how many
 * choice buttons fit at each pane width, the banner shown once no markers remain, and scrolling in
 * both directions with the block cursor. Each test builds its state through workspace(), which
 * fills the conflict offset, the block cursor and the horizontal offset of the changes view. It
 * draws through drawn(), which paints into a fresh test frame whose pane rectangle covers the
 * whole frame, so screen columns equal pane columns.
 */
#include <gtest/gtest.h>

#include "PaneTestFrame.hpp"
#include "TarvUI/Components/ConflictView.hpp"

namespace tarv::ui {
namespace {

using core::ConflictChoice;
using core::ConflictDocument;
using features::AppAction;
using features::WorkspaceAction;
using features::WorkspaceFocus;
using features::WorkspaceState;
using terminal::Rect;
using test::cellAt;
using test::regionAt;
using test::screenRows;

// RowStyles and ResolvedBanner build their expected styles from this theme, so it has to match the
// one the test frame paints with.
const Theme& theme = Theme::dark;

// Fourteen rows: 0 "one", 1-6 the first block, 7 "two", 8-13 the second.
const ConflictDocument twoBlocks = ConflictDocument::parse(
    "one\n<<<<<<< HEAD\nmine\t1\n=======\ntheirs\x1b[2J\n>>>>>>> feature\ntwo\n"
    "<<<<<<< HEAD\nx\n=======\ny\n>>>>>>> b\n");

WorkspaceState workspace(std::int64_t offset = 0, std::int64_t cursor = 0, std::int64_t horizontal = 0) {
    WorkspaceState ws("/repo", "repo", std::nullopt);
    // The resolved banner depends on this path: ResolvedBanner expects MarkResolved{"a.txt"} and
    // shows no banner once it is reset.
    ws.changes.selectedPath = "a.txt";
    // The offset is the first document row shown. The cursor is a zero-based block index, so
    // cursor 1 in Golden marks "Conflict 2 of 2" with "▌".
    ws.changes.conflictOffset = offset;
    ws.changes.conflictCursor = cursor;
    // ScrollingAndTheCursor shows this offset moving text and labels, while titles and buttons
    // stay put.
    ws.changes.diff.horizontalOffset = horizontal;
    return ws;
}

UIFrame drawn(const WorkspaceState& ws, const ConflictDocument& document, std::int64_t width, std::int64_t height,
              bool focused = true) {
    UIFrame frame = test::paneFrame(width, height);
    // focused defaults to true, so the block cursor is drawn unless a case passes false.
    ConflictView::draw(frame, ws, document, Rect(0, 0, width, height), focused);
    return frame;
}

// Counts ChooseConflict actions over every region of the frame. Each button region carries one,
// after its focus action, so the count is buttons per block times the two blocks of twoBlocks.
std::int64_t choiceRegions(const UIFrame& frame) {
    std::int64_t count = 0;
    for (const auto& region : frame.hits.regions()) {
        for (const AppAction& action : region.value.press) {
            // get_if yields null for actions that are not workspace actions, and those are
            // skipped.
            const auto* workspace = std::get_if<WorkspaceAction>(&action.value);
            if (workspace && std::holds_alternative<WorkspaceAction::ChooseConflict>(workspace->value)) ++count;
        }
    }
    return count;
}

TEST(ConflictView, Golden) {
    // At 70 by 14 the fourteen display rows fit exactly, so no scroll bar takes a column. The tab
    // in "mine\t1" expands to column 8 and the ESC byte in "theirs" shows as "·". Each label
    // carries the branch name from its marker (HEAD, feature, b). Cursor 1 puts "▌" only on the
    // second block's title.
    const UIFrame frame = drawn(workspace(0, 1), twoBlocks, 70, 14);
    const std::vector<std::string> expected = {
        "   one                                                                ",
        "  \xE2\x9A\xA1 Conflict 1 of 2                                                  ",
        "    A \xC2\xB7 current (m)      B \xC2\xB7 incoming (t)      A + B \xC2\xB7 both (b)       ",
        "   \xE2\x96\x8E Change A \xC2\xB7 current (HEAD)                                        ",
        "   mine    1                                                          ",
        "   \xE2\x96\x8E Change B \xC2\xB7 incoming (feature)                                    ",
        "   theirs\xC2\xB7[2J                                                         ",
        "   two                                                                ",
        "\xE2\x96\x8C \xE2\x9A\xA1 Conflict 2 of 2                                                  ",
        "    A \xC2\xB7 current (m)      B \xC2\xB7 incoming (t)      A + B \xC2\xB7 both (b)       ",
        "   \xE2\x96\x8E Change A \xC2\xB7 current (HEAD)                                        ",
        "   x                                                                  ",
        "   \xE2\x96\x8E Change B \xC2\xB7 incoming (b)                                          ",
        "   y                                                                  ",
    };
    EXPECT_EQ(screenRows(frame), expected);
    // The ESC byte from the document shows as a dot; no raw control byte reaches the frame.
    EXPECT_FALSE(test::holdsControlCharacter(frame));
    // The pane reports its full height and width as the diff viewport.
    EXPECT_EQ(frame.viewports.diff, 14);
    EXPECT_EQ(frame.viewports.diffWidth, 70);
}

TEST(ConflictView, RowStyles) {
    const UIFrame frame = drawn(workspace(), twoBlocks, 70, 14);
    const ThemeStyles s(theme, false);
    const auto bold = terminal::Attributes::bold;
    // Cells are given as (column, row). Row 0 is the context line "one", row 1 the title and row 2
    // the button row, where column 4 is the "A" of the first button. Rows 3 and 5 are the labels,
    // with column 5 on their text, and rows 4 and 6 are the two sides' lines.
    EXPECT_EQ(cellAt(frame, 3, 0).style, s.diffContext);
    EXPECT_EQ(cellAt(frame, 5, 1).style, s.hunk.with(std::nullopt, std::nullopt, bold));
    EXPECT_EQ(cellAt(frame, 0, 2).style, s.hunk);
    EXPECT_EQ(cellAt(frame, 4, 2).style, s.buttonSecondary.with(std::nullopt, theme.surfaceRaised.color()));
    EXPECT_EQ(cellAt(frame, 5, 3).style, s.diffAddedGutter.with(std::nullopt, std::nullopt, bold));
    EXPECT_EQ(cellAt(frame, 3, 4).style, s.diffAdded);
    // The incoming side uses the primary text colour over the focused selection colour rather than
    // a diff style; its label adds bold.
    const auto incoming = terminal::Style::plain.with(theme.textPrimary.color(), theme.selectionFocused.color());
    EXPECT_EQ(cellAt(frame, 5, 5).style, incoming.with(std::nullopt, std::nullopt, bold));
    EXPECT_EQ(cellAt(frame, 3, 6).style, incoming);
}

TEST(ConflictView, RegionsChooseASideForTheirBlock) {
    const UIFrame frame = drawn(workspace(), twoBlocks, 70, 14);
    const AppAction focus = WorkspaceAction::Focus{WorkspaceFocus::diff};
    // Column 5 of row 9 is the "A" of the second block's button row, so the block index is 1.
    // Columns 30 and 50 of row 2 fall inside "B · incoming (t)" (columns 25-40) and "A + B · both
    // (b)" (columns 47-62) of the first block. Every press focuses the diff pane before choosing.
    EXPECT_EQ(regionAt(frame, 5, 9)->press,
              (std::vector<AppAction>{focus, WorkspaceAction::ChooseConflict{1, ConflictChoice::current}}));
    EXPECT_EQ(regionAt(frame, 30, 2)->press,
              (std::vector<AppAction>{focus, WorkspaceAction::ChooseConflict{0, ConflictChoice::incoming}}));
    EXPECT_EQ(regionAt(frame, 50, 2)->press,
              (std::vector<AppAction>{focus, WorkspaceAction::ChooseConflict{0, ConflictChoice::both}}));
    // A button carries no scroll target, unlike the pane's own region.
    EXPECT_FALSE(regionAt(frame, 50, 2)->scroll.has_value());
    // Between the buttons and on text rows: the pane's own region.
    HitRegion pane = HitRegion::scrolling(features::Pane::diff);
    pane.press = {focus};
    // Column 22 lies in the six-column gap after the first button, and row 4 is the text "mine".
    EXPECT_EQ(*regionAt(frame, 22, 2), pane);
    EXPECT_EQ(*regionAt(frame, 10, 4), pane);
}

// The buttons keep their roomy layout where it fits; a narrower pane packs
// them closer, then leaves their key letters out (the hint bar and the help
// list them), so that all three fit from 45 columns on. Below that, the ones
// that do not fit are left out whole, from the right; a pane of six columns
// or fewer shows nothing.
TEST(ConflictView, ButtonsThatFitByWidth) {
    struct Case {
        std::int64_t width;
        std::int64_t buttons;  // per block
    };
    // Adjacent widths mark the edges: 14 shows no button and 15 one, 29 one and 30 two, 44 two and
    // 45 three. 56, 57 and 65 all stay at three while the rows below show their layout changing.
    const Case cases[] = {{7, 0}, {14, 0}, {15, 1}, {29, 1}, {30, 2}, {44, 2}, {45, 3}, {56, 3}, {57, 3}, {65, 3}};
    for (const Case& c : cases) {
        // The count is doubled because each of the two blocks has its own button row.
        EXPECT_EQ(choiceRegions(drawn(workspace(), twoBlocks, c.width, 14)), 2 * c.buttons) << c.width;
    }
    // Row 2 is the first block's button row at offset 0. At 44 the third button is left out whole.
    // 45 fits all three, packed and without key letters. 57 brings the letters back, and 65
    // restores the four-column indent and the six-column gaps.
    const struct {
        std::int64_t width;
        std::string row;
    } rows[] = {
        {44, "   A \xC2\xB7 current   B \xC2\xB7 incoming               "},
        {45, "   A \xC2\xB7 current   B \xC2\xB7 incoming   A + B \xC2\xB7 both "},
        {56, "   A \xC2\xB7 current   B \xC2\xB7 incoming   A + B \xC2\xB7 both            "},
        {57, "   A \xC2\xB7 current (m)   B \xC2\xB7 incoming (t)   A + B \xC2\xB7 both (b) "},
        {64, "   A \xC2\xB7 current (m)   B \xC2\xB7 incoming (t)   A + B \xC2\xB7 both (b)        "},
        {65, "    A \xC2\xB7 current (m)      B \xC2\xB7 incoming (t)      A + B \xC2\xB7 both (b)  "},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(screenRows(drawn(workspace(), twoBlocks, r.width, 14))[2], r.row) << r.width;
    }
    const UIFrame narrow = drawn(workspace(), twoBlocks, 6, 14);
    // At this width not even the pane's own region is registered, and the context row "one" is not
    // drawn either.
    EXPECT_TRUE(narrow.hits.regions().empty());
    EXPECT_EQ(screenRows(narrow)[0], "      ");
}

TEST(ConflictView, ResolvedBanner) {
    const ConflictDocument resolved = ConflictDocument::parse("one\ntwo\n");
    // With no markers the first three rows hold the check-mark banner (clipped at the pane's
    // width), its "Mark as resolved" button and a blank row; the document follows from row 3.
    const UIFrame frame = drawn(workspace(), resolved, 40, 6);
    const std::vector<std::string> expected = {
        " \xE2\x9C\x93 No conflict markers are left in this ",
        "   Mark as resolved (\xE2\x8F\x8E)                 ",
        "                                        ",
        "   one                                  ",
        "   two                                  ",
        "                                        ",
    };
    EXPECT_EQ(screenRows(frame), expected);
    EXPECT_EQ(cellAt(frame, 1, 0).style, ThemeStyles(theme, false).success);
    EXPECT_EQ(cellAt(frame, 1, 1).style, ThemeStyles(theme, false).button);
    // The button focuses the diff pane, then marks the selected path resolved.
    EXPECT_EQ(regionAt(frame, 10, 1)->press,
              (std::vector<AppAction>{WorkspaceAction::Focus{WorkspaceFocus::diff}, WorkspaceAction::MarkResolved{"a.txt"}}));
    // The diff viewport counts only the rows left below the banner: 6 minus 3.
    EXPECT_EQ(frame.viewports.diff, 3);

    // Three rows leave only the banner; the viewports keep their values.
    const UIFrame small = drawn(workspace(), resolved, 40, 3);
    EXPECT_EQ(screenRows(small)[2], std::string(40, ' '));
    // Equal to a default Viewports: a frame with no room for text reports nothing.
    EXPECT_EQ(small.viewports, features::Viewports{});

    // Without a selected file there is no banner.
    WorkspaceState none = workspace();
    none.changes.selectedPath.reset();
    // Without a selected file the document starts at row 0.
    EXPECT_EQ(screenRows(drawn(none, resolved, 40, 6))[0], "   one                                  ");
}

TEST(ConflictView, ScrollingAndTheCursor) {
    struct Case {
        const char* name;
        WorkspaceState ws;
        bool focused;
        std::vector<std::string> rows;
    };
    // At 30 by 4 the fourteen rows overflow, so the last column holds a scroll bar (│ track, ┃
    // thumb) and the text gets 29 columns. That is why titles lose their closing parenthesis and,
    // as in the width table, only one button fits. Offset 99 is clamped to 10, so rows 10-13 show.
    // Offset 7 with cursor 0 shows no "▌" because block 0's title is scrolled off. Horizontal
    // offset 2 turns "one" into "e" and drops the label's "▎ ".
    const Case cases[] = {
        {"offset past the end: the last row on the last line", workspace(99, 1), true,
         {"   \xE2\x96\x8E Change A \xC2\xB7 current (HEAD\xE2\x94\x82",
          "   x                         \xE2\x94\x82",
          "   \xE2\x96\x8E Change B \xC2\xB7 incoming (b) \xE2\x94\x82",
          "   y                         \xE2\x94\x83"}},
        {"cursor only on its own block", workspace(7, 0), true,
         {"   two                       \xE2\x94\x82",
          "  \xE2\x9A\xA1 Conflict 2 of 2         \xE2\x94\x82",
          "   A \xC2\xB7 current               \xE2\x94\x83",
          "   \xE2\x96\x8E Change A \xC2\xB7 current (HEAD\xE2\x94\x82"}},
        {"no cursor without the focus", workspace(8, 1), false,
         {"  \xE2\x9A\xA1 Conflict 2 of 2         \xE2\x94\x82",
          "   A \xC2\xB7 current               \xE2\x94\x82",
          "   \xE2\x96\x8E Change A \xC2\xB7 current (HEAD\xE2\x94\x83",
          "   x                         \xE2\x94\x82"}},
        {"horizontal scrolling moves text and labels, not titles or buttons", workspace(0, 0, 2), true,
         {"   e                         \xE2\x94\x83",
          "\xE2\x96\x8C \xE2\x9A\xA1 Conflict 1 of 2         \xE2\x94\x82",
          "   A \xC2\xB7 current               \xE2\x94\x82",
          "   Change A \xC2\xB7 current (HEAD) \xE2\x94\x82"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(screenRows(drawn(c.ws, twoBlocks, 30, 4, c.focused)), c.rows) << c.name;
    }
}

}  // namespace
}  // namespace tarv::ui
