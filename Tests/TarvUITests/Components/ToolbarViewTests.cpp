/*
 * Tests the toolbar that ToolbarView::draw paints in three segments: repository, current branch
 * and the sync button. Each test draws into a frame sized by the given Size and places it with the
 * segment geometry from WorkspaceLayout::make, then reads back rows, styles and hit regions. The
 * sync segment's place is taken from the returned layout, so the tests do not hard-code its
 * columns. The pure helpers checkMark, spinner and spinnerFrame are also checked. Further cases
 * cover the sync button before and after status loads, during a running sync, in two languages and
 * at narrow widths.
 */
#include <gtest/gtest.h>

#include "TarvUI/Components/ToolbarView.hpp"
#include "TarvUITests/FrameFixtures.hpp"
#include "TarvUITests/Overlays/OverlayFixtures.hpp"
#include "TarvUITests/WorkspaceFixtures.hpp"

namespace tarv::ui {
namespace {

using core::AppCommand;
using core::CheckSummary;
using features::AppAction;
using features::AppState;
using terminal::Size;

// The layout is returned with the frame because later checks need layout.segments to find where
// the sync segment was drawn.
struct Drawn {
    UIFrame frame;
    WorkspaceLayout layout;
};

// The frame carries state.now and the spinner tick; the layout always uses the changes tab with
// files focused. state.workspace is dereferenced, so the state must hold a workspace.
Drawn drawToolbar(const AppState& state, Size size = Size{80, 24}, std::int64_t tick = 0) {
    Drawn drawn{fixtures::frame(size, state.now, tick),
                WorkspaceLayout::make(size, features::WorkspaceTab::changes, features::WorkspaceFocus::files)};
    ToolbarView::draw(drawn.frame, state, *state.workspace, drawn.layout);
    return drawn;
}

// Builds a registry entry; path defaults to "/repo", the path the visibility lookup has to match.
core::RepositoryEntry entry(std::optional<std::string> remote, std::optional<bool> isPrivate, std::string path = "/repo") {
    return core::RepositoryEntry{std::move(path), "repo", std::move(remote), 0, isPrivate};
}

AppAction command(AppCommand c) { return AppAction(AppAction::Command{c}); }

// A private remote, failing checks and an upstream with no fetch yet give the rows below; the open
// branch picker flips that segment's arrow and highlights it.
TEST(ToolbarView, GoldenAt80Columns) {
    AppState state = fixtures::stateWith();
    state.repositories = {entry("https://example.com/o/repo.git", true)};
    state.workspace->remoteURL = "https://example.com/o/repo.git";
    state.workspace->status.branch.upstream = "origin/main";
    state.workspace->sync.checks = CheckSummary{0, 1, 2};
    state.overlay = features::BranchPickerState();
    const Drawn d = drawToolbar(state);
    EXPECT_EQ(fixtures::rows(d.frame, 0, 3),
              (std::vector<std::string>{
                  " Current repository           │ Current branch     │ ⟳ Fetch origin             ",
                  " ◆ repo                     ▾ │ ⎇ main ✗         ▴ │   Never fetched            ",
                  "────────────────────────────────────────────────────────────────────────────────",
              }));
    const ThemeStyles& s = d.frame.styles;
    EXPECT_EQ(fixtures::cell(d.frame, 0, 0).style, s.toolbar);
    EXPECT_EQ(fixtures::cell(d.frame, 1, 0).style, s.toolbarLabel);
    EXPECT_EQ(fixtures::cell(d.frame, 3, 1).style, s.toolbarValue);
    // The segment separator uses the border colour over the raised surface, while the rule on row
    // 2 is plain border.
    EXPECT_EQ(fixtures::cell(d.frame, 30, 0).style, s.border.with(std::nullopt, s.theme.surfaceRaised.color()));
    EXPECT_EQ(fixtures::cell(d.frame, 0, 2).style, s.border);
    // The open branch picker highlights its segment only.
    EXPECT_EQ(fixtures::cell(d.frame, 31, 0).style, s.selectedFocused);
    EXPECT_EQ(fixtures::cell(d.frame, 0, 1).style, s.toolbar);
    EXPECT_EQ(fixtures::cell(d.frame, 39, 1).style, s.toolbarValue.with(s.theme.danger.color(), std::nullopt));
}

// Repository columns 0–29 and branch columns from 31 each open their picker, the sync segment runs
// from 52 to the last column, and the separator at 30 and the rule row take no clicks. A press
// yields exactly one Command action.
TEST(ToolbarView, SegmentsAreButtons) {
    const Drawn d = drawToolbar(fixtures::stateWith());
    const struct {
        std::int64_t x;
        std::int64_t y;
        std::optional<AppCommand> command;
    } cases[] = {{0, 0, AppCommand::openRepositoryPicker}, {29, 1, AppCommand::openRepositoryPicker},
                 {30, 0, std::nullopt},                     {31, 1, AppCommand::openBranchPicker},
                 {52, 0, AppCommand::sync},                 {79, 1, AppCommand::sync},
                 {10, 2, std::nullopt}};
    for (const auto& c : cases) {
        const auto region = fixtures::hit(d.frame, c.x, c.y);
        if (!c.command) {
            EXPECT_FALSE(region) << c.x;
            continue;
        }
        ASSERT_TRUE(region) << c.x;
        EXPECT_EQ(region->press, std::vector<AppAction>{command(*c.command)}) << c.x;
    }
}

// The glyph at (1, 1) depends on the registry entry for this repository. No entry or no remote
// gives one glyph, a remote that is not known to be private gives a second, and a private one
// gives a third. In the last case only the entry at "/repo" counts, not another entry with the
// same remote.
TEST(ToolbarView, VisibilityGlyph) {
    const struct {
        std::vector<core::RepositoryEntry> registry;
        std::string glyph;
    } cases[] = {
        {{}, "▫"},
        {{entry(std::nullopt, true)}, "▫"},
        {{entry("git@h:o/r.git", std::nullopt)}, "◇"},
        {{entry("git@h:o/r.git", false)}, "◇"},
        {{entry("git@h:o/r.git", true)}, "◆"},
        {{entry("git@h:o/r.git", true, "/elsewhere"), entry("git@h:o/r.git", false)}, "◇"},
    };
    for (const auto& c : cases) {
        AppState state = fixtures::stateWith();
        state.repositories = c.registry;
        const Drawn d = drawToolbar(state);
        EXPECT_EQ(fixtures::cell(d.frame, 1, 1).character, c.glyph);
    }
}

// The branch row is cut so a check mark still fits before the arrow: the same long name loses four
// more columns when a mark is shown.
TEST(ToolbarView, BranchValueAndCheckMark) {
    const std::string longName = "feature/a-very-long-branch-name";
    const struct {
        const char* name;
        bool loaded;
        std::string branch;
        std::optional<CheckSummary> checks;
        std::string row;
    } cases[] = {
        {"before the first status", false, "main", std::nullopt, " ⎇ …              ▾ "},
        {"no checks at all", true, "main", CheckSummary{}, " ⎇ main           ▾ "},
        {"pending", true, "main", CheckSummary{1, 0, 1}, " ⎇ main ●         ▾ "},
        {"all succeeded", true, "main", CheckSummary{3, 0, 0}, " ⎇ main ✓         ▾ "},
        {"long name with a mark", true, longName, CheckSummary{0, 1, 0}, " ⎇ feature/a-ve ✗ ▾ "},
        {"long name without a mark", true, longName, std::nullopt, " ⎇ feature/a-very ▾ "},
    };
    for (const auto& c : cases) {
        AppState state = fixtures::stateWith();
        state.workspace->isStatusLoaded = c.loaded;
        state.workspace->status.branch.head = c.branch;
        state.workspace->sync.checks = c.checks;
        const Drawn d = drawToolbar(state);
        const std::string row = fixtures::row(d.frame, 1);
        // Skips past the first separator's bytes and compares the branch segment's text byte for
        // byte.
        const std::size_t start = row.find("│") + std::string("│").size();
        EXPECT_EQ(row.substr(start, c.row.size()), c.row) << c.name;
    }
}

// In these cases an all-zero summary gives no mark, a nonzero second count gives the danger mark,
// a nonzero third count without it gives the warning mark, and only a first count gives the
// success mark.
TEST(ToolbarView, CheckMarkTable) {
    const ThemeStyles s(Theme::light, false);
    const terminal::Style base = s.toolbarValue;
    using Mark = ToolbarView::CheckMark;
    EXPECT_EQ(ToolbarView::checkMark(CheckSummary{}, s, base), std::nullopt);
    EXPECT_EQ(ToolbarView::checkMark(CheckSummary{0, 1, 2}, s, base),
              (Mark{"✗", base.with(s.theme.danger.color(), std::nullopt)}));
    EXPECT_EQ(ToolbarView::checkMark(CheckSummary{2, 0, 1}, s, base),
              (Mark{"●", base.with(s.theme.warning.color(), std::nullopt)}));
    EXPECT_EQ(ToolbarView::checkMark(CheckSummary{4, 0, 0}, s, base),
              (Mark{"✓", base.with(s.theme.success.color(), std::nullopt)}));
}

// Whatever the upstream or counts, a running activity shows the spinner and its verb on row 0 and
// "Working…" on row 1.
TEST(ToolbarView, RunningSyncShowsTheSpinnerWhateverTheModelSays) {
    const struct {
        features::SyncState::Activity activity;
        std::int64_t tick;
        std::string first;
    } cases[] = {
        {features::SyncState::Activity::fetching, 0, " ⠋ Fetching…"},
        {features::SyncState::Activity::pulling, 13, " ⠸ Pulling…"},
        {features::SyncState::Activity::pushing, 29, " ⠏ Pushing…"},
    };
    for (const auto& c : cases) {
        AppState state = fixtures::stateWith();
        state.workspace->sync.activity = c.activity;
        const Drawn d = drawToolbar(state, Size{80, 24}, c.tick);
        // rfind lands on the last separator; adding 3 skips its three UTF-8 bytes, so the compare
        // starts at the sync segment's first column.
        EXPECT_EQ(fixtures::row(d.frame, 0).substr(fixtures::row(d.frame, 0).rfind("│") + 3).substr(0, c.first.size()),
                  c.first);
        const std::string second = fixtures::row(d.frame, 1);
        EXPECT_NE(second.find("│   Working…"), std::string::npos) << second;
    }
}

// The ten frames are selected by tick modulo 10, with 13 giving index 3. A negative tick wraps to
// the end (−1 gives the last frame), unlike C++ %, which would give a negative index.
TEST(ToolbarView, SpinnerFrames) {
    EXPECT_EQ(ToolbarView::spinner.size(), 10u);
    const std::string all = "⠋⠙⠹⠸⠼⠴⠦⠧⠇⠏";
    std::string joined;
    for (auto frame : ToolbarView::spinner) joined += frame;
    EXPECT_EQ(joined, all);
    EXPECT_EQ(ToolbarView::spinnerFrame(0), "⠋");
    EXPECT_EQ(ToolbarView::spinnerFrame(13), "⠸");
    EXPECT_EQ(ToolbarView::spinnerFrame(-1), "⠏");
}

// Until the first status tells whether the branch has an upstream, the sync
// button would guess "Publish branch": it shows nothing and takes no click.
// So it does after a switch, until the status of the branch switched to is
// in: the upstream and counts known are the old branch's.
TEST(ToolbarView, SyncButtonWaitsForTheFirstStatus) {
    // The switched case sets branchAwaitsStatus with the old branch 3 ahead. Without it, the
    // button would show a push; with it, both rows stay blank and unclickable.
    const struct {
        const char* name;
        bool loaded;
        std::optional<std::string> upstream;
        std::vector<std::string> rows;
        bool clickable;
        bool switched = false;
    } cases[] = {
        {"before the first status", false, std::nullopt, {"                            ", "                            "}, false},
        {"loaded, with an upstream", true, "origin/main", {" ⟳ Fetch origin             ", "   Never fetched            "}, true},
        {"loaded, without one", true, std::nullopt, {" ↑ Publish branch           ", "   Push this branch to…     "}, true},
        {"switched, the old branch 3 ahead", true, "origin/main",
         {"                            ", "                            "}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = fixtures::stateWith();
        state.workspace->remoteURL = "https://example.com/o/repo.git";
        state.workspace->isStatusLoaded = c.loaded;
        state.workspace->status.branch.upstream = c.upstream;
        state.workspace->status.branch.ahead = c.switched ? 3 : 0;
        state.workspace->branchAwaitsStatus = c.switched;
        const Drawn d = drawToolbar(state);
        // Segment 2 is the sync button; both rows are read across its full width and the click is
        // tried three columns into it.
        const auto& sync = d.layout.segments[2];
        std::vector<std::string> shown;
        for (std::int64_t y = 0; y < 2; ++y) shown.push_back(fixtures::columns(d.frame, sync.minX(), y, sync.size.width));
        EXPECT_EQ(shown, c.rows);
        EXPECT_EQ(fixtures::hit(d.frame, sync.minX() + 3, 0).has_value(), c.clickable);
    }
}

// At 80 columns the sync button has 24 columns per line: a line that does
// not fit is cut between words, in either language.
TEST(ToolbarView, SyncLinesAreCutBetweenWords) {
    const struct {
        core::Language language;
        std::string second;
    } cases[] = {
        {core::Language::en, "   Last fetched 3 minutes…  "},
        {core::Language::es, "   Última vez: hace 3…      "},
    };
    for (const auto& c : cases) {
        AppState state = fixtures::stateWith();
        state.workspace->remoteURL = "https://example.com/o/repo.git";
        state.workspace->status.branch.upstream = "origin/main";
        // lastFetched is 180 seconds before now, giving "3 minutes"; the frame is built here
        // rather than by drawToolbar so its language can be set before drawing.
        state.now = 10'000;
        state.workspace->sync.lastFetched = 10'000 - 180;
        Drawn d{fixtures::frame(Size{80, 24}, state.now),
                WorkspaceLayout::make(Size{80, 24}, features::WorkspaceTab::changes, features::WorkspaceFocus::files)};
        d.frame.language = c.language;
        ToolbarView::draw(d.frame, state, *state.workspace, d.layout);
        const auto& sync = d.layout.segments[2];
        EXPECT_EQ(fixtures::columns(d.frame, sync.minX(), 1, sync.size.width), c.second);
    }
}

TEST(ToolbarView, NarrowSyncSegmentIsBlankAndNotClickable) {
    // At 20 columns the segments are 8, 6 and 4 columns wide.
    const Drawn d = drawToolbar(fixtures::stateWith(), Size{20, 14});
    // A four-column sync segment is too narrow for any label, so nothing is drawn there and column
    // 17, inside it, takes no click.
    EXPECT_EQ(d.layout.segments[2].size.width, 4);
    EXPECT_EQ(fixtures::rows(d.frame, 0, 2), (std::vector<std::string>{" Curr   │ Cu   │    ", " ▫ re ▾ │ ⎇  ▾ │    "}));
    EXPECT_FALSE(fixtures::hit(d.frame, 17, 0));
}

}  // namespace
}  // namespace tarv::ui
