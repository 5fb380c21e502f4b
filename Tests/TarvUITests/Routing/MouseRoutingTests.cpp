/*
 * Tests how InputRouter turns mouse, wheel, paste, focus and key events into AppActions, given an
 * AppState and a RenderedFrame built by hand from rectangles and hit regions. A ManualClock that
 * moves only when told lets each test step timing rules exactly: the double-press interval, the
 * wheel brake and dialogs not yet seen. The router keeps state between calls, such as the last
 * press, a gutter drag anchor, a text selection in progress and the current wheel gesture, so the
 * order of calls in each test is part of what it checks. In these frames a region listed later
 * lies on top of earlier ones at the same cell.
 */
#include <gtest/gtest.h>

#include "TarvUITests/Routing/RoutingFixtures.hpp"

namespace tarv::ui {
namespace {

using namespace std::chrono_literals;
using core::LineRef;
using features::AppAction;
using features::AppState;
using features::OverlayAction;
using features::Pane;
using features::WorkspaceAction;
using features::WorkspaceFocus;
using terminal::MouseEvent;
using terminal::Modifiers;
using terminal::Rect;
using namespace fixtures;
using Direction = MouseEvent::Direction;

// Two distinct marker actions: the tests compare against them only to tell whether a region's
// single or double press action fired.
const AppAction click = WorkspaceAction::SelectFile{"a.txt"};
const AppAction doubleClick = WorkspaceAction::Focus{WorkspaceFocus::diff};

// A router on a hand-moved clock.
struct Routed {
    // Declared before the router on purpose: members are built in declaration order, and the
    // router's initializer reads clock.now().
    ManualClock clock;
    InputRouter router{Keymap::standard(), clock.now()};
    AppState state = workspace();

    // Routes against the held state, so a test can change routed.state between calls and the next
    // event sees the change.
    Actions operator()(const terminal::InputEvent& event, const RenderedFrame& frame) {
        return router.route(event, state, frame);
    }
};

// A region whose first press yields click and whose second press in time yields doubleClick.
HitRegion withDouble() {
    HitRegion region = HitRegion::pressing({click});
    region.doublePress = {doubleClick};
    return region;
}

// The same cell is pressed at 0, 300 and 600 ms: click, doubleClick, click. A completed double
// press is used up, so the third press starts a new pair.
TEST(MouseRouting, DoublePressOnTheSameCellWithinTheInterval) {
    Routed routed;
    const RenderedFrame frame = frameWith({{Rect(0, 0, 10, 2), withDouble()}});
    EXPECT_EQ(routed(leftPress(2, 0), frame), Actions{click});
    routed.clock.advance(300ms);
    EXPECT_EQ(routed(leftPress(2, 0), frame), Actions{doubleClick});
    routed.clock.advance(300ms);
    EXPECT_EQ(routed(leftPress(2, 0), frame), Actions{click}) << "a third press is a click again";

    routed.clock.advance(300ms);
    EXPECT_EQ(routed(leftPress(3, 0), frame), Actions{click}) << "a neighbouring cell";
    // Presses 449 ms apart still pair; the check below shows that 450 ms apart do not.
    routed.clock.advance(449ms);
    EXPECT_EQ(routed(leftPress(3, 0), frame), Actions{doubleClick}) << "just inside the interval";
    routed.clock.advance(1s);
    // Only sets up a first press at (3, 1), a whole second after the last one; its result is not
    // checked.
    routed(leftPress(3, 1), frame);
    routed.clock.advance(450ms);
    EXPECT_EQ(routed(leftPress(3, 1), frame), Actions{click}) << "the interval itself is too late";

    // Same rectangle but without doublePress: a press 100 ms after the one at (3, 1) would pair,
    // yet it falls back to the plain press action.
    const RenderedFrame single = frameWith({{Rect(0, 0, 10, 2), HitRegion::pressing({click})}});
    routed.clock.advance(100ms);
    EXPECT_EQ(routed(leftPress(3, 1), single), Actions{click}) << "no double action: a click";
}

// The first press hits no region and yields nothing, but it is still remembered, so the press 100
// ms later in a frame that does have a region pairs with it.
TEST(MouseRouting, APressOnNothingStillCountsTowardsADoublePress) {
    Routed routed;
    EXPECT_TRUE(routed(leftPress(5, 5), frameWith({})).empty());
    routed.clock.advance(100ms);
    EXPECT_EQ(routed(leftPress(5, 5), frameWith({{Rect(0, 0, 10, 10), withDouble()}})), Actions{doubleClick});
}

// Gutter cells of four selected lines on rows 5 to 8, the diff text beside them.
RenderedFrame gutter() {
    std::vector<std::pair<Rect, HitRegion>> regions;
    // Rect is read here as (x, y, width, height): gutter row r is two cells wide at y = 5 + r and
    // refers to LineRef{0, r}.
    for (std::int64_t row = 0; row < 4; ++row) {
        HitRegion line;
        line.line = HitRegion::Line{LineRef{0, row}, true};
        regions.push_back({Rect(0, 5 + row, 2, 1), line});
    }
    // The scrolling region starts at column 2, beside the gutter, so column 10 on rows 5 to 8 is
    // inside the frame but has no gutter line.
    regions.push_back({Rect(2, 5, 30, 4), HitRegion::scrolling(Pane::diff)});
    return frameWith(std::move(regions));
}

// Lines 0 to `row` deselected.
Actions rangeTo(std::int64_t row) {
    return {WorkspaceAction::SetLineRange{LineRef{0, 0}, LineRef{0, row}, false}};
}

TEST(MouseRouting, AGutterDragSetsTheRangeFromItsAnchor) {
    Routed routed;
    const RenderedFrame frame = gutter();
    EXPECT_TRUE(routed(leftPress(1, 5), frame).empty());
    for (std::int64_t row = 1; row < 4; ++row) {
        EXPECT_EQ(routed(leftDrag(0, 5 + row), frame), rangeTo(row)) << row;
    }
    EXPECT_TRUE(routed(leftDrag(10, 6), frame).empty()) << "no gutter line here";
    EXPECT_EQ(routed(leftDrag(1, 6), frame), rangeTo(1)) << "the drag stayed alive";
    // A drag with the right button neither extends the range nor ends the left drag; the release
    // that follows does end it.
    EXPECT_TRUE(routed(mouse(MouseEvent::Kind::drag(MouseEvent::Button::right), 1, 7), frame).empty());
    EXPECT_TRUE(routed(release(1, 7), frame).empty());
    EXPECT_TRUE(routed(leftDrag(1, 7), frame).empty()) << "the release ended the drag";

    // A new press at (1, 6) sets a new anchor, and the press at (10, 6), off the gutter, then ends
    // that drag.
    routed(leftPress(1, 6), frame);
    routed(leftPress(10, 6), frame);
    EXPECT_TRUE(routed(leftDrag(1, 7), frame).empty()) << "a press off the gutter ends the drag";
}

// Diff text on row 3 from column 6, its text starting at column 8 and
// scrolled 10 columns.
RenderedFrame text() {
    HitRegion region;
    // TextHit fields here: diff row 1, then 0, text start column 8, horizontal scroll 10. A press
    // at screen column c maps to diff column max(c − 8, 0) + 10.
    region.text = HitRegion::TextHit{1, 0, 8, 10};
    HitRegion second;
    second.text = HitRegion::TextHit{2, 0, 8, 10};
    return frameWith({{Rect(6, 3, 30, 1), region}, {Rect(6, 4, 30, 1), second}, {Rect(0, 10, 5, 1), HitRegion{}}});
}

// Builds the DiffTextPoint the router is expected to emit, with the middle field fixed at 0 as in
// the TextHit regions.
features::DiffTextPoint point(std::int64_t row, std::int64_t column) { return {row, 0, column}; }

TEST(MouseRouting, ATextDragSelectsAndItsReleaseCopies) {
    Routed routed;
    auto& diff = routed.state.workspace->changes.diff;
    diff.setDiff(fixtures::diff(1));
    const RenderedFrame frame = text();

    // Screen column 6 lies left of text start 8, so it maps to 0 + 10 = 10 on diff row 1.
    EXPECT_EQ(routed(leftPress(6, 3), frame), Actions{WorkspaceAction::BeginDiffTextSelection{point(1, 10)}})
        << "left of the text start counts as its first column";
    // A drag to (11, 4) lands in the second region: 11 − 8 + 10 = 13 on diff row 2.
    EXPECT_EQ(routed(leftDrag(11, 4), frame), Actions{WorkspaceAction::ExtendDiffTextSelection{point(2, 13)}});
    EXPECT_TRUE(routed(leftDrag(11, 12), frame).empty()) << "off the text";
    // What the reducer made of the drag: rows 1 and 2 are "old 0" and "new 0".
    diff.textSelection = features::DiffTextSelection{point(1, 0), point(2, 3)};
    // A release copies the stored selection, not where the pointer is. From (1, 0) to (2, 3) gives
    // all of "old 0", a newline and the first three characters of "new 0", so the end column is
    // not included.
    EXPECT_EQ(routed(release(0, 0), frame), Actions{WorkspaceAction::EndDiffTextSelection{"old 0\nnew"}});
    // The first release ended the drag, so a second release has nothing left to copy.
    EXPECT_TRUE(routed(release(0, 0), frame).empty()) << "one copy per drag";

    EXPECT_EQ(routed(leftPress(1, 10), frame), Actions{WorkspaceAction::EndDiffTextSelection{std::nullopt}})
        << "a press elsewhere clears the selection without copying";
    diff.textSelection.reset();
    EXPECT_TRUE(routed(leftPress(1, 10), frame).empty());

    // Starts a text selection at (20, 3); its result is not checked. The release after removing
    // the workspace then ends it with no text.
    routed(leftPress(20, 3), frame);
    routed.state.workspace.reset();
    EXPECT_EQ(routed(release(0, 0), frame), Actions{WorkspaceAction::EndDiffTextSelection{std::nullopt}})
        << "no workspace: nothing to copy";
}

TEST(MouseRouting, SecondaryPressOpensTheFirstContextMenuUnderThePointer) {
    Routed routed;
    HitRegion row;
    // Context fields: actions emitted before the menu opens, the menu's commands, and the path the
    // menu carries.
    row.context = HitRegion::Context{{click}, {core::AppCommand::copyPath, core::AppCommand::ignoreFile}, "a.txt"};
    // The second region lies on top of row 1 and has no menu, so a secondary press there must pass
    // through to the row's menu.
    const RenderedFrame frame = frameWith({{Rect(0, 0, 20, 2), row}, {Rect(0, 1, 20, 1), HitRegion::pressing({})}});
    const auto right = [](std::int64_t x, std::int64_t y) {
        return mouse(MouseEvent::Kind::press(MouseEvent::Button::right), x, y, Modifiers::control);
    };
    const Actions expected = {
        click, AppAction::OpenContextMenu{{core::AppCommand::copyPath, core::AppCommand::ignoreFile}, 4, 1, "a.txt"}};
    EXPECT_EQ(routed(right(4, 1), frame), expected) << "through a region without a menu";
    // (4, 5) lies outside both regions; middle presses and plain moves never open a menu.
    EXPECT_TRUE(routed(right(4, 5), frame).empty());
    EXPECT_TRUE(routed(mouse(MouseEvent::Kind::press(MouseEvent::Button::middle), 4, 1), frame).empty());
    EXPECT_TRUE(routed(mouse(MouseEvent::Kind::move(), 4, 1), frame).empty());
}

// A row region whose actions are made when used, for the cell pressed:
// presses, double presses and context menus reach them as if they had been
// there all along.
TEST(MouseRouting, DeferredActionsAreMadeWhenTheRegionIsUsed) {
    HitRegion row;
    // Called when the region is used: it fills press, doublePress and context from the Deferred's
    // path and the pressed point, so pressing x = 2 selects "b.txt" + "2".
    row.deferred = HitRegion::Deferred{[](HitRegion& region, const HitRegion::Deferred& from, terminal::Point at) {
                                           region.press = {WorkspaceAction::SelectFile{from.path + std::to_string(at.x)}};
                                           region.doublePress = {doubleClick};
                                           region.context = HitRegion::Context{{click}, {core::AppCommand::copyPath}, from.path};
                                       },
                                       {}, 0, {}, "b.txt", 0};
    // The row lies under a region without a menu.
    const RenderedFrame frame = frameWith({{Rect(0, 0, 20, 2), row}, {Rect(0, 1, 20, 1), HitRegion::scrolling(Pane::files)}});
    const auto right = mouse(MouseEvent::Kind::press(MouseEvent::Button::right), 4, 1);
    Routed routed;
    EXPECT_EQ(routed(leftPress(2, 0), frame), Actions{WorkspaceAction::SelectFile{"b.txt2"}});
    routed.clock.advance(100ms);
    EXPECT_EQ(routed(leftPress(2, 0), frame), Actions{doubleClick});
    // The right press at (4, 1) passes through the scrolling region on top, and the deferred row
    // then supplies its menu.
    EXPECT_EQ(routed(right, frame), (Actions{click, AppAction::OpenContextMenu{{core::AppCommand::copyPath}, 4, 1, "b.txt"}}));
}

TEST(MouseRouting, WheelTable) {
    struct Row {
        HitRegion::ScrollTarget target;
        Direction direction;
        bool shift;
        Actions expected;
    };
    using Target = HitRegion::ScrollTarget;
    // Overlay lists scroll vertically by 3 and ignore horizontal steps. The diff panes scroll
    // horizontally by 6 on left or right, or on up or down with shift held. Other panes scroll
    // vertically by 3 whether or not shift is held, and ignore horizontal steps.
    const std::vector<Row> rows = {
        {Target::overlayList(), Direction::up, false, {OverlayAction::Scroll{-3}}},
        {Target::overlayList(), Direction::down, true, {OverlayAction::Scroll{3}}},
        {Target::overlayList(), Direction::left, false, {}},
        {Target::pane(Pane::diff), Direction::left, false, {WorkspaceAction::ScrollDiffHorizontally{-6}}},
        {Target::pane(Pane::historyDiff), Direction::right, true, {WorkspaceAction::ScrollDiffHorizontally{6}}},
        {Target::pane(Pane::diff), Direction::up, true, {WorkspaceAction::ScrollDiffHorizontally{-6}}},
        {Target::pane(Pane::historyDiff), Direction::down, true, {WorkspaceAction::ScrollDiffHorizontally{6}}},
        {Target::pane(Pane::diff), Direction::up, false, {WorkspaceAction::Scroll{Pane::diff, -3}}},
        {Target::pane(Pane::historyDiff), Direction::down, false, {WorkspaceAction::Scroll{Pane::historyDiff, 3}}},
        {Target::pane(Pane::files), Direction::up, true, {WorkspaceAction::Scroll{Pane::files, -3}}},
        {Target::pane(Pane::historyList), Direction::down, false, {WorkspaceAction::Scroll{Pane::historyList, 3}}},
        {Target::pane(Pane::historyFiles), Direction::down, true, {WorkspaceAction::Scroll{Pane::historyFiles, 3}}},
        {Target::pane(Pane::files), Direction::left, false, {}},
        {Target::pane(Pane::historyFiles), Direction::right, true, {}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        Routed routed;
        HitRegion region;
        region.scroll = rows[i].target;
        // A region without a scroll target on top does not hide the one below.
        const RenderedFrame frame = frameWith({{Rect(0, 0, 10, 10), region}, {Rect(0, 0, 5, 5), withDouble()}});
        const Modifiers modifiers = rows[i].shift ? Modifiers::shift : Modifiers{};
        EXPECT_EQ(routed(wheel(rows[i].direction, 2, 2, modifiers), frame), rows[i].expected) << "row " << i;
    }
    Routed routed;
    // With no scroll target anywhere under the pointer, a wheel step emits nothing.
    EXPECT_TRUE(routed(wheel(Direction::down, 2, 2), frameWith({{Rect(0, 0, 10, 10), withDouble()}})).empty());
}

TEST(InputDispatch, WheelTicksPassTheBrakeAndOtherInputEngagesIt) {
    Routed routed;
    const RenderedFrame frame = frameWith({{Rect(0, 0, 80, 24), HitRegion::scrolling(Pane::diff)}});
    const Actions down = {WorkspaceAction::Scroll{Pane::diff, 3}};
    // Fifty vertical ticks 10 ms apart all pass; the fifty-first is dropped as being beyond one
    // gesture's ticks.
    for (int i = 0; i < 50; ++i) {
        routed.clock.advance(10ms);
        EXPECT_EQ(routed(wheel(Direction::down), frame), down) << i;
    }
    routed.clock.advance(10ms);
    EXPECT_TRUE(routed(wheel(Direction::down), frame).empty()) << "beyond one gesture's ticks";
    for (int i = 0; i < 60; ++i) {
        routed.clock.advance(10ms);
        EXPECT_EQ(routed(wheel(Direction::right), frame), Actions{WorkspaceAction::ScrollDiffHorizontally{6}})
            << "horizontal ticks bypass the brake " << i;
    }

    // After a 2 s pause a new gesture starts. A key 500 ms into it brakes the wheel, so a tick 100
    // ms after the key is dropped.
    routed.clock.advance(2s);
    routed(wheel(Direction::down), frame);
    routed.clock.advance(500ms);
    routed(terminal::InputEvent::key(ch("j")), frame);
    routed.clock.advance(100ms);
    EXPECT_TRUE(routed(wheel(Direction::down), frame).empty()) << "a key braked the wheel";

    // The same pattern with a left press instead of a key: after a 2 s pause, a tick, a press 300
    // ms later, then a dropped tick 100 ms after the press.
    routed.clock.advance(2s);
    routed(wheel(Direction::up), frame);
    routed.clock.advance(300ms);
    routed(leftPress(1, 1), frame);
    routed.clock.advance(100ms);
    EXPECT_TRUE(routed(wheel(Direction::up), frame).empty()) << "a press braked the wheel";
}

TEST(InputDispatch, PastesFocusAndWindowEvents) {
    Routed routed;
    const RenderedFrame frame = frameWith({});
    // With the standard workspace focus there is no text field, so the paste is dropped; once the
    // summary has focus, the paste passes through unchanged, newline included.
    EXPECT_TRUE(routed(terminal::InputEvent::paste("text"), frame).empty()) << "no text field";
    routed.state.workspace->focus = WorkspaceFocus::summary;
    EXPECT_EQ(routed(terminal::InputEvent::paste("a\nb"), frame), Actions{AppAction::Pasted{"a\nb"}});
    EXPECT_EQ(routed(terminal::InputEvent::focus(false), frame), Actions{AppAction::WindowFocus{false}});
    // Resize and terminate events produce no actions from the router.
    EXPECT_TRUE(routed(terminal::InputEvent::resize({100, 30}), frame).empty());
    EXPECT_TRUE(routed(terminal::InputEvent::terminate(), frame).empty());
    EXPECT_TRUE(routed(terminal::InputEvent::key(ctrl("s")), frame) ==
                Actions{AppAction::Command{core::AppCommand::commit}});
}

// A dialog the user did not open covers the screen before a person could
// have seen it: a click or a wheel step then lands on neither; a paste goes
// to the field under it, as typed keys do, and nowhere when the dialog took
// the place of an overlay that had the keys, or when that was taken away.
TEST(InputDispatch, NothingOfThePointerReachesADialogNotSeenYet) {
    using Sight = features::Overlay::Sight;
    // For both sights, presses and wheel steps are swallowed while the dialog is not yet seen. A
    // paste yields KeyWhileUnseen followed by Pasted, or only KeyWhileUnseen when the dialog
    // covers an overlay or when overlayTakenAway is set.
    const Actions whileUnseen{AppAction::KeyWhileUnseen{}};
    const RenderedFrame frame = frameWith({{Rect(0, 0, 80, 24), HitRegion::pressing({click})}});
    for (const Sight sight : {Sight::notDrawn, Sight::drawn}) {
        SCOPED_TRACE(sight == Sight::notDrawn ? "not drawn" : "drawn, not seen");
        Routed routed;
        routed.state.workspace->focus = WorkspaceFocus::summary;
        routed.state.overlay = features::Overlay::message(core::Text::errorTitle(), core::Text::raw("refused"));
        routed.state.overlay->sight = sight;
        EXPECT_TRUE(routed(leftPress(2, 0), frame).empty());
        EXPECT_TRUE(routed(mouse(MouseEvent::Kind::scroll(Direction::down), 2, 0), frame).empty());
        EXPECT_EQ(routed(terminal::InputEvent::paste("fix"), frame),
                  (Actions{AppAction::KeyWhileUnseen{}, AppAction::Pasted{"fix"}}));
        routed.state.overlay->coversOverlay = true;
        EXPECT_EQ(routed(terminal::InputEvent::paste("fix"), frame), whileUnseen);
        routed.state.overlay.reset();
        routed.state.overlayTakenAway = sight;
        EXPECT_TRUE(routed(leftPress(2, 0), frame).empty());
        EXPECT_EQ(routed(terminal::InputEvent::paste("fix"), frame), whileUnseen);
        routed.state.overlayTakenAway.reset();
        // A fresh message overlay, after the clock moves 1 s, no longer swallows the press, and
        // the frame's region emits click.
        routed.state.overlay = features::Overlay::message(core::Text::errorTitle(), core::Text::raw("refused"));
        routed.clock.advance(1s);
        EXPECT_EQ(routed(leftPress(2, 0), frame), Actions{click}) << "seen: the frame's regions decide";
    }
}

TEST(InputDispatch, KeysGoThroughTheRoutersOwnKeymap) {
    ManualClock clock;
    const auto chord = core::KeyChord{core::KeyChord::Key::character("R")};
    // A router built with an override that binds refresh to "R": an "R" key yields refresh, while
    // "r" yields nothing under this keymap.
    InputRouter router(Keymap(Keymap::Overrides{{core::AppCommand::refresh, {chord}}}), clock.now());
    const AppState state = workspace();
    EXPECT_TRUE(router.route(terminal::InputEvent::key(ch("R")), state, frameWith({})) ==
                Actions{AppAction::Command{core::AppCommand::refresh}});
    EXPECT_TRUE(router.route(terminal::InputEvent::key(ch("r")), state, frameWith({})).empty());
}

}  // namespace
}  // namespace tarv::ui
