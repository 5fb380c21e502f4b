/*
 * Tests of the overlay views (help, command palette, stash picker, branch picker, pull-request
 * list, tag picker and new-tag dialog, worktree picker), each drawn into a UIFrame built by
 * fixtures::frame at a chosen terminal size. Each test draws one view and then reads the frame
 * back through the fixture helpers: overlayBox for the dialog's rectangle, row and cell for text
 * and style, press for the actions registered at a point, and frame.viewports.picker for the list
 * rows the view reports. Golden tests compare whole screen rows from row 3 down with EXPECT_ROWS,
 * in English and in Spanish. Every test builds its own AppState and frame, so no state passes
 * between tests and their order does not matter.
 */
#include <gtest/gtest.h>

#include "TarvCore/Localization/RelativeTime.hpp"
#include "TarvCore/Models/KeyHelpItem.hpp"
#include "TarvCore/Rules/KeyChordParser.hpp"
#include "TarvFeatures/App/AppState.hpp"
#include "TarvFeatures/Branches/BranchRows.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextTruncation.hpp"
#include "TarvUI/Components/BranchPickerView.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/HelpView.hpp"
#include "TarvUI/Components/PaletteView.hpp"
#include "TarvUI/Components/PullRequestListView.hpp"
#include "TarvUI/Components/StashPickerView.hpp"
#include "TarvUI/Components/TagViews.hpp"
#include "TarvUI/Components/WorktreeViews.hpp"
#include "TarvUITests/Overlays/OverlayFixtures.hpp"
#include "TarvUITests/WorkspaceFixtures.hpp"

namespace tarv::ui {
namespace {

using core::AppCommand;
using features::AppAction;
using features::AppState;
using features::BranchPickerState;
using features::OverlayAction;
using terminal::Point;
using terminal::Rect;
using terminal::Size;
using namespace fixtures;

// The box width follows the screen width: 80 gives 78 and 88 gives 86, one column left free on
// each side. At 200 the content is capped, so the box is 151. A press at the top-left cell acts as
// outside and yields only dismiss, while a press on the help's own text registers nothing.
TEST(HelpViewTests, ColumnsAndWidthFollowTheScreenWidth) {
    // One screen width and the width its help box must have.
    struct Case {
        std::int64_t width;
        std::int64_t boxWidth;
    };
    // 80: one column of 74; 88: two of 41; 130: three of 41; 200: three of 49 (content capped at 150).
    for (const auto& c : {Case{80, 78}, Case{88, 86}, Case{130, 127}, Case{200, 151}}) {
        // Only the width varies; each case uses the same 60-row screen.
        UIFrame frame = fixtures::frame(Size{c.width, 60});
        HelpView::draw(frame);
        EXPECT_EQ(overlayBox(frame).size.width, c.boxWidth) << c.width;
        EXPECT_EQ(press(frame, 0, 0), std::vector<AppAction>{dismiss});
        const Rect box = overlayBox(frame);
        // Three columns in and two rows down lies inside the content, past the border and its
        // padding, where no action may be registered.
        EXPECT_TRUE(press(frame, box.minX() + 3, box.minY() + 2).empty());
    }
}

// wrap joins labels with single spaces while the line stays within 12 columns: "a b ctrl-x" is 10
// wide, and adding " ctrl-y" would make 17, so ctrl-y starts the next line. A single label wider
// than 12 stays whole on a line of its own rather than being cut.
TEST(HelpViewTests, LabelsGroupByHelpTextAndPackIntoTwelveColumns) {
    EXPECT_EQ(HelpView::wrap({"a", "b", "ctrl-x", "ctrl-y"}), (std::vector<std::string>{"a b ctrl-x", "ctrl-y"}));
    EXPECT_EQ(HelpView::wrap({"a-very-long-label"}), (std::vector<std::string>{"a-very-long-label"}));
    UIFrame frame = fixtures::frame(Size{80, 60});
    // rows needs only the frame, not a draw, so the row list can be checked before any layout
    // happens.
    const auto rows = HelpView::rows(frame);
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(rows.front().isHeader);
    EXPECT_EQ(rows.back().keys, "·");
    // The suspend key must appear as its own row, shown with the control glyph rather than a
    // spelled-out name.
    const auto suspend = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.keys == "⌃Z"; });
    EXPECT_NE(suspend, rows.end());
}

// Keys of one description that do not fit in the 12-column key column go
// on in the following rows with an empty description.
TEST(HelpViewTests, KeysThatDoNotFitInTwelveColumnsContinueWithoutADescription) {
    // An 80x60 screen gives the help room, so the rows below are checked without any cut.
    UIFrame frame = fixtures::frame(Size{80, 60});
    const auto rows = HelpView::rows(frame);
    // "↑↓ PgUp PgDn" is already 12 columns wide (2+1+4+1+4), and " Home" would take it to 17, so
    // Home and End move to the next row.
    const auto home = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.keys == "Home End"; });
    ASSERT_NE(home, rows.end());
    // The continuation row carries no description and is not a header, so it reads as more keys
    // for the line above.
    EXPECT_EQ(home->text, "");
    EXPECT_FALSE(home->isHeader);
    EXPECT_EQ(std::prev(home)->keys, "\u2191\u2193 PgUp PgDn");
    // The description is compared through frame.text, so the check holds in whatever language the
    // frame uses.
    EXPECT_EQ(std::prev(home)->text, frame.text(core::Text::keyHelp(core::KeyHelpItem::moveInLists)));

    // So in the diff's section, where the keys take two lines too.
    const auto more = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.keys == "\u2303U \u2303D End"; });
    // The diff section's keys also spill onto a second row, and that second row has an empty
    // description.
    ASSERT_NE(more, rows.end());
    EXPECT_EQ(more->text, "");
    // The diff section reuses the list-movement description on its first key row.
    EXPECT_EQ(std::prev(more)->text, frame.text(core::Text::keyHelp(core::KeyHelpItem::moveInLists)));
}

// On a 14-row screen the box takes every row but one above and one below, 14 - 2 = 12, and the
// help rows that do not fit are left out.
TEST(HelpViewTests, OnAShortScreenRowsThatDoNotFitAreNotDrawn) {
    UIFrame frame = fixtures::frame(Size{80, 14});
    HelpView::draw(frame);
    const Rect box = overlayBox(frame);
    EXPECT_EQ(box.size.height, 12);  // 8 rows + 4, the rest is cut
}

// Each case pairs a screen width with the palette box expected there, given as (x, y, width,
// height).
TEST(PaletteViewTests, GeometryAtSixtyAndTwoHundredColumns) {
    struct Case {
        std::int64_t width;
        Rect box;
    };
    // At 60 columns the 58-wide box starts at column 1, (60 - 58) / 2. At 200 columns the 72-wide
    // box starts at column 64, (200 - 72) / 2. The top stays at row 2 either way.
    for (const auto& c : {Case{60, Rect(1, 2, 58, 5)}, Case{200, Rect(64, 2, 72, 6)}}) {
        UIFrame frame = fixtures::frame(Size{c.width, 30});
        const std::vector<AppCommand> results =
            c.width == 60 ? std::vector<AppCommand>{} : std::vector<AppCommand>{AppCommand::help, AppCommand::quit};
        PaletteView::draw(frame, features::PaletteState{}, results);
        EXPECT_EQ(overlayBox(frame), c.box) << c.width;
        // Even with no results the palette reports at least one list row.
        EXPECT_GE(frame.viewports.picker, 1);
    }
}

// With the query "he", the field sits on the box's first inner row and the results follow it.
TEST(PaletteViewTests, RowsRunTheirCommandAndTheFieldHoldsTheCursor) {
    UIFrame frame = fixtures::frame(Size{80, 30});
    features::PaletteState palette;
    palette.query = core::EditableText("he");
    PaletteView::draw(frame, palette, {AppCommand::help, AppCommand::quit});
    const Rect box = overlayBox(frame);
    // The field text starts four columns into the box, and the cursor rests after the two
    // characters of "he".
    EXPECT_EQ(frame.cursor, (Point{box.minX() + 4 + 2, box.minY() + 1}));
    // The row three below the box top is the second result, so pressing it selects and activates
    // index 1.
    EXPECT_EQ(press(frame, box.minX() + 4, box.minY() + 3), selectAndActivate(1));
    // Pressing on the query field itself registers no action.
    EXPECT_TRUE(press(frame, box.minX() + 6, box.minY() + 1).empty());
    // The first result row, index 0, carries the highlight because it is the selection by default.
    EXPECT_EQ(cell(frame, box.minX() + 4, box.minY() + 2).style, DialogFrame::highlighted(frame.styles));
}

// Builds `count` stash entries named stash@{i} with message "WIP i". Index 1 has no branch, and
// every other entry is on "main". All share the time 1000, which the age checks below measure
// from.
std::vector<core::StashEntry> stashes(int count) {
    std::vector<core::StashEntry> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(core::StashEntry{"stash@{" + std::to_string(i) + "}", "WIP " + std::to_string(i),
                                       i == 1 ? std::nullopt : std::optional<std::string>("main"), 1000});
    }
    return out;
}

// The list gets the box's height less the border, the blank row and the
// hint, one row more than the rows wanted: with 12 wanted the box is 17
// high and shows 13 list rows.
TEST(StashPickerViewTests, HeightsAndListRows) {
    // One case: how many stashes, the box height and list rows expected, and the screen height.
    struct Case {
        int count;
        std::int64_t height;
        std::int64_t listRows;
        std::int64_t screenHeight;
    };
    // Each case's box is 4 rows taller than its list: 6/2, 8/4, 17/13 and 12/8. Twenty stashes on
    // 40 rows are capped at 13 list rows, while on a 14-row screen they get only 8.
    for (const auto& c : {Case{0, 6, 2, 40}, Case{3, 8, 4, 40}, Case{20, 17, 13, 40}, Case{20, 12, 8, 14}}) {
        AppState state;
        // One hour after the stashes' time, so each row has an age to show.
        state.now = 1000 + 3600;
        UIFrame frame = fixtures::frame(Size{80, c.screenHeight});
        StashPickerView::draw(frame, state, features::StashPickerState(stashes(c.count)));
        const Rect box = overlayBox(frame);
        // The box top stays at row 3 whatever the count or the screen height.
        EXPECT_EQ(box.minY(), 3);
        EXPECT_EQ(box.size.height, c.height) << c.count;
        EXPECT_EQ(frame.viewports.picker, c.listRows) << c.count;
        // The hint is looked for on the row above the bottom border, clamped to the screen's last
        // row. Only the first 8 bytes of the English hint are matched.
        EXPECT_NE(row(frame, box.maxY() - 2 < c.screenHeight ? box.maxY() - 2 : c.screenHeight - 1)
                      .find(core::Text::stashHint().render(core::Language::en).substr(0, 8)),
                  std::string::npos);
    }
}

// An empty list not read yet says it is loading, not that there are no
// stashes; a list with more stashes than it shows reads them as the
// selection nears its end, and claims no stash is out of reach: the row
// between the list and the hint stays empty, in both languages, within an
// 80-column screen.
TEST(StashPickerViewTests, LoadingIsSaidAndMoreIsNotClaimedOutOfReach) {
    // listRow is the text expected on the first inner row, or nullopt when that row holds stashes
    // instead.
    struct Case {
        const char* name;
        int count;
        bool loading;
        bool more;
        core::Language language;
        std::optional<core::Text> listRow;
    };
    const Case cases[] = {
        {"read and empty", 0, false, false, core::Language::en, core::Text::stashEmpty()},
        {"not read yet", 0, true, false, core::Language::en, core::Text::loading()},
        {"not read yet, Spanish", 0, true, false, core::Language::es, core::Text::loading()},
        {"a first page and more", 3, false, true, core::Language::en, std::nullopt},
        {"a first page and more, Spanish", 3, false, true, core::Language::es, std::nullopt},
        {"all of it", 3, false, false, core::Language::en, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        state.now = 1000;
        UIFrame frame = fixtures::frame(Size{80, 30});
        frame.language = c.language;
        features::StashPickerState picker(stashes(c.count));
        // isLoading and more are set on the state after construction, and the draw alone decides
        // what they change on screen.
        picker.isLoading = c.loading;
        picker.more = c.more;
        StashPickerView::draw(frame, state, picker);
        const Rect box = overlayBox(frame);
        if (c.listRow) {
            // Only the message cases check the first inner row; a row of stashes is not compared
            // here.
            EXPECT_NE(row(frame, box.minY() + 1).find(c.listRow->render(c.language)), std::string::npos);
        }
        // 3 spaces, a border, 72 blanks, a border and 3 spaces make 80 columns, so the box spans
        // columns 3 to 76.
        const std::string emptyRow = "   │" + std::string(72, ' ') + "│   ";
        // The row just above the hint must stay blank: no "more" notice is drawn even when more
        // stashes remain unread.
        EXPECT_EQ(row(frame, box.maxY() - 3), emptyRow);
        EXPECT_NE(row(frame, box.maxY() - 2).find(core::Text::stashHint().render(c.language).substr(0, 8)),
                  std::string::npos);
    }
}

// A list git could not read: the dialog says so with git's reason (made
// inert, wrapped to the box) in place of the rows, offers only closing it,
// and registers no row to press.
TEST(StashPickerViewTests, GoldenUnreadableListAt80Columns) {
    // Expected screen rows from row 3 down, one list per language.
    const struct {
        core::Language language;
        std::vector<std::string> rows;
    } cases[] = {
        {core::Language::en,
         {
             "   ╭─ Stashes ──────────────────────────────────────────────────────────────╮   ",
             "   │ The stash list could not be read:                                      │   ",
             "   │ git stash list failed (exit 128): fatal: bad object refs/stash, and a  │   ",
             "   │ reason long enough to wrap \\u001B[31m                                  │   ",
             "   │                                                                        │   ",
             "   │                                                                        │   ",
             "   │ Esc close                                                              │   ",
             "   ╰────────────────────────────────────────────────────────────────────────╯   ",
         }},
        {core::Language::es,
         {
             "   ╭─ Stashes ──────────────────────────────────────────────────────────────╮   ",
             "   │ No se pudo leer la lista de stashes:                                   │   ",
             "   │ git stash list failed (exit 128): fatal: bad object refs/stash, and a  │   ",
             "   │ reason long enough to wrap \\u001B[31m                                  │   ",
             "   │                                                                        │   ",
             "   │                                                                        │   ",
             "   │ Esc cerrar                                                             │   ",
             "   ╰────────────────────────────────────────────────────────────────────────╯   ",
         }},
    };
    for (const auto& c : cases) {
        AppState state;
        UIFrame frame = fixtures::frame(Size{80, 24});
        frame.language = c.language;
        features::StashPickerState picker(std::vector<core::StashEntry>{});
        picker.failure = "git stash list failed (exit 128): fatal: bad object refs/stash, and a reason long enough to "
                         "wrap \x1b[31m";
        StashPickerView::draw(frame, state, picker);
        // The reason wraps at the box's inner width, and the message takes the place of the stash
        // rows.
        EXPECT_ROWS(frame, 3, c.rows);
        const Rect box = overlayBox(frame);
        // Every inner row is checked for having no press action, including the message and blank
        // rows.
        for (std::int64_t y = box.minY() + 1; y < box.maxY() - 1; ++y) {
            EXPECT_TRUE(press(frame, box.minX() + 3, y).empty()) << y;
        }
        // The first cell of the message is drawn in the error style.
        EXPECT_EQ(cell(frame, box.minX() + 2, box.minY() + 1).style, DialogFrame::error(frame.styles));
    }
}

// Two hours after the stashes' time.
TEST(StashPickerViewTests, RowsShowBranchOrQuestionMarkAndTheAge) {
    AppState state;
    state.now = 1000 + 7200;
    UIFrame frame = fixtures::frame(Size{80, 30});
    StashPickerView::draw(frame, state, features::StashPickerState(stashes(2)));
    const Rect box = overlayBox(frame);
    // The age is built with the same RelativeTime and Text calls the view is expected to use, so
    // the test does not depend on the exact wording.
    const std::string age = core::Text::relative(core::RelativeTime::between(1000, state.now)).render(core::Language::en);
    // Stash 0 shows its branch, while stash 1, which has none, shows "?" in its place.
    EXPECT_NE(row(frame, box.minY() + 1).find(" ⎇ main  WIP 0"), std::string::npos);
    EXPECT_NE(row(frame, box.minY() + 2).find(" ⎇ ?  WIP 1"), std::string::npos);
    // The age sits at the right end of the row, two spaces before the border.
    EXPECT_NE(row(frame, box.minY() + 1).find(age + "  │"), std::string::npos);
    // The second row, one below the first at box top + 1, is stash index 1.
    EXPECT_EQ(press(frame, box.minX() + 3, box.minY() + 2), selectAndActivate(1));
}

// End pressed while the rows it goes to are still being read: the last row
// loaded is not shown chosen (no key acts on it); once the move has landed
// its row is.
TEST(StashPickerViewTests, AMoveOnItsWayShowsNoRowChosen) {
    // Runs the same selection twice, once with a move still pending and once with it landed.
    for (const bool underWay : {true, false}) {
        SCOPED_TRACE(underWay ? "under way" : "landed");
        AppState state;
        state.now = 1000;
        UIFrame frame = fixtures::frame(Size{80, 30});
        features::StashPickerState picker(stashes(3));
        picker.list.selected = 2;
        picker.more = underWay;
        // With `more` set, moveLeft = 5 leaves the move unfinished, while 0 with nothing more
        // means it has landed on the selection.
        picker.moveLeft = underWay ? 5 : 0;
        StashPickerView::draw(frame, state, picker);
        const Rect box = overlayBox(frame);
        // Box top + 3 is the third row, index 2, which is the selected one. It must be highlighted
        // only when no move is under way.
        EXPECT_EQ(cell(frame, box.minX() + 4, box.minY() + 3).style == DialogFrame::highlighted(frame.styles),
                  !underWay);
    }
}

// Starts from the fixture's empty workspace state and replaces only its branch list.
AppState branchState(std::vector<core::Branch> branches) {
    AppState state = fixtures::stateWith({});
    state.workspace->branches = std::move(branches);
    return state;
}

// A branch with just a name and its current and remote flags; every other field keeps its default.
core::Branch branch(std::string name, bool current = false, bool remote = false) {
    core::Branch b;
    b.name = std::move(name);
    b.isCurrent = current;
    b.isRemote = remote;
    return b;
}

// The merge footer appears only from 16 rows up and takes 3 rows from the list: 15 rows give 6
// list rows, while 16 give 4 instead of 7.
TEST(BranchPickerViewTests, FooterNeedsSixteenRowsAndTheListShrinksForIt) {
    struct Case {
        std::int64_t height;
        bool footer;
        std::int64_t listRows;  // before section titles
    };
    for (const auto& c : {Case{14, false, 5}, Case{15, false, 6}, Case{16, true, 4}, Case{40, true, 14}}) {
        AppState state = branchState({branch("main", true), branch("topic")});
        const Size size{80, c.height};
        const auto layout = WorkspaceLayout::make(size, state.workspace->tab, state.workspace->focus);
        UIFrame frame = fixtures::frame(size);
        BranchPickerView::draw(frame, state, BranchPickerState(), layout);
        const Rect box = overlayBox(frame);
        // The inner area leaves out the border and one padding column on each side, plus the top
        // and bottom border rows.
        const Rect inner(box.minX() + 2, box.minY() + 1, box.size.width - 4, box.size.height - 2);
        // The merge button is looked for at the left of the second-to-last inner row. A press
        // there must yield exactly the mergeBranch command.
        const bool hasMerge =
            press(frame, inner.minX(), inner.maxY() - 2) ==
            std::vector<AppAction>{AppAction(AppAction::Command{AppCommand::mergeBranch})};
        EXPECT_EQ(hasMerge, c.footer) << c.height;
        // Section titles come from BranchRows with an empty filter, and each one takes a list row.
        const auto sections = features::BranchRows::sections(state.workspace->branches, "").size();
        // The reported list rows are the case's count less one per section, never below 1.
        EXPECT_EQ(frame.viewports.picker, std::max<std::int64_t>(c.listRows - static_cast<std::int64_t>(sections), 1))
            << c.height;
    }
}

TEST(BranchPickerViewTests, NothingWithoutARepositoryAndContextOnlyOnLocalBranchesInSwitchMode) {
    // A default AppState with no workspace makes the picker register no hit region at all.
    AppState none;
    UIFrame empty = fixtures::frame(Size{80, 30});
    BranchPickerView::draw(empty, none, BranchPickerState(),
                           WorkspaceLayout::make(Size{80, 30}, features::WorkspaceTab::changes,
                                                 features::WorkspaceFocus::files));
    EXPECT_TRUE(empty.hits.regions().empty());

    // One local current branch and one remote branch.
    AppState state = branchState({branch("main", true), branch("origin/main", false, true)});
    const auto layout = WorkspaceLayout::make(Size{80, 30}, state.workspace->tab, state.workspace->focus);
    for (const auto mode : {BranchPickerState::Mode::switchBranch, BranchPickerState::Mode::merge}) {
        UIFrame frame = fixtures::frame(Size{80, 30});
        BranchPickerView::draw(frame, state, BranchPickerState(mode), layout);
        int contexts = 0;
        for (const auto& region : frame.hits.regions()) {
            // Only regions that carry a context menu are counted.
            if (region.value.context) {
                ++contexts;
                // That menu offers rename and create-pull-request and targets "main", the local
                // branch.
                EXPECT_EQ(region.value.context->items,
                          (std::vector<AppCommand>{AppCommand::renameBranch, AppCommand::createPullRequest}));
                EXPECT_EQ(region.value.context->target, std::optional<std::string>("main"));
            }
        }
        // Switch mode gives the local branch one context menu, and merge mode gives none; the
        // remote branch never has one.
        EXPECT_EQ(contexts, mode == BranchPickerState::Mode::switchBranch ? 1 : 0);
    }
}

// On a 50x20 screen the picker keeps to the screen: it spans columns 0 to 48, 49 wide, from row 2
// and 16 rows high.
TEST(BranchPickerViewTests, PositionFollowsTheBranchSegmentAndStaysOnScreen) {
    AppState state = branchState({branch("main", true)});
    const Size size{50, 20};
    UIFrame frame = fixtures::frame(size);
    BranchPickerView::draw(frame, state, BranchPickerState(),
                           WorkspaceLayout::make(size, state.workspace->tab, state.workspace->focus));
    EXPECT_EQ(overlayBox(frame), Rect(0, 2, 49, 16));
}

TEST(PullRequestListViewTests, MessagesRowsAndTheSignedInLine) {
    AppState state = branchState({});
    state.now = 10'000;
    state.session = core::GitHubSession{};
    state.session->login = "octo";
    BranchPickerState picker;
    core::PullRequest pr;
    pr.number = 7;
    // The title carries colour escapes that must not reach the screen.
    pr.title = "Fix \x1b[31mred\x1b[0m";
    pr.author = "ann";
    picker.pullRequests = features::PullRequestList::loaded({pr});
    UIFrame frame = fixtures::frame(Size{80, 30});
    // A list area of columns 2 to 41 and rows 5 to 8.
    const Rect list(2, 5, 40, 4);
    PullRequestListView::draw(frame, state, picker, list);
    const std::string first = row(frame, 5);
    EXPECT_EQ(first.substr(2, 8), "   #7 Fi");
    // No ESC byte survives anywhere on the row.
    EXPECT_EQ(first.find('\x1b'), std::string::npos);
    // The author's last letter lands on column 40, and column 41, the area's last column, stays
    // blank.
    EXPECT_EQ(cell(frame, 40, 5).character, "n");
    EXPECT_EQ(cell(frame, 41, 5).character, " ");
    // The list area's last row, 8, holds the signed-in line.
    EXPECT_NE(row(frame, 8).find(core::Text::signedInAs("octo").render(core::Language::en)), std::string::npos);
    // Of the 4 rows, 3 remain for the list once the signed-in line takes one.
    EXPECT_EQ(frame.viewports.picker, 3);

    // Signed out, the list area must offer a button whose press runs signInGitHub.
    picker.pullRequests = features::PullRequestList::signedOut();
    UIFrame signedOut = fixtures::frame(Size{80, 30});
    PullRequestListView::draw(signedOut, state, picker, Rect(2, 5, 60, 6));
    bool button = false;
    for (const auto& region : signedOut.hits.regions()) {
        button = button || region.value.press == std::vector<AppAction>{
                                                     AppAction(AppAction::Command{AppCommand::signInGitHub})};
    }
    EXPECT_TRUE(button);
}

TEST(TagViewsTests, PickerRowsAndNewTagField) {
    AppState state;
    std::vector<core::Tag> tags;
    // Forty tags, v0 to v39, all on the same hash, so the list overflows the picker.
    for (int i = 0; i < 40; ++i) tags.push_back(core::Tag{"v" + std::to_string(i), "abcdef0123456789"});
    // A tag that only looks like "v0" does not read as it.
    tags.insert(tags.begin() + 1, core::Tag{"v0\xE2\x80\x8B", "0123456789abcdef"});
    UIFrame frame = fixtures::frame(Size{80, 40});
    TagViews::picker(frame, state, features::TagPickerState(tags));
    // The box top is at row 3, as in the stash picker, and on a 40-row screen the list is capped
    // at 13 rows.
    EXPECT_EQ(overlayBox(frame).minY(), 3);
    EXPECT_EQ(frame.viewports.picker, 13);
    EXPECT_NE(row(frame, 4).find(" ◆ v0 "), std::string::npos);
    // The hash is cut to its first 7 characters and shown at the right, two spaces before the
    // border.
    EXPECT_NE(row(frame, 4).find("abcdef0  │"), std::string::npos);
    // The look-alike tag appears in escaped form, so it cannot be mistaken for v0.
    EXPECT_NE(row(frame, 5).find(" ◆ v0\\u200B "), std::string::npos) << row(frame, 5);

    UIFrame dialog = fixtures::frame(Size{80, 24});
    // A new-tag dialog started with a 40-character name.
    TagViews::newTag(dialog, features::NewTagState(std::string(40, 'f')));
    const Rect box = overlayBox(dialog);
    // The cursor sits on the box's second inner row, two columns in.
    EXPECT_EQ(dialog.cursor, (Point{box.minX() + 2, box.minY() + 2}));
    // Part of the 40-character name also shows on the box's top row.
    EXPECT_NE(row(dialog, box.minY()).find("fffffff"), std::string::npos);
}

// Worktrees are listed with their branch and marks: the main one, and one with no branch.
TEST(WorktreeViewsTests, PathCutsAndMarks) {
    AppState state = fixtures::stateWith({});
    std::vector<core::Worktree> worktrees{
        core::Worktree{"/repo", "main", "abc", true},
        core::Worktree{"/elsewhere/feature", std::nullopt, "def", false},
    };
    UIFrame frame = fixtures::frame(Size{100, 30});
    WorktreeViews::picker(frame, state, features::WorktreePickerState(worktrees));
    // A 100-column screen gives a 90-wide box.
    EXPECT_EQ(overlayBox(frame).size.width, 90);
    const std::string main = row(frame, 4);
    EXPECT_NE(main.find("⎇ main · " + core::Text::worktreeMain().render(core::Language::en) + " · " +
                        core::Text::worktreeCurrent().render(core::Language::en)),
              std::string::npos)
        << main;
    // The worktree without a branch is marked detached.
    EXPECT_NE(row(frame, 5).find(core::Text::worktreeDetached().render(core::Language::en)), std::string::npos);
    // A 21-column path cut to 10 keeps 3 columns before the "…" and 6 after it.
    EXPECT_EQ(terminal::TextTruncation::middle("abcdefghijklmnopqrstu", 10, std::nullopt), "abc…pqrstu");

    UIFrame empty = fixtures::frame(Size{100, 30});
    WorktreeViews::picker(empty, state, features::WorktreePickerState());
    EXPECT_NE(row(empty, 4).find(core::Text::loading().render(core::Language::en)), std::string::npos);
    // With no worktrees given, the picker shows the loading text, and its box is 6 rows high.
    EXPECT_EQ(overlayBox(empty).size.height, 6);
}

// At 80 columns in either language: the main worktree's marks joined after
// its branch as they are, whatever the branch is called; a worktree whose
// folder is gone says it is missing and names git's way to remove it, and
// a locked one says it is locked too, with git's unlock first.
TEST(WorktreeViewsTests, GoldenRowsAt80Columns) {
    AppState state = fixtures::stateWith({});
    // Three worktrees are added to the main one: one on a branch with a slash, one marked missing,
    // and one marked both missing and locked.
    const std::vector<core::Worktree> worktrees{
        core::Worktree{"/repo", "main", "abc", true},
        core::Worktree{"/work/repo-login", "feature/login", "def", false},
        core::Worktree{"/work/repo-gone", "gone", "123", false, true},
        core::Worktree{"/w/stick", "stick", "456", false, true, true},
    };
    const struct {
        core::Language language;
        std::vector<std::string> rows;
    } cases[] = {
        {core::Language::en,
         {
             "  ╭─ Worktrees ──────────────────────────────────────────────────────────────╮  ",
             "  │  /repo                                             ⎇ main · main · open  │  ",
             "  │  /work/repo-login                                       ⎇ feature/login  │  ",
             "  │  /work/repo-gone                  ⎇ gone · missing (git worktree prune)  │  ",
             "  │  /w/stick        ⎇ stick · missing, locked (git worktree unlock, prune)  │  ",
             "  │                                                                          │  ",
             "  │                                                                          │  ",
             "  │ ⏎ open · n new · d remove · Esc close                                    │  ",
             "  ╰──────────────────────────────────────────────────────────────────────────╯  ",
         }},
        {core::Language::es,
         {
             "  ╭─ Worktrees ──────────────────────────────────────────────────────────────╮  ",
             "  │  /repo                                     ⎇ main · principal · abierto  │  ",
             "  │  /work/repo-login                                       ⎇ feature/login  │  ",
             "  │  /work/repo-gone                ⎇ gone · no existe (git worktree prune)  │  ",
             "  │  /w/stick   ⎇ stick · no existe, bloqueado (git worktree unlock, prune)  │  ",
             "  │                                                                          │  ",
             "  │                                                                          │  ",
             "  │ ⏎ abrir · n nuevo · d eliminar · Esc cerrar                              │  ",
             "  ╰──────────────────────────────────────────────────────────────────────────╯  ",
         }},
    };
    // The box spans columns 2 to 77. Paths sit at the left, and the branch with its marks is
    // right-aligned two columns before the border.
    for (const auto& c : cases) {
        UIFrame frame = fixtures::frame(Size{80, 24});
        frame.language = c.language;
        WorktreeViews::picker(frame, state, features::WorktreePickerState(worktrees));
        EXPECT_ROWS(frame, 3, c.rows);
    }
}

// A list git could not read, at 80 columns in either language: the dialog
// says so with git's whole reason (made inert, its lines kept, each wrapped
// to the box) in place of the rows, offers only a new worktree and closing,
// and registers no row to press.
TEST(WorktreeViewsTests, GoldenUnreadableListAt80Columns) {
    AppState state = fixtures::stateWith({});
    const struct {
        core::Language language;
        std::vector<std::string> rows;
    } cases[] = {
        {core::Language::en,
         {
             "  ╭─ Worktrees ──────────────────────────────────────────────────────────────╮  ",
             "  │ The worktrees could not be read:                                         │  ",
             "  │ git worktree list failed (exit 128): fatal: not a git repository:        │  ",
             "  │ /work/repo/.git/worktrees/feature-login                                  │  ",
             "  │ (or any parent up to mount point /) \\u001B]0;t\\u0007                     │  ",
             "  │                                                                          │  ",
             "  │                                                                          │  ",
             "  │ n new · Esc close                                                        │  ",
             "  ╰──────────────────────────────────────────────────────────────────────────╯  ",
         }},
        {core::Language::es,
         {
             "  ╭─ Worktrees ──────────────────────────────────────────────────────────────╮  ",
             "  │ No se pudieron leer los worktrees:                                       │  ",
             "  │ git worktree list failed (exit 128): fatal: not a git repository:        │  ",
             "  │ /work/repo/.git/worktrees/feature-login                                  │  ",
             "  │ (or any parent up to mount point /) \\u001B]0;t\\u0007                     │  ",
             "  │                                                                          │  ",
             "  │                                                                          │  ",
             "  │ n nuevo · Esc cerrar                                                     │  ",
             "  ╰──────────────────────────────────────────────────────────────────────────╯  ",
         }},
    };
    for (const auto& c : cases) {
        UIFrame frame = fixtures::frame(Size{80, 24});
        frame.language = c.language;
        features::WorktreePickerState picker;
        // The reason holds a newline, and the text after it starts a row of its own without its
        // leading spaces. The first line also wraps at the box width, which puts the path on a row
        // of its own. The trailing escape sequence shows as escaped text.
        picker.failure = "git worktree list failed (exit 128): fatal: not a git repository: "
                         "/work/repo/.git/worktrees/feature-login\n  (or any parent up to mount point /) \x1b]0;t\x07";
        WorktreeViews::picker(frame, state, picker);
        // The footer offers only "new" and "close", while the reason fills the rows the list would
        // use.
        EXPECT_ROWS(frame, 3, c.rows);
        const Rect box = overlayBox(frame);
        // No inner row of the failure dialog may register a press.
        for (std::int64_t y = box.minY() + 1; y < box.maxY() - 1; ++y) {
            EXPECT_TRUE(press(frame, box.minX() + 3, y).empty()) << y;
        }
        // The first cell of the message is drawn in the error style, as in the stash picker's
        // failure.
        EXPECT_EQ(cell(frame, box.minX() + 2, box.minY() + 1).style, DialogFrame::error(frame.styles));
    }
}

}  // namespace
}  // namespace tarv::ui
