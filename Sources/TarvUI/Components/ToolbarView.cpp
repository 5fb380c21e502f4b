/*
 * Draws the two-row toolbar across the top of the workspace: a filled band, a border line under
 * it, dividers between the layout's segments, then repository, branch and sync buttons in the
 * first three segments. The repository and branch buttons share one frame that highlights while
 * their picker overlay is open and registers a click that issues the picker command. The sync
 * button shows a spinner and the running activity, or otherwise the action icon, title and
 * subtitle that SyncButtonRules derives from the workspace's sync context. checkMark turns a check
 * summary into a coloured glyph, which is drawn beside the branch name.
 */
#include "TarvUI/Components/ToolbarView.hpp"

#include <algorithm>
#include <string>

#include "TarvCore/Rules/SyncButtonRules.hpp"
#include "TarvFeatures/App/AppState.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Text/TextTruncation.hpp"

namespace tarv::ui::ToolbarView {

using core::AppCommand;
using features::AppAction;
using features::Overlay;
using terminal::Point;
using terminal::Rect;
using terminal::Style;

namespace {

constexpr std::string_view chevronUp = "\u25B4";    // ▴
constexpr std::string_view chevronDown = "\u25BE";  // ▾

// False whenever no overlay is open, so callers need no separate null check.
bool overlayIs(const features::AppState& state, Overlay::Kind kind) {
    return state.overlay && state.overlay->kind() == kind;
}

// "▫" without a registered hosted copy, "◆" private, "◇" public or unknown.
std::string_view visibilityGlyph(const features::AppState& state, const features::WorkspaceState& ws) {
    // Matches the workspace to a registered repository by exact path; the first match wins.
    const auto entry = std::find_if(state.repositories.begin(), state.repositories.end(),
                                    [&](const core::RepositoryEntry& e) { return e.path == ws.path; });
    if (entry == state.repositories.end() || !entry->remoteURL) return "\u25AB";
    return entry->isPrivate == true ? "\u25C6" : "\u25C7";
}

// Push and both publish actions share the up arrow; the return after the switch covers a value
// outside the listed cases.
std::string_view syncIcon(core::SyncAction action) {
    switch (action) {
        case core::SyncAction::fetch: return "\u27F3";  // ⟳
        case core::SyncAction::pull: return "\u2193";   // ↓
        case core::SyncAction::push:
        case core::SyncAction::publishBranch:
        case core::SyncAction::publishRepository: return "\u2191";  // ↑
    }
    return "\u27F3";
}

core::Text activityText(features::SyncState::Activity activity) {
    switch (activity) {
        case features::SyncState::Activity::fetching: return core::Text::syncFetching();
        case features::SyncState::Activity::pulling: return core::Text::syncPulling();
        case features::SyncState::Activity::pushing: return core::Text::syncPushing();
    }
    return core::Text::syncFetching();
}

// A button's common frame: highlight while its picker is open, its click
// target, the label on the first row and the chevron on the second.
void drawButtonFrame(UIFrame& frame, const Rect& segment, bool isOpen, AppCommand command, const core::Text& label) {
    const ThemeStyles& s = frame.styles;
    // The highlight is filled first so the label and chevron are painted over it.
    if (isOpen) frame.canvas.fill(segment, s.selectedFocused);
    frame.hits.add(segment, HitRegion::pressing(actions(AppAction::Command{command})));
    // The label starts one column in, and width minus 4 keeps it clear of the chevron two columns
    // from the right edge: a segment from 0 with maxX 20 gives a label up to 16 columns and a
    // chevron at column 18.
    frame.canvas.draw(frame.text(label), Point{segment.minX() + 1, 0}, s.toolbarLabel, segment.size.width - 4);
    frame.canvas.draw(isOpen ? chevronUp : chevronDown, Point{segment.maxX() - 2, 1}, s.toolbarLabel);
}

void drawRepository(UIFrame& frame, const features::AppState& state, const features::WorkspaceState& ws,
                    const Rect& segment) {
    drawButtonFrame(frame, segment, overlayIs(state, Overlay::Kind::repositories), AppCommand::openRepositoryPicker,
                    core::Text::currentRepository());
    // Row 1 carries the value: the visibility glyph, a space, then the name with controls made
    // visible, clipped like the label.
    std::string value(visibilityGlyph(state, ws));
    value += ' ';
    value += terminal::TextSlicing::withVisibleControls(ws.name);
    frame.canvas.draw(value, Point{segment.minX() + 1, 1}, frame.styles.toolbarValue, segment.size.width - 4);
}

void drawBranch(UIFrame& frame, const features::AppState& state, const features::WorkspaceState& ws,
                const Rect& segment) {
    const ThemeStyles& s = frame.styles;
    drawButtonFrame(frame, segment, overlayIs(state, Overlay::Kind::branches), AppCommand::openBranchPicker,
                    core::Text::currentBranch());
    // Before the first status is loaded the branch is unknown, so an ellipsis stands in its place.
    const std::string branch =
        ws.isStatusLoaded ? terminal::TextSlicing::withVisibleControls(ws.currentBranch()) : std::string("\u2026");
    const std::string value = "\u2387 " + branch;
    // A mark needs a checks summary, and a summary in the none state still gives no mark.
    const auto mark = ws.sync.checks ? checkMark(*ws.sync.checks, s, s.toolbarValue) : std::nullopt;
    // With a mark, the text gives up two more columns so the glyph has room.
    frame.canvas.draw(value, Point{segment.minX() + 1, 1}, s.toolbarValue, segment.size.width - (mark ? 6 : 4));
    if (mark) {
        // The mark goes one column after the text but never right of maxX - 4, keeping it clear of
        // the chevron: minX 30 and an 8-column value give x 40, while a clipped long name is
        // capped.
        const std::int64_t x =
            std::min(segment.minX() + 2 + terminal::DisplayWidth::width(value), segment.maxX() - 4);
        frame.canvas.draw(mark->glyph, Point{x, 1}, mark->style);
    }
}

void drawSync(UIFrame& frame, const features::AppState& state, const features::WorkspaceState& ws,
              const Rect& segment) {
    // Segments of six columns or fewer draw nothing, not even a click target.
    if (segment.size.width <= 6) return;
    // Before the first status the upstream is unknown: the button would offer
    // to publish a branch that may well have one, so it waits, blank.
    // So it does after a switch until the new branch's status is in: what
    // is known of the upstream, ahead and behind is the old branch's.
    // A sync shows until its outcome lands, counts and toast with it.
    const auto activity = ws.sync.shownActivity();
    if ((!ws.isStatusLoaded || ws.branchAwaitsStatus) && !activity) return;
    const ThemeStyles& s = frame.styles;
    // The click target is added before either drawing path, so the button answers clicks both
    // while a sync runs and while idle.
    frame.hits.add(segment, HitRegion::pressing(actions(AppAction::Command{AppCommand::sync})));
    const std::int64_t room = segment.size.width - 4;
    // Text starts three columns in; columns 1 and 2 hold the icon or spinner frame and a space.
    const Point first{segment.minX() + 3, 0};
    const Point second{segment.minX() + 3, 1};
    if (activity) {
        std::string frameText(spinnerFrame(frame.tick));
        frameText += ' ';
        frame.canvas.draw(frameText, Point{segment.minX() + 1, 0}, s.toolbarValue);
        frame.canvas.draw(frame.text(activityText(*activity)), first, s.toolbarValue, room);
        frame.canvas.draw(frame.text(core::Text::spinnerWorking()), second, s.toolbarLabel, room);
        return;
    }
    // The context is copied and stamped with the state's time, so relative wording in the title or
    // subtitle counts from now.
    core::SyncContext context = ws.syncContext();
    context.now = state.now;
    const core::SyncButtonModel model = core::SyncButtonRules::model(context);
    frame.canvas.draw(syncIcon(model.action), Point{segment.minX() + 1, 0}, s.toolbarValue);
    // Cut between words, never inside one ("3 minutes a").
    frame.canvas.draw(terminal::TextTruncation::wholeWords(frame.text(model.title), room), first, s.toolbarValue, room);
    frame.canvas.draw(terminal::TextTruncation::wholeWords(frame.text(model.subtitle), room), second, s.toolbarLabel,
                      room);
}

}  // namespace

// Pending, success and failure give ●, ✓ and ✗ in the theme's warning, success and danger colours
// over the given base style; the none state gives no mark.
std::optional<CheckMark> checkMark(const core::CheckSummary& summary, const ThemeStyles& styles, const Style& base) {
    const Theme& t = styles.theme;
    switch (summary.state()) {
        case core::CheckSummary::State::none: return std::nullopt;
        case core::CheckSummary::State::pending: return CheckMark{"\u25CF", base.with(t.warning.color(), std::nullopt)};
        case core::CheckSummary::State::success: return CheckMark{"\u2713", base.with(t.success.color(), std::nullopt)};
        case core::CheckSummary::State::failure: return CheckMark{"\u2717", base.with(t.danger.color(), std::nullopt)};
    }
    return std::nullopt;
}

void draw(UIFrame& frame, const features::AppState& state, const features::WorkspaceState& workspace,
          const WorkspaceLayout& layout) {
    const ThemeStyles& s = frame.styles;
    const std::int64_t width = frame.canvas.bounds().size.width;
    // Rows 0 and 1 are the toolbar band and row 2 is its border.
    frame.canvas.fill(Rect(0, 0, width, 2), s.toolbar);
    frame.canvas.horizontalLine(2, 0, width, s.border);
    const Style divider = s.border.with(std::nullopt, s.theme.surfaceRaised.color());
    // A divider sits at the right edge of every segment but the last; writing i + 1 < size keeps
    // an empty list from wrapping the unsigned count.
    for (std::size_t i = 0; i + 1 < layout.segments.size(); ++i) {
        frame.canvas.verticalLine(layout.segments[i].maxX(), 0, 2, divider);
    }
    // With fewer than three segments only the band, border and dividers appear.
    if (layout.segments.size() < 3) return;
    drawRepository(frame, state, workspace, layout.segments[0]);
    drawBranch(frame, state, workspace, layout.segments[1]);
    drawSync(frame, state, workspace, layout.segments[2]);
}

}  // namespace tarv::ui::ToolbarView
