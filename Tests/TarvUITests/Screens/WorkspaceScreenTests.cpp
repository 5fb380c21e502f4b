/*
 * Draws WorkspaceScreen into a UIFrame at fixed terminal sizes and checks the result cell by cell:
 * whole rows of text, the style of chosen cells, the hit regions that map clicks to actions, and
 * the viewport heights the screen reports back. Each test builds an AppState with the fixtures
 * (usually through changesState or historyState), adjusts the workspace, then calls drawScreen.
 * The layout always comes from WorkspaceLayout::make for the same size, tab and focus, except in
 * the separator test, which hands draw a layout of its own.
 */
#include <gtest/gtest.h>

#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvUI/Screens/WorkspaceScreen.hpp"
#include "TarvUITests/FrameFixtures.hpp"
#include "TarvUITests/WorkspaceFixtures.hpp"

namespace tarv::ui {
namespace {

using core::AppCommand;
using core::ChangeKind;
using features::AppAction;
using features::AppState;
using features::WorkspaceFocus;
using features::WorkspaceTab;
using terminal::Rect;
using terminal::Size;

// Precondition: state.workspace is set, since it is dereferenced. The frame takes state.now, so
// relative times such as "1 hour ago" are computed against the state's clock. The layout is made
// from the workspace's own tab and focus, so changing ws.tab or ws.focus before drawing changes
// which panes appear.
UIFrame drawScreen(const AppState& state, Size size, core::Language language = core::Language::en) {
    UIFrame frame = fixtures::frame(size, state.now);
    frame.language = language;
    const auto& ws = *state.workspace;
    WorkspaceScreen::draw(frame, state, ws, WorkspaceLayout::make(size, ws.tab, ws.focus));
    return frame;
}

// A horizontal rule of `width` columns.
std::string line(int width) {
    // "─" is three bytes in UTF-8, so the rule is 3 × width bytes long. Callers compare it with
    // starts_with against a row, never by byte length.
    std::string rule;
    for (int i = 0; i < width; ++i) rule += "─";
    return rule;
}

AppState changesState(WorkspaceFocus focus = WorkspaceFocus::files) {
    AppState state = fixtures::stateWith({fixtures::file("src/app/main.cpp"), fixtures::file("README.md", ChangeKind::added),
                                          fixtures::file("lib/old.c", ChangeKind::deleted)});
    auto& ws = *state.workspace;
    ws.focus = focus;
    ws.changes.selectedPath = "src/app/main.cpp";
    ws.changes.list.selected = 0;
    ws.changes.diff.setDiff(fixtures::diff(2, 2));
    return state;
}

// Built on changesState, so the Changes tab still counts 3 files. The second commit copies the
// first and overrides only sha, summary and author name, so both share the email and timestamp.
// now − timestamp is 4600 − 1000 = 3600 seconds, which is what renders as "1 hour ago".
AppState historyState(WorkspaceFocus focus) {
    AppState state = changesState();
    auto& ws = *state.workspace;
    ws.tab = WorkspaceTab::history;
    ws.focus = focus;
    core::Commit first;
    first.sha = "0123456789abcdef";
    first.summary = "Add the parser";
    first.authorName = "Ada";
    first.authorEmail = "ada@example.com";
    first.timestamp = 1000;
    core::Commit second = first;
    second.sha = "fedcba9876543210";
    second.summary = "Initial commit";
    second.authorName = "Bob";
    ws.history.commits = {first, second};
    ws.history.list.selected = 0;
    ws.history.files = {core::CommitFile{"src/parser.cpp", ChangeKind::added, 10, 0}};
    ws.history.filesList.selected = 0;
    ws.history.diff.setDiff(fixtures::diff(1, 1));
    state.now = 4600;
    return state;
}

TEST(WorkspaceScreen, ChangesAt80x24) {
    const UIFrame frame = drawScreen(changesState(), Size{80, 24});
    EXPECT_ROWS(frame, 0, (std::vector<std::string>{
        " Current repository           │ Current branch     │ ↑ Publish repository       ",
        " ▫ repo                     ▾ │ ⎇ main           ▾ │   No remote configured     ",
        "────────────────────────────────────────────────────────────────────────────────",
        " Changes 3   History                                                            ",
        " ⌕ Filter…                    │ src/app/main.cpp                          +2 −2 ",
        " ☑ 3 changed files            │ ☑ @@ -1 +1 @@                                   ",
        "──────────────────────────────│ ☑ 1   − old 0                                   ",
        " ☑ src/app/main.cpp         ◼ │ ☑   1 + new 0                                   ",
        " ☑ README.md                ✚ │   2 2   same                                    ",
        " ☑ lib/old.c                ✖ │   3 3   same                                    ",
        "                              │ ☑ @@ -4 +4 @@                                   ",
        "                              │ ☑ 4   − old 1                                   ",
        "                              │ ☑   4 + new 1                                   ",
        "                              │   5 5   same                                    ",
        "                              │   6 6   same                                    ",
        "──────────────────────────────│                                                 ",
        " ◔ Summary (required)         │                                                 ",
        " ╭──────────────────────────╮ │                                                 ",
        " │Description               │ │                                                 ",
        " │                          │ │                                                 ",
        " │                          │ │                                                 ",
        " ╰──────────────────────────╯ │                                                 ",
        "    Commit 3 files to main    │                                                 ",
        " Tab pane · Space include · c message · ⌃P commands · ? help   main · 3 changes ",
    }));
    // The styled cells, traced on the rows above. Column 1 of row 3 is the active "Changes" tab
    // and column 13 is the inactive "History" tab. Column 30 is the separator. In the diff header
    // on row 4, column 33 falls in the dim "src/app/" part and column 41 in the bold "main.cpp".
    // Columns 74 and 77 hold "+" and "−", and column 79 is the trailing blank.
    const ThemeStyles& s = frame.styles;
    const Theme& t = s.theme;
    const terminal::Attributes active{terminal::Attributes::bold, terminal::Attributes::underline};
    EXPECT_EQ(fixtures::cell(frame, 1, 3).style, s.surface.with(t.textPrimary.color(), std::nullopt, active));
    EXPECT_EQ(fixtures::cell(frame, 13, 3).style, s.surface.with(t.textSecondary.color(), std::nullopt));
    EXPECT_EQ(fixtures::cell(frame, 0, 3).style, s.surface);
    EXPECT_EQ(fixtures::cell(frame, 30, 3).style, s.border);
    EXPECT_EQ(fixtures::cell(frame, 30, 10).style, s.border);
    EXPECT_EQ(fixtures::cell(frame, 33, 4).style, s.dim);
    EXPECT_EQ(fixtures::cell(frame, 41, 4).style, s.bold);
    EXPECT_EQ(fixtures::cell(frame, 74, 4).style, s.success);
    EXPECT_EQ(fixtures::cell(frame, 77, 4).style, s.danger);
    EXPECT_EQ(fixtures::cell(frame, 79, 4).style, s.background);
    // At height 24 the file list spans rows 7–14 (8 rows) between the rules on rows 6 and 15. The
    // diff spans rows 5–22 (18 rows) below its header.
    EXPECT_EQ(frame.viewports.fileList, 8);
    EXPECT_EQ(frame.viewports.diff, 18);
}

// A copy a stopped discard left, selected at 80 columns: listed unticked
// beside what it is a copy of, left out of the commit's count, and its pane
// says what it is in place of a diff git was never asked for.
TEST(WorkspaceScreen, ACopySetAsideIsListedUntickedAndItsPaneSaysWhatItIs) {
    auto copy = fixtures::file(".tarv-aside-4242-0123456789abcdef", ChangeKind::untracked);
    copy.isAsideCopy = true;
    AppState state = fixtures::stateWith({copy, fixtures::file("README.md")});
    auto& ws = *state.workspace;
    // The origin is what the pane names ("A copy of src/app/main.cpp"). Being in excluded is what
    // draws the ☐ and drops the commit button's count from 2 files to 1.
    ws.status.asideOrigins[copy.path] = "src/app/main.cpp";
    ws.changes.excluded = {copy.path};
    ws.changes.asideCopies = {copy.path};
    ws.changes.selectedPath = copy.path;
    ws.changes.list.selected = 0;
    // Only the diff's path is set and no diff is loaded, so the pane shows the explanation text in
    // place of hunks.
    ws.changes.diff.path = copy.path;
    const UIFrame frame = drawScreen(state, Size{80, 24});
    EXPECT_ROWS(frame, 4, (std::vector<std::string>{
        " ⌕ Filter…                    │ .tarv-aside-4242-0123456789abcdef               ",
        " ☑ 2 changed files            │                                                 ",
        "──────────────────────────────│  A copy of src/app/main.cpp kept by an          ",
        " ☐ .ta…cdef copy of sr….cpp ✚ │  interrupted discard or undo                    ",
        " ☑ README.md                ◼ │                                                 ",
    }));
    EXPECT_ROWS(frame, 22, (std::vector<std::string>{"    Commit 1 file to main     │                                                 "}));
    // Column 33 of row 6 is the first letter of "A copy of…", so the explanation is drawn dim.
    EXPECT_EQ(fixtures::cell(frame, 33, 6).style, frame.styles.dim);
}

// At 60 columns there is a single pane, and which pane it is follows the focus: files focus shows
// the list, diff focus shows the diff with a "▌" in column 0 of its first line.
TEST(WorkspaceScreen, CompactSwapsTheSinglePaneWithTheFocus) {
    const UIFrame list = drawScreen(changesState(), Size{60, 20});
    EXPECT_ROWS(list, 3, (std::vector<std::string>{
        " Changes 3   History                                        ",
        " ⌕ Filter…                                                  ",
        " ☑ 3 changed files                                          ",
        "────────────────────────────────────────────────────────────",
        " ☑ src/app/main.cpp                                       ◼ ",
    }));
    const UIFrame diff = drawScreen(changesState(WorkspaceFocus::diff), Size{60, 20});
    EXPECT_ROWS(diff, 3, (std::vector<std::string>{
        " Changes 3   History                                        ",
        " src/app/main.cpp                                     +2 −2 ",
        "▌☑ @@ -1 +1 @@                                              ",
        " ☑ 1   − old 0                                              ",
    }));
    // No separators in a compact layout.
    for (std::int64_t y = 4; y < 19; ++y) EXPECT_NE(fixtures::cell(diff, 24, y).character, "│");
}

// At 120 columns History has three panes: commits, the selected commit's files, and the diff. The
// History tab is the one drawn bold and underlined.
TEST(WorkspaceScreen, HistoryAt120x40) {
    const UIFrame frame = drawScreen(historyState(WorkspaceFocus::historyList), Size{120, 40});
    EXPECT_ROWS(frame, 3, (std::vector<std::string>{
        " Changes 3   History                                                                                                    ",
        " ⌕ Compare to a branch…               │ 1 changed file             │ Add the parser                              +10 −0 ",
        "──────────────────────────────────────│────────────────────────────│ ● Ada · 1 hour ago · 0123456                       ",
        " Add the parser                       │ ✚ src/parser.cpp           │────────────────────────────────────────────────────",
        " ● Ada · 1 hour ago                   │                            │ @@ -1 +1 @@                                        ",
        " Initial commit                       │                            │ 1   − old 0                                        ",
    }));
    EXPECT_EQ(fixtures::row(frame, 39),
              " ↑↓ move · ⏎ open · y copy SHA · Tab pane · ⌃P commands · ? help                                       main · 3 changes ");
    const ThemeStyles& s = frame.styles;
    EXPECT_EQ(fixtures::cell(frame, 13, 3).style,
              s.surface.with(s.theme.textPrimary.color(), std::nullopt,
                             terminal::Attributes{terminal::Attributes::bold, terminal::Attributes::underline}));
    // Column 67 is the rule between the files column and the diff. Row 20 is below the content, so
    // the rule runs the full pane height.
    EXPECT_EQ(fixtures::cell(frame, 67, 20).character, "│");
}

// At the smallest size the header labels are cut with "…", the layout is compact, and the commit
// box shrinks to the summary line. Only two of the three files fit, and the last column beside
// them carries "┃" then "│". The hint bar keeps only its last two hints.
TEST(WorkspaceScreen, MinimumSize) {
    const UIFrame frame = drawScreen(changesState(), Size{50, 14});
    EXPECT_ROWS(frame, 0, (std::vector<std::string>{
        " Current reposito   │ Current bra   │ ↑ Publish…  ",
        " ▫ repo           ▾ │ ⎇ main      ▾ │   No…       ",
        "──────────────────────────────────────────────────",
        " Changes 3   History                              ",
        " ⌕ Filter…                                        ",
        " ☑ 3 changed files                                ",
        "──────────────────────────────────────────────────",
        " ☑ src/app/main.cpp                            ◼ ┃",
        " ☑ README.md                                   ✚ │",
        "──────────────────────────────────────────────────",
        " ◔ Summary (required)                             ",
        "                                                  ",
        "              Commit 3 files to main              ",
        " ⌃P commands · ? help            main · 3 changes ",
    }));
}

// Each case pairs a sidebar height with the commit box height it should get. The frame is sidebar
// + 5 rows tall: rows 0–3 above the sidebar and one hint row below it. Example: sidebar 19 (the
// 80×24 frame) with a box of 8 puts the rule at 4 + 19 − 8 = 15 and leaves 19 − 8 − 3 = 8 list
// rows. Sidebar 9 with a box of 4 leaves 2 rows.
TEST(WorkspaceScreen, CommitBoxHeightBySidebarHeight) {
    const struct {
        std::int64_t sidebar;
        std::int64_t box;
    } cases[] = {{9, 4}, {12, 4}, {13, 7}, {17, 7}, {18, 8}, {30, 8}};
    for (const auto& c : cases) {
        const UIFrame frame = drawScreen(changesState(), Size{80, c.sidebar + 5});
        // The list area is what the box leaves: 3 header rows and the rows.
        EXPECT_EQ(frame.viewports.fileList, std::max<std::int64_t>(c.sidebar - c.box - 3, 1)) << c.sidebar;
        const std::int64_t rule = 4 + c.sidebar - c.box;
        EXPECT_TRUE(fixtures::row(frame, rule).starts_with(line(30))) << c.sidebar;
    }
}

// The merge banner takes two rows, pushing the filter from row 4 to row 6. At height 14 (sidebar
// 9) the screen leaves the banner out instead.
TEST(WorkspaceScreen, BannerOnlyWhenTheListAreaHasRoom) {
    const struct {
        std::int64_t height;
        bool banner;
    } cases[] = {{14, false}, {15, true}, {24, true}};
    for (const auto& c : cases) {
        AppState state = changesState();
        state.workspace->status.operation = core::RepositoryOperation::merge;
        const UIFrame frame = drawScreen(state, Size{80, c.height});
        EXPECT_EQ(fixtures::row(frame, 4).starts_with(" Merge · ready to complete"), c.banner) << c.height;
        EXPECT_EQ(fixtures::row(frame, c.banner ? 6 : 4).starts_with(" ⌕ Filter…"), true) << c.height;
    }
}

// During a merge with a conflict, a write that waits for the repository's
// turn is said below the operation banner, which stays with its Abort.
TEST(WorkspaceScreen, AnOperationAndAWaitingWriteAreBothSaidStacked) {
    AppState state = fixtures::stateWith({fixtures::file("a.txt"), fixtures::file("c.txt", ChangeKind::conflicted)});
    auto& ws = *state.workspace;
    ws.status.operation = core::RepositoryOperation::merge;
    // A running discard together with a holder of the write turn is what turns the notice into
    // "Your discard waits…". The holder's pid and its gitCommand "commit" produce "(process 4242,
    // committing)".
    ws.discardsRunning = 1;
    core::MarkHolder copy{4242, "tarv", true};
    copy.gitCommand = "commit";
    ws.writeTurnHolders = std::vector<core::MarkHolder>{copy};
    const UIFrame frame = drawScreen(state, Size{80, 30});
    const std::vector<std::string> sidebar = {
        " Merge \u00b7 1 conflict",
        "  Abort",
        " Your discard waits for",
        " another copy of Tarv",
        " (process 4242, committing)",
        " to finish writing to this",
        " repository",
        "  Stop waiting",
        " \u2315 Filter\u2026",
    };
    for (std::size_t i = 0; i < sidebar.size(); ++i) {
        const std::int64_t y = 4 + static_cast<std::int64_t>(i);
        // The expected strings hold multi-byte characters such as "·", "⌕" and "…", so padding to
        // the 30-column sidebar is measured in display width, not bytes. The "│" after it then
        // lands on column 30.
        const std::string padding(static_cast<std::size_t>(30 - terminal::DisplayWidth::width(sidebar[i])), ' ');
        EXPECT_TRUE(fixtures::row(frame, y).starts_with(sidebar[i] + padding + "\u2502")) << fixtures::row(frame, y);
    }
    // The buttons are indented two columns, so x = 2 falls on them. Row 5 is the second sidebar
    // row ("  Abort") and row 11 is the eighth ("  Stop waiting").
    EXPECT_EQ(fixtures::hit(frame, 2, 5), HitRegion::pressing({AppAction::Command{AppCommand::abortOperation}}));
    EXPECT_EQ(fixtures::hit(frame, 2, 11), HitRegion::pressing({features::WorkspaceAction::StopWaitingForWriteTurn{}}));
}

// A write asked for from History (a squash) that waits is said there too.
TEST(WorkspaceScreen, AWaitingWriteIsSaidOnTheHistoryTab) {
    // Checked at a three-pane width and at a compact width. A running replay is what makes the
    // notice speak of a history change.
    for (const Size size : {Size{120, 40}, Size{60, 30}}) {
        SCOPED_TRACE(size.width);
        AppState state = historyState(WorkspaceFocus::historyList);
        state.workspace->replaysRunning = 1;
        state.workspace->writeTurnHolders = std::vector<core::MarkHolder>{{4242, "tarv", true}};
        const UIFrame frame = drawScreen(state, size);
        EXPECT_TRUE(fixtures::row(frame, 4).starts_with(" Your history change waits")) << fixtures::row(frame, 4);
        bool button = false;
        // The notice wraps differently at each width, so the button's row is found by scanning
        // down from row 5 instead of being fixed.
        for (std::int64_t y = 5; y < size.height && !button; ++y) {
            button = fixtures::hit(frame, 2, y) ==
                     HitRegion::pressing({features::WorkspaceAction::StopWaitingForWriteTurn{}});
        }
        EXPECT_TRUE(button);
    }
}

TEST(WorkspaceScreen, SeparatorsSkipTheLastColumn) {
    AppState state = changesState();
    UIFrame frame = fixtures::frame(Size{40, 14});
    WorkspaceLayout layout = WorkspaceLayout::make(Size{40, 14}, WorkspaceTab::changes, WorkspaceFocus::files);
    // A sidebar 39 columns wide ends at column 38, which would put its separator on column 39, the
    // frame's last column. The main pane is zero wide and starts past the edge.
    layout.sidebar = Rect(0, 4, 39, 9);
    layout.main = Rect(40, 4, 0, 9);
    WorkspaceScreen::draw(frame, state, *state.workspace, layout);
    for (std::int64_t y = 4; y < 13; ++y) EXPECT_NE(fixtures::cell(frame, 39, y).character, "│") << y;
}

TEST(WorkspaceScreen, LineCountsOnlyForALoadedTextDiff) {
    const struct {
        const char* name;
        std::optional<core::Diff> diff;
        std::string header;
    } cases[] = {
        {"loaded", fixtures::diff(1), " src/app/main.cpp                          +1 −1 "},
        {"not loaded", std::nullopt, " src/app/main.cpp                                "},
        {"binary", core::Diff{true, {}}, " src/app/main.cpp                                "},
    };
    for (const auto& c : cases) {
        AppState state = changesState();
        state.workspace->changes.diff.setDiff(c.diff);
        const std::string row = fixtures::row(drawScreen(state, Size{80, 24}), 4);
        // find returns the byte offset of the three-byte "│", so its size is added to start just
        // past it.
        EXPECT_EQ(row.substr(row.find("│") + std::string("│").size()), c.header) << c.name;
    }
}

TEST(WorkspaceScreen, ConflictReplacesTheDiff) {
    AppState state = changesState(WorkspaceFocus::diff);
    auto& ws = *state.workspace;
    // conflict.txt becomes the fourth file, so list index 3 selects it. The diff loaded by
    // changesState is left in place, and the header still shows its "+2 −2".
    ws.status.files.push_back(fixtures::file("conflict.txt", ChangeKind::conflicted));
    ws.changes.excluded.insert("conflict.txt");
    // The unresolved document holds exactly one ours/theirs region, hence "Conflict 1 of 1". Row
    // 23, the hint bar, then offers the m and t keys.
    fixtures::showConflict(ws, "conflict.txt", true);
    ws.changes.list.selected = 3;
    const UIFrame frame = drawScreen(state, Size{80, 24});
    const std::string header = fixtures::row(frame, 4);
    EXPECT_TRUE(header.ends_with("│ conflict.txt                              +2 −2 ")) << header;
    EXPECT_EQ(fixtures::row(frame, 6).find("Conflict 1 of 1") != std::string::npos, true) << fixtures::row(frame, 6);
    EXPECT_EQ(fixtures::row(frame, 23).starts_with(" m A current · t B incoming"), true);
}

// At 80 columns the diff pane is too narrow for the roomy buttons: the
// three choices are packed, without their keys (the hint bar has them),
// and all show, in either language.
TEST(WorkspaceScreen, TheConflictsThreeChoicesShowAt80Columns) {
    const struct {
        core::Language language;
        std::string row;
    } cases[] = {
        {core::Language::en, "   A · current   B · incoming   A + B · both     "},
        {core::Language::es, "   A · actual   B · entrante   A + B · ambos     "},
    };
    for (const auto& c : cases) {
        AppState state = changesState(WorkspaceFocus::diff);
        auto& ws = *state.workspace;
        ws.status.files.push_back(fixtures::file("conflict.txt", ChangeKind::conflicted));
        ws.changes.excluded.insert("conflict.txt");
        fixtures::showConflict(ws, "conflict.txt", true);
        ws.changes.list.selected = 3;
        // Row 7 is where the packed choices land in the diff pane, and only the text after the
        // first separator is compared.
        const std::string row = fixtures::row(drawScreen(state, Size{80, 24}, c.language), 7);
        EXPECT_EQ(row.substr(row.find("│") + std::string("│").size()), c.row);
    }
}

// Each case gives a sidebar height and the row, counted from row 4, where the rule between the
// commit list and the commit's files falls.
TEST(WorkspaceScreen, HistorySidebarSplit) {
    // 80 columns: no middle column, so the sidebar holds the list and the
    // commit's files, a rule between them.
    const struct {
        std::int64_t sidebar;
        std::int64_t list;
    } cases[] = {{9, 6}, {10, 6}, {20, 12}};
    for (const auto& c : cases) {
        const UIFrame frame = drawScreen(historyState(WorkspaceFocus::historyFiles), Size{80, c.sidebar + 5});
        EXPECT_TRUE(fixtures::row(frame, 4 + c.list).starts_with(line(30))) << c.sidebar;
        // The expected viewport is (list − 2) / 2, with at least 1: two heading rows are taken off
        // and each commit takes two rows, summary and author line. Example: a list of 12 rows
        // gives 5 commits, and a list of 6 gives 2.
        EXPECT_EQ(frame.viewports.historyList, std::max<std::int64_t>((c.list - 2) / 2, 1)) << c.sidebar;
    }
    // Compact with the list focused: the list takes the whole sidebar.
    const UIFrame compact = drawScreen(historyState(WorkspaceFocus::historyList), Size{60, 25});
    // At 60×25 the sidebar is 20 rows, so (20 − 2) / 2 = 9 commits.
    EXPECT_EQ(compact.viewports.historyList, 9);
}

TEST(WorkspaceScreen, TabRegions) {
    const UIFrame frame = drawScreen(changesState(), Size{80, 24});
    const auto changes = HitRegion::pressing({AppAction::Command{AppCommand::showChanges}});
    const auto history = HitRegion::pressing({AppAction::Command{AppCommand::showHistory}});
    // "Changes 3" at columns 1-9, "History" at 13-19.
    const struct {
        std::int64_t x;
        std::optional<HitRegion> region;
    } cases[] = {{0, changes}, {10, changes}, {11, std::nullopt}, {12, history}, {20, history}, {21, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(fixtures::hit(frame, c.x, 3), c.region) << c.x;
}

TEST(WorkspaceScreen, RepositoryTextNeverReachesTheTerminalAsControls) {
    // The literals are split ("\xc2\x9b" "31m", "\x01" "end") because a hex escape would otherwise
    // swallow the hex digits that follow it.
    AppState state = fixtures::stateWith({fixtures::file("evil\x1b[2J\x07.txt"), fixtures::file("c1\xc2\x9b" "31m.txt"),
                                          fixtures::file("nul\x7f\x01" "end", ChangeKind::added)});
    auto& ws = *state.workspace;
    ws.name = "repo\x1b]0;pwned\x07";
    ws.status.branch.head = "main\x1b[5m";
    ws.changes.selectedPath = "evil\x1b[2J\x07.txt";
    ws.changes.list.selected = 0;
    core::Diff diff = fixtures::diff(1);
    // Replaces the text of one line of the first hunk through set, keeping that line's kind and
    // numbers.
    const auto retext = [&diff](std::size_t index, std::string_view text) {
        core::DiffLine line = diff.hunks[0].lines[index];
        line.text = text;
        diff.hunks[0].lines.set(index, line);
    };
    retext(0, "rm\x1b[1;1H\xc2\x85\xc2\x9d" "8;;http://x\x1b\\");
    retext(1, "tab\there\r");
    ws.changes.diff.setDiff(diff);
    state.toast = features::Toast{1, core::Text::raw("failed: \x1b[31mred\xc2\x9b" "0m"), true};
    const UIFrame frame = drawScreen(state, Size{80, 24});
    EXPECT_ROWS(frame, 0, (std::vector<std::string>{
        " Current repository           │ Current branch     │ ↑ Publish repository       ",
        " ▫ repo\\u001B]0;pwned\\u0007 ▾ │ ⎇ main\\u001B[5m  ▾ │   No remote configured     ",
    }));
    // In diff text each control is shown as one "·" (ESC, and the C1 codes written as 0xC2 pairs)
    // and a tab as a space. That keeps the diff's column positions apart from escape lengths.
    EXPECT_ROWS(frame, 4, (std::vector<std::string>{
        " ⌕ Filter…                    │ evil\\u001B[2J\\u0007.txt                   +1 −1 ",
        " ☑ 3 changed files            │ ☑ @@ -1 +1 @@                                   ",
        "──────────────────────────────│ ☑ 1   − rm·[1;1H··8;;http://x·\\                 ",
        " ☑ evil\\u001B[2J\\u0007.txt  ◼ │ ☑   1 + tab here·                               ",
        " ☑ c1\\u009B31m.txt          ◼ │   2 2   same                                    ",
        " ☑ nul\\u007F\\u0001end       ✚ │                                                 ",
    }));
    // The toast is built with Text::raw, yet its escapes are rendered visibly all the same.
    EXPECT_EQ(fixtures::row(frame, 23), " failed: \\u001B[31mred\\u009B0m                                                  ");
    // Every byte of every cell is scanned: no C0 byte or DEL may appear. The 0xC2 check catches
    // U+0080–U+009F, the C1 controls, whose UTF-8 form is 0xC2 followed by 0x80–0x9F.
    for (const auto& cell : frame.canvas.grid().cells) {
        for (std::size_t i = 0; i < cell.character.size(); ++i) {
            const auto byte = static_cast<unsigned char>(cell.character[i]);
            EXPECT_FALSE(byte < 0x20 || byte == 0x7f) << "control byte in a cell";
            if (byte == 0xc2 && i + 1 < cell.character.size()) {
                const auto next = static_cast<unsigned char>(cell.character[i + 1]);
                EXPECT_FALSE(next >= 0x80 && next <= 0x9f) << "C1 control in a cell";
            }
        }
    }
}

}  // namespace
}  // namespace tarv::ui
