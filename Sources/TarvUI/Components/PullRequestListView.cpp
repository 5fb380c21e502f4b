/*
 * Fills the pull request picker's list area from the state of its pull request list. draw chooses
 * by the variant: a loaded, non-empty list goes to rows. Every other case, including a loaded
 * empty list and any state not matched, goes to message with a fixed or failure text. rows draws
 * one line per visible pull request with an optional checks mark, the number and title, and meta's
 * author, draft and age on the right. It keeps the list's last row for the signed-in login.
 */
#include "TarvUI/Components/PullRequestListView.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include "TarvCore/Localization/RelativeTime.hpp"
#include "TarvFeatures/App/AppState.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/ToolbarView.hpp"

namespace tarv::ui::PullRequestListView {

using core::AppCommand;
using features::PullRequestList;
using terminal::Point;
using terminal::Rect;

namespace {

// Draws the wrapped text and, when asked, a sign-in button one blank row below it. The button is
// left out when it would not fit. With a height of 5, text wrapping to 3 lines puts the button on
// row 4, while 4 lines give 4 + 1 >= 5 and no button.
void message(UIFrame& frame, const Rect& list, const core::Text& text, bool signInButton) {
    const std::int64_t lines = DialogFrame::drawWrapped(frame, frame.text(text), list.origin, list.size.width,
                                                        list.size.height, frame.styles.popoverDim);
    if (!signInButton || lines + 1 >= list.size.height) return;
    DialogFrame::drawButton(frame,
                            {frame.text(core::Text::command(AppCommand::signInGitHub)), frame.styles.button,
                             {features::AppAction(features::AppAction::Command{AppCommand::signInGitHub})}},
                            list.minX(), list.minY() + lines + 1);
}

// Built as "@author · draft · age". An updatedAt below 1 leaves the age out rather than measuring
// from zero.
std::string meta(const UIFrame& frame, const features::AppState& state, const core::PullRequest& pr) {
    std::string text = "@" + pr.author;
    if (pr.isDraft) text += " \u00B7 " + frame.text(core::Text::pullRequestDraft());
    if (pr.updatedAt >= 1) {
        text += " \u00B7 " + frame.text(core::Text::relative(core::RelativeTime::between(pr.updatedAt, state.now)));
    }
    return text;
}

void rows(UIFrame& frame, const features::AppState& state, const features::BranchPickerState& picker,
          const std::vector<core::PullRequest>& pulls, const Rect& list) {
    // One row shorter than the list, so the signed-in line below never overlaps a pull request.
    // The viewport is at least 1 even when the list has no rows.
    const Rect area(list.minX(), list.minY(), list.size.width, std::max<std::int64_t>(list.size.height - 1, 0));
    frame.viewports.picker = std::max<std::int64_t>(area.size.height, 1);
    DialogFrame::listArea(frame, area);
    const auto count = static_cast<std::int64_t>(pulls.size());
    // The scroll offset is clamped to 0..count, so an offset past the end draws nothing instead of
    // indexing out of range.
    const std::int64_t first = std::min(std::max<std::int64_t>(picker.list.offset, 0), count);
    for (std::int64_t k = 0; k < area.size.height && first + k < count; ++k) {
        const std::int64_t i = first + k;
        const auto& pr = pulls[static_cast<std::size_t>(i)];
        const Rect row(area.minX(), area.minY() + k, area.size.width, 1);
        // i is the index into the full list, which is what the selection is compared against.
        const terminal::Style style = DialogFrame::listRow(frame, row, i, picker.list.selected);
        const std::string right = meta(frame, state, pr);
        // The checks mark goes in column 1 only when checks are known for this number and
        // checkMark yields a glyph.
        if (const auto checks = picker.pullRequestChecks.find(pr.number); checks != picker.pullRequestChecks.end()) {
            if (const auto mark = ToolbarView::checkMark(checks->second, frame.styles, style)) {
                frame.canvas.draw(mark->glyph, Point{row.minX() + 1, row.minY()}, mark->style);
            }
        }
        // The title starts at column 3 and gets what is left after the right-hand text and four
        // columns. A 60-column row with 20 columns of meta leaves 36, and never less than 1.
        frame.canvas.draw("#" + std::to_string(pr.number) + " " + terminal::TextSlicing::withVisibleControls(pr.title), Point{row.minX() + 3, row.minY()}, style,
                          std::max<std::int64_t>(row.size.width - terminal::DisplayWidth::width(right) - 4, 1));
        frame.canvas.drawRightAligned(right, row.maxX() - 1, row.minY(),
                                      style.with(frame.styles.theme.textSecondary.color(), std::nullopt));
    }
    // Drawn on the list's last row, which the row area left free.
    if (state.session) {
        frame.canvas.draw(frame.text(core::Text::signedInAs(state.session->login)), Point{list.minX(), list.maxY() - 1},
                          frame.styles.popoverDim, list.size.width);
    }
}

}  // namespace

void draw(UIFrame& frame, const features::AppState& state, const features::BranchPickerState& picker,
          const Rect& list) {
    const auto& value = picker.pullRequests.value;
    if (const auto* loaded = std::get_if<PullRequestList::Loaded>(&value)) {
        if (loaded->pullRequests.empty()) {
            message(frame, list, core::Text::pullRequestsEmpty(), false);
        } else {
            rows(frame, state, picker, loaded->pullRequests, list);
        }
    } else if (const auto* failed = std::get_if<PullRequestList::Failed>(&value)) {
        // A failure shows its own message, with no button.
        message(frame, list, failed->message, false);
    } else if (std::holds_alternative<PullRequestList::SignedOut>(value)) {
        // Only the signed-out case offers the sign-in button.
        message(frame, list, core::Text::pullRequestsSignIn(), true);
    } else if (std::holds_alternative<PullRequestList::NotGitHub>(value)) {
        message(frame, list, core::Text::pullRequestsNotGitHub(), false);
    } else {
        message(frame, list, core::Text::loading(), false);
    }
}

}  // namespace tarv::ui::PullRequestListView
