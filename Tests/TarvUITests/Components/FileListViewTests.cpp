/*
 * Tests for FileListView, the sidebar's list of changed files. Each test builds an AppState
 * through the fixtures, draws it into a fixture frame and compares the frame's text rows, cell
 * styles, cursor, viewport count and hit regions. drawHeader draws the filter field, the count row
 * and a rule, and returns the rectangle left below them. FileListView::draw fills that rectangle
 * with rows, a loading or empty message, or a scroll bar. Every test starts from fresh state, so
 * no test depends on another or on the order they run in.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TarvUI/Components/FileListView.hpp"
#include "TarvUITests/FrameFixtures.hpp"
#include "TarvUITests/WorkspaceFixtures.hpp"

namespace tarv::ui {
namespace {

using core::AppCommand;
using core::ChangeKind;
using features::AppAction;
using features::WorkspaceAction;
using features::WorkspaceState;
using terminal::Rect;
using terminal::Size;

// Header and list drawn as the workspace screen does, into a sidebar of
// `width` x `height` at the origin.
UIFrame drawList(const WorkspaceState& ws, std::int64_t width, std::int64_t height, bool focused = true) {
    // The frame is exactly the sidebar's size, so each compared row spans the full frame width.
    UIFrame frame = fixtures::frame(Size{width, height});
    // drawHeader takes three rows (filter, count, rule), so in a 7-row sidebar the returned
    // rectangle starts at row 3 and holds 4 rows.
    const Rect list = FileListView::drawHeader(frame, ws, Rect(0, 0, width, height));
    // `focused` only chooses the selected row's style: selectedFocused when true, selected when
    // false, as the end of Golden checks.
    FileListView::draw(frame, ws, list, focused);
    return frame;
}

// Three files of three kinds, with the first selected both by list index and by path.
features::AppState threeFiles() {
    auto state = fixtures::stateWith({fixtures::file("src/app/main.cpp"), fixtures::file("README.md", ChangeKind::added),
                                      fixtures::file("lib/old.c", ChangeKind::deleted)});
    state.workspace->changes.list.selected = 0;
    state.workspace->changes.selectedPath = "src/app/main.cpp";
    return state;
}

// README.md is excluded, so its box reads ☐ and the header shows the mixed ◪. The other rows and
// the kind glyphs (modified, added, deleted) use their own colours.
TEST(FileListView, Golden) {
    auto state = threeFiles();
    auto& ws = *state.workspace;
    ws.changes.excluded.insert("README.md");
    const UIFrame frame = drawList(ws, 30, 7);
    EXPECT_EQ(fixtures::rows(frame, 0, 7), (std::vector<std::string>{
                                               " ⌕ Filter…                    ",
                                               " ◪ 3 changed files            ",
                                               "──────────────────────────────",
                                               " ☑ src/app/main.cpp         ◼ ",
                                               " ☐ README.md                ✚ ",
                                               " ☑ lib/old.c                ✖ ",
                                               "                              ",
                                           }));
    // Column 3 of row 3 is inside "src/app/" and dimmed to textSecondary. Column 11 is the first
    // letter of "main.cpp" and keeps the plain row style. Column 28 is the kind glyph, two columns
    // from the right edge.
    const ThemeStyles& s = frame.styles;
    const Theme& t = s.theme;
    EXPECT_EQ(fixtures::cell(frame, 3, 0).style, s.placeholder);
    EXPECT_EQ(fixtures::cell(frame, 1, 1).style, (terminal::Style{t.accent.color(), t.surface.color(), {}}));
    EXPECT_EQ(fixtures::cell(frame, 3, 1).style, s.bold.with(std::nullopt, t.surface.color()));
    EXPECT_EQ(fixtures::cell(frame, 0, 3).style, s.selectedFocused);
    EXPECT_EQ(fixtures::cell(frame, 1, 3).style, s.selectedFocused.with(t.accent.color(), std::nullopt));
    EXPECT_EQ(fixtures::cell(frame, 3, 3).style, s.selectedFocused.with(t.textSecondary.color(), std::nullopt));
    EXPECT_EQ(fixtures::cell(frame, 11, 3).style, s.selectedFocused);
    EXPECT_EQ(fixtures::cell(frame, 28, 3).style, s.selectedFocused.with(t.warning.color(), std::nullopt));
    EXPECT_EQ(fixtures::cell(frame, 1, 4).style, s.surface.with(t.textSecondary.color(), std::nullopt));
    EXPECT_EQ(fixtures::cell(frame, 28, 4).style, s.surface.with(t.success.color(), std::nullopt));
    // The viewport counts every row under the header, blank ones included: 7 rows minus 3 header
    // rows gives 4.
    EXPECT_EQ(frame.viewports.fileList, 4);

    const UIFrame unfocused = drawList(ws, 30, 7, false);
    EXPECT_EQ(fixtures::cell(unfocused, 0, 3).style, s.selected);
}

// A control character in a name is shown as its mark, never dropped nor
// drawn as a dot: "a<LF>b.txt" and "ab.txt" are two rows that read
// differently, also when cut.
TEST(FileListView, ControlCharactersInNamesStayVisible) {
    // The third path is too long for 20 columns, so it is cut in the middle and the ellipsis falls
    // between escapes.
    auto state = fixtures::stateWith({fixtures::file("a\nb.txt"), fixtures::file("ab.txt"),
                                      fixtures::file("dir\r/deep/name\x1b.c")});
    // A height of 6 leaves three list rows, one per file.
    EXPECT_EQ(fixtures::rows(drawList(*state.workspace, 20, 6), 3, 6), (std::vector<std::string>{
                                                                          " ☑ a\\u000Ab.txt   ◼ ",
                                                                          " ☑ ab.txt         ◼ ",
                                                                          " ☑ dir\\u…\\u001B.c ◼ ",
                                                                      }));
}

TEST(FileListView, EmptyList) {
    // stateWith with no files gives an empty change list; isStatusLoaded then chooses between the
    // loading text and the no-changes hint.
    auto state = fixtures::stateWith();
    auto& ws = *state.workspace;
    ws.isStatusLoaded = false;
    EXPECT_EQ(fixtures::rows(drawList(ws, 24, 8), 3, 8),
              (std::vector<std::string>(
                  {"                        ", "  Loading…              ", "                        ",
                   "                        ", "                        "})));
    ws.isStatusLoaded = true;
    // The hint wraps to 20 columns; only lines with i + 3 < height are
    // drawn: two of its three lines in a list of 5 rows.
    EXPECT_EQ(fixtures::rows(drawList(ws, 24, 8), 3, 8),
              (std::vector<std::string>({"                        ", "  No local changes      ",
                                         "                        ", "  Edit a file and it    ",
                                         "  will show up here     "})));
    // With zero files the header's include box reads ☐, the same as a list where nothing is
    // included.
    EXPECT_EQ(fixtures::row(drawList(ws, 24, 9), 1), " ☐ 0 changed files      ");
}

// The count is of the files the list shows. A filter that hides every
// changed file never reads as if there were none: in place of the rows the
// list says how many the filter hides and how to show them, with the key
// that reaches the filter (none while the filter is being typed in). Under
// a list that shows files nothing more is said.
TEST(FileListView, AFilterThatHidesEveryChangeSaysHowManyAndHowToShowThem) {
    // Each case gives the filter text, whether the filter has focus, the UI language and all 12
    // expected rows of a 30x12 sidebar. "src" hides only README, "zzz" hides all three files, and
    // focus removes the "Press /" part of the hint.
    const struct {
        const char* name;
        std::string filter;
        bool filterFocused;
        core::Language language;
        std::vector<std::string> rows;
    } cases[] = {
        {"hides every change", "zzz", false, core::Language::en, {
            " ⌕ zzz                        ",
            " ☐ 0 changed files            ",
            "──────────────────────────────",
            "                              ",
            "  3 changed files hidden by   ",
            "  the filter “zzz”            ",
            "                              ",
            "  Press / and erase the       ",
            "  filter to show every file.  ",
            "                              ",
            "                              ",
            "                              ",
        }},
        {"hides one of three", "src", false, core::Language::en, {
            " ⌕ src                        ",
            " ☑ 2 changed files            ",
            "──────────────────────────────",
            " ☑ src/a.c                  ◼ ",
            " ☑ src/b.c                  ◼ ",
            "                              ",
            "                              ",
            "                              ",
            "                              ",
            "                              ",
            "                              ",
            "                              ",
        }},
        {"typed in", "zzz", true, core::Language::en, {
            " ⌕ zzz                        ",
            " ☐ 0 changed files            ",
            "──────────────────────────────",
            "                              ",
            "  3 changed files hidden by   ",
            "  the filter “zzz”            ",
            "                              ",
            "  Erase the filter to show    ",
            "  every file.                 ",
            "                              ",
            "                              ",
            "                              ",
        }},
        {"hides every change, Spanish", "zzz", false, core::Language::es, {
            " ⌕ zzz                        ",
            " ☐ 0 archivos cambiados       ",
            "──────────────────────────────",
            "                              ",
            "  3 archivos cambiados        ",
            "  ocultos por el filtro       ",
            "  «zzz»                       ",
            "                              ",
            "  Pulsa / y borra el filtro   ",
            "  para ver todos los          ",
            "  archivos.                   ",
            "                              ",
        }},
        {"hides one of three, Spanish", "src", false, core::Language::es, {
            " ⌕ src                        ",
            " ☑ 2 archivos cambiados       ",
            "──────────────────────────────",
            " ☑ src/a.c                  ◼ ",
            " ☑ src/b.c                  ◼ ",
            "                              ",
            "                              ",
            "                              ",
            "                              ",
            "                              ",
            "                              ",
            "                              ",
        }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same three files each time: two match "src", and none match "zzz".
        auto state = fixtures::stateWith({fixtures::file("src/a.c"), fixtures::file("src/b.c"), fixtures::file("README")});
        auto& changes = state.workspace->changes;
        changes.filter.setText(c.filter);
        changes.isFilterFocused = c.filterFocused;
        UIFrame frame = fixtures::frame(Size{30, 12});
        // The language must be set before drawHeader, because the count row's text is localized
        // too.
        frame.language = c.language;
        const Rect list = FileListView::drawHeader(frame, *state.workspace, Rect(0, 0, 30, 12));
        FileListView::draw(frame, *state.workspace, list, true);
        // Compares every row from row 0, so the header, the message's blank lines and the empty
        // rows below are all checked.
        EXPECT_ROWS(frame, 0, c.rows);
    }
}

// A list that scrolls under a filter counts the files it shows, not those
// on screen nor those the filter hides.
TEST(FileListView, AScrollingListUnderAFilterCountsTheFilesItShows) {
    // The filter "a" matches a1, a2 and a3 but not b, so the count reads 3 even though only two
    // rows fit.
    auto state = fixtures::stateWith({fixtures::file("a1"), fixtures::file("a2"), fixtures::file("a3"),
                                      fixtures::file("b")});
    state.workspace->changes.filter.setText("a");
    // A height of 5 leaves two list rows for three shown files, so the last column holds a scroll
    // bar. Its ┃ thumb is at the top because the list starts at offset 0.
    const UIFrame frame = drawList(*state.workspace, 30, 5);
    EXPECT_ROWS(frame, 0, {
        " ⌕ a                          ",
        " ☑ 3 changed files            ",
        "──────────────────────────────",
        " ☑ a1                      ◼ ┃",
        " ☑ a2                      ◼ │",
    });
}

TEST(FileListView, ScrollBarTakesTheLastColumnOnlyWhenTheRowsOverflow) {
    std::vector<core::FileChange> files;
    for (const char* name : {"a", "b", "c", "d", "e"}) files.push_back(fixtures::file(name));
    auto five = fixtures::stateWith(files);
    // Offset 1 with three visible rows shows b, c and d out of five, and the thumb (┃) sits on the
    // middle row.
    five.workspace->changes.list.offset = 1;
    const UIFrame overflowing = drawList(*five.workspace, 12, 6);
    // With the bar in column 11, the kind glyph moves to column 9, one column left of where it
    // sits without a bar.
    EXPECT_EQ(fixtures::rows(overflowing, 3, 6),
              (std::vector<std::string>{" ☑ b     ◼ │", " ☑ c     ◼ ┃", " ☑ d     ◼ │"}));
    // Three files exactly fill the three rows, so no bar is drawn and the glyph is back in column
    // 10.
    files.resize(3);
    auto three = fixtures::stateWith(files);
    EXPECT_EQ(fixtures::rows(drawList(*three.workspace, 12, 6), 3, 6),
              (std::vector<std::string>{" ☑ a      ◼ ", " ☑ b      ◼ ", " ☑ c      ◼ "}));
}

TEST(FileListView, KindGlyphs) {
    const struct {
        ChangeKind kind;
        std::optional<bool> documentHasConflicts;
        std::string glyph;
        // A pointer to a Theme member, so one table can name the expected colour; it is read with
        // `.*` below.
        ThemeColor Theme::*color;
    } cases[] = {
        {ChangeKind::modified, std::nullopt, "◼", &Theme::warning},
        {ChangeKind::added, std::nullopt, "✚", &Theme::success},
        {ChangeKind::deleted, std::nullopt, "✖", &Theme::danger},
        {ChangeKind::renamed, std::nullopt, "➜", &Theme::accent},
        {ChangeKind::copied, std::nullopt, "⧉", &Theme::accent},
        {ChangeKind::typeChanged, std::nullopt, "◼", &Theme::warning},
        {ChangeKind::untracked, std::nullopt, "✚", &Theme::success},
        {ChangeKind::conflicted, std::nullopt, "!", &Theme::danger},
        {ChangeKind::conflicted, true, "!", &Theme::danger},
        {ChangeKind::conflicted, false, "✓", &Theme::success},
    };
    // A one-row list 10 columns wide puts the glyph at column 8, two columns from the right edge.
    for (const auto& c : cases) {
        auto state = fixtures::stateWith({fixtures::file("f", c.kind)});
        // Without a conflict document, a conflicted file shows "!". With one, the glyph follows
        // the document's flag: "!" in danger when true, "✓" in success when false.
        if (c.documentHasConflicts) state.workspace->changes.conflicts["f"] = fixtures::conflictDocument(*c.documentHasConflicts);
        const UIFrame frame = drawList(*state.workspace, 10, 4);
        EXPECT_EQ(fixtures::cell(frame, 8, 3).character, c.glyph);
        EXPECT_EQ(fixtures::cell(frame, 8, 3).style.foreground, (frame.styles.theme.*c.color).color());
    }
}

TEST(FileListView, IncludeGlyphs) {
    const core::Diff diff = fixtures::diff(1);
    // A partial selection of one line of a one-line diff; it makes a file partly included.
    const features::PartialFileSelection partial{{core::LineRef{0, 0}}, diff};
    const struct {
        const char* name;
        std::vector<std::string> included;
        bool partlyB;
        std::string filter;
        std::string header;
        std::string rowA;
        // The header box sums up only the files the filter shows. Under "A." only a.c is shown and
        // included, so it reads ☑ although b.c is excluded. Under "zzz" nothing is shown, so it
        // reads ☐ although both files are included. An empty row string means no row is drawn
        // there.
        std::string rowB;
    } cases[] = {
        {"all", {"a.c", "b.c"}, false, "", "☑ 2 changed files", "☑", "☑"},
        {"one", {"b.c"}, false, "", "◪ 2 changed files", "☐", "☑"},
        {"none", {}, false, "", "☐ 2 changed files", "☐", "☐"},
        {"partial", {"a.c", "b.c"}, true, "", "◪ 2 changed files", "☑", "◪"},
        {"filtered to an included file", {"a.c"}, false, "A.", "☑ 1 changed file", "☑", ""},
        {"filtered to nothing", {"a.c", "b.c"}, false, "zzz", "☐ 0 changed files", "", ""},
    };
    for (const auto& c : cases) {
        auto state = fixtures::stateWith({fixtures::file("a.c"), fixtures::file("b.c")});
        auto& changes = state.workspace->changes;
        // Every path not listed as included is put in the excluded set, so inclusion is the
        // default.
        for (const std::string path : {"a.c", "b.c"}) {
            if (std::find(c.included.begin(), c.included.end(), path) == c.included.end()) changes.excluded.insert(path);
        }
        if (c.partlyB) changes.partial["b.c"] = partial;
        changes.filter.setText(c.filter);
        const UIFrame frame = drawList(*state.workspace, 20, 5);
        // rfind with position 0 only matches at the start, so this is a prefix check on row 1
        // after its leading space.
        EXPECT_EQ(fixtures::row(frame, 1).rfind(" " + c.header, 0), 0u) << c.name << ": " << fixtures::row(frame, 1);
        // Where the filter leaves no row, the box column holds a blank cell.
        EXPECT_EQ(fixtures::cell(frame, 1, 3).character, c.rowA.empty() ? " " : c.rowA) << c.name;
        EXPECT_EQ(fixtures::cell(frame, 1, 4).character, c.rowB.empty() ? " " : c.rowB) << c.name;
    }
    // A fresh state with b.c partly selected and nothing excluded checks that the partial box ◪ is
    // drawn in the accent colour.
    auto state = fixtures::stateWith({fixtures::file("a.c"), fixtures::file("b.c")});
    state.workspace->changes.partial["b.c"] = partial;
    const UIFrame frame = drawList(*state.workspace, 20, 5);
    EXPECT_EQ(fixtures::cell(frame, 1, 4).style.foreground, frame.styles.theme.accent.color());
}

TEST(FileListView, PathsAreCutInTheMiddle) {
    const struct {
        std::string path;
        std::string row;
        // dimmedUpTo is the first column drawn in textPrimary. The directory part left after the
        // cut stays dimmed. In " ☑ src/co…/button.cpp" columns 3 to 10 hold "src/co…/", so the
        // name starts at column 11.
        std::int64_t dimmedUpTo;
    } cases[] = {
        {"src/components/widgets/button.cpp", " ☑ src/co…/button.cpp ◼ ", 11},
        {"averyveryverylongname/x.txt", " ☑ averyv…gname/x.txt ◼ ", 16},
        {"a/very-long-file-name-here.txt", " ☑ a/very…me-here.txt ◼ ", 5},
        // The ellipsis took the only "/": all in the row's style.
        {"abcdefghij/klmnopqrstuvwxyz.txt", " ☑ abcdef…tuvwxyz.txt ◼ ", 0},
    };
    // At width 24 the path area covers columns 3 through 20. The kind glyph is at 22 and no bar is
    // drawn, since one file fits in one row.
    for (const auto& c : cases) {
        auto state = fixtures::stateWith({fixtures::file(c.path)});
        const UIFrame frame = drawList(*state.workspace, 24, 4);
        EXPECT_EQ(fixtures::row(frame, 3), c.row) << c.path;
        const auto& theme = frame.styles.theme;
        // The check covers every column of the path area, so the ellipsis takes the directory
        // part's style when it falls inside it.
        for (std::int64_t x = 3; x < 21; ++x) {
            const bool dim = x < c.dimmedUpTo;
            EXPECT_EQ(fixtures::cell(frame, x, 3).style.foreground,
                      dim ? theme.textSecondary.color() : theme.textPrimary.color())
                << c.path << " column " << x;
        }
    }
}

TEST(FileListView, FilterFieldAndCursor) {
    auto state = threeFiles();
    auto& changes = state.workspace->changes;
    changes.isFilterFocused = true;
    UIFrame empty = drawList(*state.workspace, 20, 6);
    // A focused, empty filter puts the cursor at column 3, where the input begins after " ⌕ ".
    EXPECT_EQ(empty.cursor, (terminal::Point{3, 0}));
    changes.filter.setText("main.cpp-and-more");
    UIFrame typed = drawList(*state.workspace, 20, 6);
    // The input is 16 columns from column 3; the cursor stays visible.
    EXPECT_EQ(fixtures::row(typed, 0), " ⌕ in.cpp-and-more  ");
    // The input covers columns 3 to 18 and the text scrolls, so its last 15 characters fill
    // columns 3 to 17 and the cursor sits just after them, at 18.
    EXPECT_EQ(typed.cursor, (terminal::Point{18, 0}));
    changes.isFilterFocused = false;
    // Once the filter loses focus, the frame asks for no cursor at all.
    EXPECT_EQ(drawList(*state.workspace, 20, 6).cursor, std::nullopt);
}

TEST(FileListView, Regions) {
    auto state = threeFiles();
    // Making README conflicted changes the context menu of row 4 only.
    state.workspace->status.files[1].kind = ChangeKind::conflicted;
    UIFrame frame = drawList(*state.workspace, 30, 8);

    // The input part of row 0 focuses the filter, while column 1, the ⌕ mark, has no region. Any
    // point of the count row, here column 20, toggles all files.
    EXPECT_EQ(fixtures::hit(frame, 5, 0)->press, (std::vector<AppAction>{WorkspaceAction::SetFilterFocused{true}}));
    EXPECT_FALSE(fixtures::hit(frame, 1, 0));
    EXPECT_EQ(fixtures::hit(frame, 20, 1)->press, (std::vector<AppAction>{WorkspaceAction::ToggleAll{}}));

    // The box region spans columns 1 and 2 and toggles only this file's inclusion.
    const auto box = fixtures::hit(frame, 2, 3);
    EXPECT_EQ(*box, HitRegion::pressing({WorkspaceAction::ToggleInclude{"src/app/main.cpp"}}));

    const auto name = fixtures::hit(frame, 3, 3);
    ASSERT_TRUE(name);
    // A single press first takes focus off the filter and then selects the file. A double press
    // selects it and opens it in the editor.
    EXPECT_EQ(name->press, (std::vector<AppAction>{WorkspaceAction::SetFilterFocused{false},
                                                   WorkspaceAction::SelectFile{"src/app/main.cpp"}}));
    EXPECT_EQ(name->doublePress, (std::vector<AppAction>{WorkspaceAction::SelectFile{"src/app/main.cpp"},
                                                         AppAction(AppAction::Command{AppCommand::openInEditor})}));
    EXPECT_EQ(name->context->select, (std::vector<AppAction>{WorkspaceAction::SelectFile{"src/app/main.cpp"}}));
    EXPECT_EQ(name->context->items,
              (std::vector<AppCommand>{AppCommand::discardSelected, AppCommand::ignoreFile, AppCommand::copyPath,
                                       AppCommand::revealInFinder, AppCommand::openInEditor, AppCommand::openInVim}));
    // The context menu selects the file it was opened on, and its target is unset.
    EXPECT_EQ(name->context->target, std::nullopt);
    EXPECT_EQ(name->scroll, HitRegion::ScrollTarget::pane(features::Pane::files));

    // Column 29 is the row's last column, so the row's region reaches the right edge. A conflicted
    // file's menu starts with the resolve commands, in place of discard and ignore.
    EXPECT_EQ(fixtures::hit(frame, 29, 4)->context->items,
              (std::vector<AppCommand>{AppCommand::resolveMine, AppCommand::resolveTheirs, AppCommand::markResolved,
                                       AppCommand::copyPath, AppCommand::revealInFinder, AppCommand::openInEditor,
                                       AppCommand::openInVim}));
    // Below the rows only the list's scroll region remains.
    EXPECT_EQ(*fixtures::hit(frame, 10, 7), HitRegion::scrolling(features::Pane::files));
}

// A copy a stopped discard or undo left, in the sidebar of an 80-column
// screen: its generated name (cut first), then the path it came from, or
// that nobody knows it; both inert, as every path. It offers no ignore.
TEST(FileListView, ACopySetAsideSaysWhatItIsACopyOf) {
    // Both copies are untracked and flagged as aside copies. Only the first has an origin in
    // asideOrigins, and that origin holds an ESC character, which shows up as an escape in the
    // row.
    auto copy = fixtures::file(".tarv-aside-4242-0123456789abcdef", ChangeKind::untracked);
    copy.isAsideCopy = true;
    auto nested = fixtures::file("src/.tarv-aside-4242-fedcba9876543210", ChangeKind::untracked);
    nested.isAsideCopy = true;
    auto state = fixtures::stateWith({copy, nested, fixtures::file("a.txt")});
    auto& ws = *state.workspace;
    ws.status.asideOrigins[copy.path] = "a\x1b.txt";
    // Both copies are excluded, so their boxes read ☐ while a.txt stays ☑.
    ws.changes.excluded = {copy.path, nested.path};
    struct Case {
        core::Language language;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {core::Language::en, {" ☐ .ta…cdef copy of a\\….txt ✚ ",
                              " ☐ src…3210 copy,…n unknown ✚ ",
                              " ☑ a.txt                    ◼ "}},
        {core::Language::es, {" ☐ .ta…cdef copia de a\\…txt ✚ ",
                              " ☐ src…3210 copia…sconocido ✚ ",
                              " ☑ a.txt                    ◼ "}},
    };
    for (const auto& c : cases) {
        UIFrame frame = fixtures::frame(Size{30, 6});
        frame.language = c.language;
        const Rect list = FileListView::drawHeader(frame, ws, Rect(0, 0, 30, 6));
        FileListView::draw(frame, ws, list, true);
        EXPECT_EQ(fixtures::rows(frame, 3, 6), c.rows);
        // Styles and the menu do not depend on language, so only the English pass checks them.
        if (c.language != core::Language::en) continue;
        const ThemeStyles& s = frame.styles;
        // The box and the "copy of" text are in textSecondary on the surface. The copy's own name
        // at column 3 has no directory part, so it stays in the plain surface style.
        EXPECT_EQ(fixtures::cell(frame, 1, 3).style, s.surface.with(s.theme.textSecondary.color(), std::nullopt));
        EXPECT_EQ(fixtures::cell(frame, 3, 3).style, s.surface);
        EXPECT_EQ(fixtures::cell(frame, 13, 3).style, s.surface.with(s.theme.textSecondary.color(), std::nullopt));
        EXPECT_EQ(fixtures::hit(frame, 5, 3)->context->items,
                  (std::vector<AppCommand>{AppCommand::discardSelected, AppCommand::copyPath,
                                           AppCommand::revealInFinder, AppCommand::openInEditor,
                                           AppCommand::openInVim}));
    }
}

// The sidebar leaves the list's cells to the list: whatever it shows, every
// cell of its rectangle is painted and none outside.
TEST(FileListView, PaintsEveryCellOfItsRectangleAndNoneOutside) {
    // Twelve files overflow the six rows, so a scroll bar is drawn as well.
    std::vector<core::FileChange> many;
    for (int i = 0; i < 12; ++i) many.push_back(fixtures::file("f" + std::to_string(i) + ".c"));
    auto notLoaded = fixtures::stateWith();
    notLoaded.workspace->isStatusLoaded = false;
    struct Case {
        const char* name;
        features::AppState state;
    };
    const Case cases[] = {
        {"fewer files than rows", threeFiles()},
        {"more files than rows", fixtures::stateWith(many)},
        {"no changes", fixtures::stateWith()},
        {"not loaded", notLoaded},
    };
    // The list is drawn straight into an inner rectangle with a one-cell margin, without the
    // header, so any cell painted outside it would show a non-default background.
    const Rect rect(1, 1, 20, 6);
    for (const Case& c : cases) {
        UIFrame frame = fixtures::frame(Size{22, 8});
        // Unfocused, so no row uses the focused selection style.
        FileListView::draw(frame, *c.state.workspace, rect, false);
        for (std::int64_t y = 0; y < 8; ++y) {
            for (std::int64_t x = 0; x < 22; ++x) {
                // A cell counts as painted when its background is not the terminal default; this
                // must hold exactly for the cells inside `rect`.
                EXPECT_EQ(fixtures::cell(frame, x, y).style.background != terminal::Color::defaultColor(),
                          rect.contains(terminal::Point{x, y}))
                    << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(FileListView, AListWithoutRowsStillReportsOneVisibleRow) {
    auto state = threeFiles();
    UIFrame frame = fixtures::frame(Size{20, 10});
    // A rectangle of zero height leaves no room for any row.
    FileListView::draw(frame, *state.workspace, Rect(0, 0, 20, 0), true);
    // The viewport reports one row, not zero, even when no row fits, and no hit region is
    // registered.
    EXPECT_EQ(frame.viewports.fileList, 1);
    EXPECT_TRUE(frame.hits.regions().empty());
}

}  // namespace
}  // namespace tarv::ui
