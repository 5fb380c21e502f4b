/*
 * Draws the branch picker popover: a title set by the picker's mode, a tab row for branches and
 * pull requests, a filter line with a new-branch button, the list, and a footer with merge and
 * rebase buttons on the branches tab of the switch mode. draw sizes the box from the workspace
 * layout's second segment. Each helper then paints its own rows of the inner rect and registers
 * hit regions that send overlay actions or app commands. Branches come grouped into sections by
 * BranchRows, while picker.list.offset and picker.list.selected count branch rows across all
 * sections, titles left out; branchList maps them back. Pull requests are drawn by
 * PullRequestListView in the same list rect.
 */
#include "TarvUI/Components/BranchPickerView.hpp"

#include <algorithm>
#include <string>

#include "TarvCore/Localization/RelativeTime.hpp"
#include "TarvFeatures/App/AppState.hpp"
#include "TarvFeatures/Branches/BranchRows.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Text/TextTruncation.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/PopoverView.hpp"
#include "TarvUI/Components/PullRequestListView.hpp"

namespace tarv::ui::BranchPickerView {

using core::AppCommand;
using features::AppAction;
using features::BranchPickerState;
using features::OverlayAction;
using terminal::DisplayWidth::width;
using terminal::Point;
using terminal::Rect;
using Mode = BranchPickerState::Mode;
using Tab = BranchPickerState::Tab;

namespace {

// Wraps an app command as the action that a button or context menu entry sends.
AppAction command(AppCommand c) { return AppAction(AppAction::Command{c}); }

// Merge and rebase titles name the current branch; the switch mode uses the plain branches title.
core::Text title(Mode mode, const std::string& current) {
    switch (mode) {
    case Mode::merge: return core::Text::mergeIntoTitle(current);
    case Mode::rebase: return core::Text::rebaseOntoTitle(current);
    case Mode::deleteBranch: return core::Text::deleteBranchPickerTitle();
    case Mode::switchBranch: break;
    }
    return core::Text::branchesTitle();
}

// The first inner row holds two tab labels, the active one bold and underlined in the border style
// and the other dim; each label is also a hit region that switches to its tab.
void tabs(UIFrame& frame, const BranchPickerState& picker, const Rect& inner) {
    const ThemeStyles& s = frame.styles;
    const terminal::Style active = s.popoverBorder.with(
        std::nullopt, std::nullopt, terminal::Attributes{terminal::Attributes::bold, terminal::Attributes::underline});
    const std::string branches = frame.text(core::Text::branchesTitle());
    const std::string pulls = frame.text(core::Text::pullRequestsTitle());
    const Point first = inner.origin;
    // The second label starts three columns past the end of the first: with a first label 8
    // columns wide at x 10, the second begins at x 21.
    const Point second{inner.minX() + width(branches) + 3, inner.minY()};
    frame.canvas.draw(branches, first, picker.tab == Tab::branches ? active : s.popoverDim);
    frame.canvas.draw(pulls, second, picker.tab == Tab::pullRequests ? active : s.popoverDim);
    frame.hits.add(Rect(first, terminal::Size{width(branches), 1}),
                   HitRegion::pressing({AppAction(OverlayAction::SetBranchTab{Tab::branches})}));
    frame.hits.add(Rect(second, terminal::Size{width(pulls), 1}),
                   HitRegion::pressing({AppAction(OverlayAction::SetBranchTab{Tab::pullRequests})}));
}

void filterLine(UIFrame& frame, const BranchPickerState& picker, const Rect& inner) {
    // The row below the tabs holds a search glyph in its first two columns, then the filter field,
    // then the new-branch button flush with the right edge.
    const std::int64_t y = inner.minY() + 1;
    frame.canvas.draw("\u2315 ", Point{inner.minX(), y}, frame.styles.popoverDim);
    const std::string label = frame.text(core::Text::newBranchTitle());
    const std::int64_t buttonWidth = DialogFrame::buttonWidth(label);
    DialogFrame::drawButton(frame, {label, DialogFrame::secondary(frame.styles), {command(AppCommand::newBranch)}},
                            inner.maxX() - buttonWidth, y);
    // The field takes what the glyph and button leave, less one spare column, and is at least 1
    // wide: with an inner width of 50 and a 14-column button, it spans 33 columns from x+2 and
    // ends one column before the button at x+36.
    const Rect field(inner.minX() + 2, y, std::max<std::int64_t>(inner.size.width - 3 - buttonWidth, 1), 1);
    // textField may move the cursor; on the pull-requests tab the earlier cursor is put back, so
    // only the branches tab shows it in the filter.
    const auto cursor = frame.cursor;
    DialogFrame::textField(frame, field, picker.filter, frame.text(core::Text::filterPlaceholder()));
    if (picker.tab != Tab::branches) frame.cursor = cursor;
}

void footer(UIFrame& frame, const std::string& current, const Rect& inner) {
    // The footer takes the last three inner rows: a rule, then the merge and rebase buttons on the
    // last two.
    frame.canvas.horizontalLine(inner.maxY() - 3, inner.minX(), inner.size.width, frame.styles.popoverDim);
    // Each label's text is cut to the inner width less six columns, and the glyph goes in front of
    // it.
    const std::int64_t words = inner.size.width - 6;
    const auto button = [&](std::string_view glyph, const core::Text& text, AppCommand c, std::int64_t y) {
        const std::string label = std::string(glyph) + terminal::TextTruncation::tail(frame.text(text), words);
        DialogFrame::drawButton(frame, {label, DialogFrame::secondary(frame.styles), {command(c)}}, inner.minX(), y);
    };
    button("\u2442 ", core::Text::mergePickerButton(current), AppCommand::mergeBranch, inner.maxY() - 2);
    button("\u2934 ", core::Text::rebasePickerButton(current), AppCommand::rebaseBranch, inner.maxY() - 1);
}

void branchRow(UIFrame& frame, const features::AppState& state, const BranchPickerState& picker,
               const core::Branch& branch, std::int64_t index, const Rect& row) {
    // listRow paints the row, highlighted when index is the selected one, and gives back the style
    // for the row's text.
    const terminal::Style style = DialogFrame::listRow(frame, row, index, picker.list.selected);
    // Rows take clicks only in the switch mode and only for local branches; remote rows, and every
    // row in the merge, rebase and delete modes, get no hit region here.
    if (picker.mode == Mode::switchBranch && !branch.isRemote) {
        HitRegion region = HitRegion::pressing({AppAction(OverlayAction::Select{index}),
                                                AppAction(OverlayAction::ActivateSelection{})});
        region.scroll = HitRegion::ScrollTarget::overlayList();
        // The context menu first selects the row, then offers rename and create pull request for
        // the current branch, or rename and delete for any other, under the branch's name.
        region.context = HitRegion::Context{
            {AppAction(OverlayAction::Select{index})},
            branch.isCurrent ? std::vector<AppCommand>{AppCommand::renameBranch, AppCommand::createPullRequest}
                             : std::vector<AppCommand>{AppCommand::renameBranch, AppCommand::deleteBranch},
            branch.name};
        frame.hits.add(row, std::move(region));
    }
    // A timestamp below 1 shows no date.
    const std::string date =
        branch.lastCommitTimestamp >= 1
            ? frame.text(core::Text::relative(core::RelativeTime::between(branch.lastCommitTimestamp, state.now)))
            : std::string();
    const std::string label = std::string(" ") + (branch.isCurrent ? "\u2713" : "\u2387") + " " +
                              terminal::TextSlicing::withVisibleControls(branch.name);
    // The name stops two columns short of the date; with no date it keeps two columns clear of the
    // right edge, and it never gets less than 1 column.
    frame.canvas.draw(label, row.origin, style, std::max<std::int64_t>(row.size.width - width(date) - 2, 1));
    // The date ends one column before the row's right edge, in the secondary text colour on the
    // row's own background.
    frame.canvas.drawRightAligned(date, row.maxX() - 1, row.minY(),
                                  style.with(frame.styles.theme.textSecondary.color(), std::nullopt));
}

void branchList(UIFrame& frame, const features::AppState& state, const BranchPickerState& picker, const Rect& list) {
    // One section per group of filtered branches; each section drawn adds a title row above its
    // branches.
    const auto sections = features::BranchRows::sections(state.workspace->branches, picker.filter.text());
    // The viewport counts branch rows only: the list height less one row per section title, at
    // least 1.
    frame.viewports.picker =
        std::max<std::int64_t>(list.size.height - static_cast<std::int64_t>(sections.size()), 1);
    DialogFrame::listArea(frame, list);
    if (sections.empty()) {
        frame.canvas.draw(frame.text(core::Text::emptyList()), list.origin, frame.styles.popoverDim);
        return;
    }
    const terminal::Style titleStyle =
        frame.styles.popover.with(std::nullopt, std::nullopt, terminal::Attributes{terminal::Attributes::bold});
    // base is the flat index of the section's first branch, in the same numbering picker.list uses
    // for offset and selection.
    std::int64_t base = 0;
    std::int64_t y = list.minY();
    for (const auto& section : sections) {
        if (y >= list.maxY()) break;
        const auto count = static_cast<std::int64_t>(section.branches.size());
        // Rows above the scroll offset are skipped. With sections of 3 and 5 branches and an
        // offset of 4, the first section is left out with its title (4 is not below 3), and the
        // second starts at its branch 1, flat index 4.
        const std::int64_t firstVisible = std::max<std::int64_t>(picker.list.offset - base, 0);
        if (firstVisible < count) {
            frame.canvas.draw(frame.text(section.title), Point{list.minX(), y++}, titleStyle, list.size.width);
            for (std::int64_t k = firstVisible; k < count && y < list.maxY(); ++k, ++y) {
                branchRow(frame, state, picker, section.branches[static_cast<std::size_t>(k)], base + k,
                          Rect(list.minX(), y, list.size.width, 1));
            }
        }
        base += count;
    }
}

}  // namespace

void draw(UIFrame& frame, const features::AppState& state, const BranchPickerState& picker,
          const WorkspaceLayout& layout) {
    // Nothing is drawn without an open workspace.
    if (!state.workspace) return;
    const terminal::Size screen = frame.canvas.bounds().size;
    // The box lines up with the layout's second segment when there is one; otherwise a default
    // Rect is used.
    const Rect segment = layout.segments.size() > 1 ? layout.segments[1] : Rect();
    // The left edge moves left as far as needed to keep 54 columns on screen. On a 120-column
    // screen with the segment at x 30 and 40 wide, x is min(30, 66) = 30 and the width is min(89,
    // 60) = 60. The box starts at row 2 and is at most 22 rows tall and four short of the screen.
    const std::int64_t x = std::min(segment.minX(), std::max<std::int64_t>(screen.width - 54, 0));
    const Rect box(x, 2, std::min<std::int64_t>(screen.width - x - 1, std::max<std::int64_t>(segment.size.width + 20, 54)),
                   std::min<std::int64_t>(screen.height - 4, 22));
    // Shown as every name in a text is (UIFrame::text).
    const std::string& current = state.workspace->currentBranch();
    // The backdrop goes down first, so the popover and everything after it is drawn over it.
    DialogFrame::backdrop(frame);
    const Rect inner = PopoverView::draw(frame, box, frame.text(title(picker.mode, current)));
    // With fewer than 5 inner rows, only the frame and title are shown.
    if (inner.size.height < 5) return;
    tabs(frame, picker, inner);
    filterLine(frame, picker, inner);
    // The footer needs the switch mode, the branches tab and at least 10 inner rows, so the list
    // always keeps at least 4 rows.
    const bool hasFooter =
        picker.mode == Mode::switchBranch && picker.tab == Tab::branches && inner.size.height >= 10;
    if (hasFooter) footer(frame, current, inner);
    // The list starts on the fourth inner row, below the tabs, the filter and a row left empty,
    // and gives up three rows when the footer is shown.
    const Rect list(inner.minX(), inner.minY() + 3, inner.size.width,
                    std::max<std::int64_t>(inner.size.height - 3 - (hasFooter ? 3 : 0), 0));
    // The pull-requests tab is drawn into the same list rect.
    if (picker.tab == Tab::pullRequests) {
        PullRequestListView::draw(frame, state, picker, list);
        return;
    }
    branchList(frame, state, picker, list);
}

}  // namespace tarv::ui::BranchPickerView
