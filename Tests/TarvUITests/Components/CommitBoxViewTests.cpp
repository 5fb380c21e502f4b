/*
 * Tests the commit box: a rule, a one-row summary field, a bordered description box with an
 * optional co-author line, and a button whose label follows the repository state. drawBox draws a
 * workspace into a fresh frame of the given size, with the whole frame as the box's rect. Tests
 * compare rows against golden text, the styles of chosen cells, hit regions, the terminal cursor,
 * and the label chosen for each operation. Smaller sizes drop parts of the layout in a fixed
 * order, which the Geometry test pins down.
 */
#include <gtest/gtest.h>

#include "TarvUI/Components/CommitBoxView.hpp"
#include "TarvUITests/FrameFixtures.hpp"
#include "TarvUITests/WorkspaceFixtures.hpp"

namespace tarv::ui {
namespace {

using core::AppCommand;
using core::ChangeKind;
using core::RepositoryOperation;
using features::AppAction;
using features::WorkspaceAction;
using features::WorkspaceFocus;
using features::WorkspaceState;
using terminal::Rect;
using terminal::Size;

// Returns the frame by value so each test can read rows, styles, hits and the cursor after
// drawing.
UIFrame drawBox(const WorkspaceState& ws, std::int64_t width, std::int64_t height) {
    UIFrame frame = fixtures::frame(Size{width, height});
    CommitBoxView::draw(frame, ws, Rect(0, 0, width, height));
    return frame;
}

// Two unconflicted files, so default labels read "Commit 2 files to main".
features::AppState twoFiles() { return fixtures::stateWith({fixtures::file("a"), fixtures::file("b")}); }

TEST(CommitBoxView, GoldenAndStyles) {
    auto state = twoFiles();
    auto& ws = *state.workspace;
    ws.summary.setText("Fix the parser");
    // Only the names appear in the box; the emails are never drawn.
    ws.coAuthors = {core::CoAuthor{"Ada", "ada@example.com"}, core::CoAuthor{"Bob", "bob@example.com"}};
    const UIFrame frame = drawBox(ws, 30, 8);
    EXPECT_ROWS(frame, 0, (std::vector<std::string>{
                                               "──────────────────────────────",
                                               " ◔ Fix the parser             ",
                                               " ╭──────────────────────────╮ ",
                                               " │Description               │ ",
                                               " │                          │ ",
                                               " │+ Co-authors: Ada, Bob    │ ",
                                               " ╰──────────────────────────╯ ",
                                               "    Commit 2 files to main    ",
                                           }));
    const ThemeStyles& s = frame.styles;
    const Theme& t = s.theme;
    // The rule and the description border share the border style on the surface background.
    EXPECT_EQ(fixtures::cell(frame, 0, 0).style, s.border.with(std::nullopt, t.surface.color()));
    // Column 1 of the summary row is the ◔ mark, drawn in accent on the surface.
    EXPECT_EQ(fixtures::cell(frame, 1, 1).style, (terminal::Style{t.accent.color(), t.surface.color(), {}}));
    EXPECT_EQ(fixtures::cell(frame, 3, 1).style, s.field);
    EXPECT_EQ(fixtures::cell(frame, 1, 2).style, s.border.with(std::nullopt, t.surface.color()));
    EXPECT_EQ(fixtures::cell(frame, 2, 3).style, s.placeholder);
    EXPECT_EQ(fixtures::cell(frame, 2, 4).style, s.field);
    // The co-author line is dim on the surface, unlike the field style of the text rows above it.
    EXPECT_EQ(fixtures::cell(frame, 2, 5).style, s.dim.with(std::nullopt, t.surface.color()));
    EXPECT_EQ(fixtures::cell(frame, 1, 7).style, s.button);
    EXPECT_EQ(fixtures::cell(frame, 0, 7).style, s.surface);
    // No field has focus, so no cursor is placed.
    EXPECT_EQ(frame.cursor, std::nullopt);

    // The summary row focuses the summary, both description rows focus the description, the
    // co-author line sends addCoAuthor and the button sends commit. The border cell at (1,2) does
    // nothing.
    EXPECT_EQ(fixtures::hit(frame, 10, 1), HitRegion::pressing({WorkspaceAction::Focus{WorkspaceFocus::summary}}));
    EXPECT_EQ(fixtures::hit(frame, 10, 3), HitRegion::pressing({WorkspaceAction::Focus{WorkspaceFocus::description}}));
    EXPECT_EQ(fixtures::hit(frame, 10, 4), HitRegion::pressing({WorkspaceAction::Focus{WorkspaceFocus::description}}));
    EXPECT_EQ(fixtures::hit(frame, 10, 5), HitRegion::pressing({AppAction::Command{AppCommand::addCoAuthor}}));
    EXPECT_EQ(fixtures::hit(frame, 1, 7), HitRegion::pressing({AppAction::Command{AppCommand::commit}}));
    EXPECT_FALSE(fixtures::hit(frame, 1, 2));
}

// A merge message too long to edit here is said where it would have gone,
// while the merge lasts.
TEST(CommitBoxView, AMergeMessageTooLongToEditIsSaid) {
    // The too-long notice depends on a merge still running: once the operation is gone, the
    // placeholder returns even though the flag stays true.
    struct Case {
        const char* name;
        std::optional<RepositoryOperation> operation;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"merging", RepositoryOperation::merge,
         {" │The merge message git     │ ", " │prepared is too long to   │ ", " │edit here                 │ "}},
        {"the merge is over", std::nullopt,
         {" │Description               │ ", " │                          │ ", " │                          │ "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = twoFiles();
        auto& ws = *state.workspace;
        ws.status.operation = c.operation;
        ws.mergeMessageTooLong = true;
        // Rows 3 to 5 are the description's three text rows.
        EXPECT_ROWS(drawBox(ws, 30, 8), 3, c.rows);
    }
}

// While a commit waits, an empty field says that the message takes no edit
// until it ends. The description wraps the text over its rows and ends it
// with "…" where they run out; the one-row summary ends it with "…". The
// box is 30 columns wide at 80 and 38 at 120.
TEST(CommitBoxView, TheLockedBoxSaysWhyInWholeWords) {
    // Widths 30 and 38 are the box widths at 80 and 120 terminal columns. The Spanish case wraps
    // at different words within the same 26 inner columns. Height 6 leaves a single description
    // row, so the notice is cut with "…" there, and also in the summary, which shows it because
    // the summary is empty.
    const struct {
        const char* name;
        std::int64_t width;
        std::int64_t height;
        core::Language language;
        std::string summary;
        std::vector<std::string> rows;  // from the summary row down
    } cases[] = {
        {"80 columns", 30, 8, core::Language::en, "Fix it",
         {" ◔ Fix it                     ",
          " ╭──────────────────────────╮ ",
          " │The message can be edited │ ",
          " │again once the commit ends│ ",
          " │                          │ "}},
        {"120 columns", 38, 8, core::Language::en, "Fix it",
         {" ◔ Fix it                             ",
          " ╭──────────────────────────────────╮ ",
          " │The message can be edited again   │ ",
          " │once the commit ends              │ ",
          " │                                  │ "}},
        {"80 columns, Spanish", 30, 8, core::Language::es, "Arreglo",
         {" ◔ Arreglo                    ",
          " ╭──────────────────────────╮ ",
          " │El mensaje se podrá editar│ ",
          " │de nuevo cuando termine el│ ",
          " │commit                    │ "}},
        {"one row, no summary", 30, 6, core::Language::en, "",
         {" ◔ The message can be edited… ",
          " ╭──────────────────────────╮ ",
          " │The message can be edited…│ ",
          " ╰──────────────────────────╯ "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = twoFiles();
        auto& ws = *state.workspace;
        ws.summary.setText(c.summary);
        ws.isCommitting = true;
        UIFrame frame = fixtures::frame(Size{c.width, c.height});
        // The language is set on the frame, so the locked text is chosen at draw time.
        frame.language = c.language;
        CommitBoxView::draw(frame, ws, Rect(0, 0, c.width, c.height));
        EXPECT_ROWS(frame, 1, c.rows);
    }
}

TEST(CommitBoxView, Geometry) {
    auto state = twoFiles();
    auto& ws = *state.workspace;
    ws.coAuthors = {core::CoAuthor{"Ada", "ada@example.com"}};
    const struct {
        std::int64_t width;
        std::int64_t height;
        std::vector<std::string> rows;
    } cases[] = {
        // Inner width 6: only the rule.
        {8, 4, {"────────", "        ", "        ", "        "}},
        // Inner width 7: a summary field of 5 columns. A placeholder cut short
        // ends in "…".
        {9, 3, {"─────────", " ◔ Summ… ", "  Comm…  "}},
        // H = 2: no description box.
        {14, 5, {"──────────────", " ◔ Summary (… ", "              ", "              ", "  Commit 2 …  "}},
        // H = 3: one text row and no co-author line.
        {14, 6, {"──────────────", " ◔ Summary (… ", " ╭──────────╮ ", " │Descripti…│ ", " ╰──────────╯ ",
                 "  Commit 2 …  "}},
        // H = 4: one text row and the co-author line.
        {14, 7, {"──────────────", " ◔ Summary (… ", " ╭──────────╮ ", " │Descripti…│ ", " │+ Co-autho│ ",
                 " ╰──────────╯ ", "  Commit 2 …  "}},
    };
    for (const auto& c : cases) {
        const UIFrame frame = drawBox(ws, c.width, c.height);
        EXPECT_ROWS(frame, 0, c.rows);
        // At width 8 only the rule is drawn, so no part can be clicked.
        if (c.width == 8) { EXPECT_TRUE(frame.hits.regions().empty()); }
    }
}

// Committing beats every other state. Conflicts under an operation come next. A merge names the
// merge even while amending, so the operation outranks amend. An unloaded status drops the count
// and the branch.
TEST(CommitBoxView, ButtonLabels) {
    const struct {
        const char* name;
        std::optional<RepositoryOperation> operation;
        bool conflicted;
        bool loaded;
        bool committing;
        bool amending;
        std::string label;
    } cases[] = {
        {"plain", std::nullopt, false, true, false, false, "Commit 2 files to main"},
        {"not loaded", std::nullopt, false, false, false, false, "Commit"},
        {"amending", std::nullopt, false, true, false, true, "Amend commit on main"},
        {"committing wins", RepositoryOperation::merge, true, true, true, true, "Committing…"},
        {"conflicts", RepositoryOperation::rebase, true, true, false, false, "Resolve conflicts first"},
        {"merge", RepositoryOperation::merge, false, true, false, true, "Complete merge into main"},
        {"rebase", RepositoryOperation::rebase, false, true, false, false, "Continue rebase"},
        {"cherry-pick", RepositoryOperation::cherryPick, false, true, false, false, "Continue cherry-pick"},
        // A conflicted file without an operation does not block the label.
        {"conflicted without operation", std::nullopt, true, true, false, false, "Commit 2 files to main"},
    };
    for (const auto& c : cases) {
        // The second file is conflicted or merely modified, so both cases keep two files.
        auto state = fixtures::stateWith({fixtures::file("a"), fixtures::file("b", c.conflicted ? ChangeKind::conflicted
                                                                                                : ChangeKind::modified)});
        auto& ws = *state.workspace;
        ws.status.operation = c.operation;
        ws.isStatusLoaded = c.loaded;
        ws.isCommitting = c.committing;
        ws.isAmending = c.amending;
        const UIFrame frame = drawBox(ws, 40, 8);
        const std::string row = fixtures::row(frame, 7);
        // The label is centred, so the spaces on both sides are trimmed before comparing.
        const std::size_t start = row.find_first_not_of(' ');
        EXPECT_EQ(row.substr(start, row.find_last_not_of(' ') + 1 - start), c.label) << c.name;
    }
}

TEST(CommitBoxView, ButtonEnabledOnlyWhenACommitIsPossible) {
    auto state = twoFiles();
    auto& ws = *state.workspace;
    // The frame is drawn twice only to reach its styles. With an empty summary the button uses
    // buttonDisabled.
    EXPECT_EQ(fixtures::cell(drawBox(ws, 30, 8), 1, 7).style, drawBox(ws, 30, 8).styles.buttonDisabled);
    ws.summary.setText("Summary");
    EXPECT_EQ(fixtures::cell(drawBox(ws, 30, 8), 1, 7).style, drawBox(ws, 30, 8).styles.button);
    // Excluding every path leaves nothing to commit, which disables the button again and makes the
    // count 0.
    for (const auto& file : ws.status.files) ws.changes.excluded.insert(file.path);
    const UIFrame disabled = drawBox(ws, 30, 8);
    EXPECT_EQ(fixtures::cell(disabled, 1, 7).style, disabled.styles.buttonDisabled);
    // The disabled button still sends the command; the state logic refuses it.
    EXPECT_EQ(fixtures::hit(disabled, 1, 7), HitRegion::pressing({AppAction::Command{AppCommand::commit}}));
    EXPECT_NE(fixtures::row(disabled, 7).find("Commit 0 files to main"), std::string::npos);
}

TEST(CommitBoxView, CursorAndScrollingOfTheFields) {
    auto state = twoFiles();
    auto& ws = *state.workspace;
    ws.focus = WorkspaceFocus::summary;
    // An empty focused summary puts the cursor at column 3, the field's first cell, not after the
    // placeholder.
    EXPECT_EQ(drawBox(ws, 20, 8).cursor, (terminal::Point{3, 1}));
    ws.summary.setText("A summary longer than the field");
    UIFrame summary = drawBox(ws, 20, 8);
    // Field of 16 columns from column 3: the last 15 characters and the cursor.
    EXPECT_EQ(fixtures::row(summary, 1), " ◔  than the field  ");
    // Column 18 is 3+15: one cell past the last shown character.
    EXPECT_EQ(summary.cursor, (terminal::Point{18, 1}));

    ws.focus = WorkspaceFocus::description;
    // An empty focused description puts the cursor at (2,3), the first cell inside the border.
    EXPECT_EQ(drawBox(ws, 20, 8).cursor, (terminal::Point{2, 3}));
    // Four lines in a three-row area, the cursor on the last: the first goes.
    ws.description.setText("one\ntwo two two two two two\nthree\nfour four four four four!");
    UIFrame description = drawBox(ws, 20, 8);
    EXPECT_ROWS(description, 3, (std::vector<std::string>{
                                                      " │two two two two │ ",
                                                      " │three           │ ",
                                                      " │four four four! │ ",
                                                  }));
    // The cursor sits at the end of the text: row 5 is the bottom text row, and column 17 is one
    // cell past "four four four!".
    EXPECT_EQ(description.cursor, (terminal::Point{17, 5}));
    // The cursor on the first line: it stays visible at the top.
    ws.description.setCursor(2);
    UIFrame top = drawBox(ws, 20, 8);
    EXPECT_EQ(fixtures::row(top, 3), " │one             │ ");
    EXPECT_EQ(top.cursor, (terminal::Point{4, 3}));
}

}  // namespace
}  // namespace tarv::ui
