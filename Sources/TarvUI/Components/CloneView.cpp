/*
 * Draws the clone dialog: a URL field, the GitHub repository list or a sign-in hint, a destination
 * field, a status area and the clone and cancel buttons. draw first reserves the bottom row for
 * the buttons, then stacks the rest from the top with a RowStack. It sizes the list from the
 * screen height so the fields below it stay on screen. The list shows whatever state the remote
 * list is in (failed, loading or loaded); when loaded, it draws the prompt's matches with
 * selection and scrolling taken from prompt.list. Only the focused field keeps the text cursor.
 */
#include "TarvUI/Components/CloneView.hpp"

#include <algorithm>
#include <string>
#include <variant>

#include "TarvFeatures/Overlay/ClonePromptState.hpp"
#include "TarvTerminal/Geometry/Layout.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Text/TextWrapping.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/ToolbarView.hpp"

namespace tarv::ui::CloneView {

using features::AppAction;
using features::ClonePromptState;
using features::GitHubRepositoryList;
using features::OverlayAction;
using terminal::Point;
using terminal::Rect;

namespace {

// Passed as the URL field's placeholder.
constexpr std::string_view urlSample = "owner/name  \u00B7  git@github.com:owner/name.git";

// A field of the form; a click on the one without the focus moves it there.
void field(UIFrame& frame, const Rect& rect, const core::EditableText& text, bool focused,
           std::optional<std::string> placeholder) {
    // textField may move the cursor; for the unfocused field the earlier cursor is put back, so
    // only the focused field shows it.
    const auto cursor = frame.cursor;
    DialogFrame::textField(frame, rect, text, placeholder);
    if (!focused) {
        frame.cursor = cursor;
        frame.hits.add(rect, HitRegion::pressing({AppAction(OverlayAction::SwitchCloneField{})}));
    }
}

void rows(UIFrame& frame, const ClonePromptState& prompt, const std::vector<core::GitHubRepository>& matches,
          const Rect& list) {
    const ThemeStyles& s = frame.styles;
    // The first row is the header; the rest holds the scrolled rows.
    terminal::Layout::RowStack stack(list);
    const Rect header = stack.take();
    const Rect area = stack.rest();
    frame.canvas.draw(frame.text(matches.empty() ? core::Text::cloneNoMatches() : core::Text::cloneYourRepositories()),
                      header.origin, s.popoverDim, header.size.width);
    // The viewport is the list area's height, at least 1.
    frame.viewports.picker = std::max<std::int64_t>(area.size.height, 1);
    DialogFrame::listArea(frame, area);
    // visibleRange gives the indices to show from prompt.list's offset, given the number of
    // matches and the rows available; row i sits i - lowerBound rows below the area's top.
    const auto range = prompt.list.visibleRange(static_cast<std::int64_t>(matches.size()), area.size.height);
    for (std::int64_t i = range.lowerBound; i < range.upperBound; ++i) {
        const auto& repository = matches[static_cast<std::size_t>(i)];
        const Rect row(area.minX(), area.minY() + (i - range.lowerBound), area.size.width, 1);
        const terminal::Style style =
            prompt.list.selected == i ? DialogFrame::highlighted(s) : s.popover;
        frame.canvas.fill(row, style);
        // A press selects the row; a double press selects it and submits the form.
        HitRegion region = HitRegion::pressing({AppAction(OverlayAction::Select{i})});
        region.doublePress = {AppAction(OverlayAction::Select{i}), AppAction(OverlayAction::Submitted{})};
        region.scroll = HitRegion::ScrollTarget::overlayList();
        frame.hits.add(row, std::move(region));
        const std::string label =
            frame.text(repository.isPrivate ? core::Text::repositoryPrivate() : core::Text::repositoryPublic());
        // A lock glyph marks a private repository and a globe a public one. The visibility word is
        // right-aligned, and the name stops two columns short of it.
        const std::string glyph = repository.isPrivate ? "\U0001F512" : "\U0001F310";
        frame.canvas.draw(" " + glyph + " " + terminal::TextSlicing::withVisibleControls(repository.fullName), row.origin, style,
                          std::max<std::int64_t>(row.size.width - terminal::DisplayWidth::width(label) - 2, 1));
        frame.canvas.drawRightAligned(label, row.maxX() - 1, row.minY(),
                                      style.with(s.theme.textSecondary.color(), std::nullopt));
    }
}

void repositories(UIFrame& frame, const ClonePromptState& prompt, const Rect& list) {
    // What is drawn depends on the state of the remote list: a failure's message wrapped in the
    // error style over the whole list, a loading note, or the matching rows. Any other state draws
    // nothing here.
    const auto& remote = prompt.remote.value;
    if (const auto* failed = std::get_if<GitHubRepositoryList::Failed>(&remote)) {
        DialogFrame::drawWrapped(frame, frame.text(failed->message), list.origin, list.size.width, list.size.height,
                                 DialogFrame::error(frame.styles));
    } else if (std::holds_alternative<GitHubRepositoryList::Loading>(remote)) {
        frame.canvas.draw(frame.text(core::Text::cloneLoadingRepositories()), list.origin, frame.styles.popoverDim,
                          list.size.width);
    } else if (std::holds_alternative<GitHubRepositoryList::Loaded>(remote)) {
        rows(frame, prompt, prompt.matches(), list);
    }
}

// The progress or the failure in the rows left above the buttons.
void status(UIFrame& frame, const ClonePromptState& prompt, const Rect& rows) {
    // With no rows left above the buttons, there is nothing to show.
    if (rows.size.height <= 0) return;
    // While cloning, a spinner frame chosen by frame.tick is drawn with the cloning note two
    // columns to its right; otherwise any error is wrapped over at most two rows.
    if (prompt.isCloning) {
        frame.canvas.draw(std::string(ToolbarView::spinnerFrame(frame.tick)) + " ", rows.origin, frame.styles.popover);
        frame.canvas.draw(frame.text(core::Text::cloning()), Point{rows.minX() + 2, rows.minY()}, frame.styles.popover);
    } else if (prompt.error) {
        DialogFrame::drawWrapped(frame, frame.text(*prompt.error), rows.origin, rows.size.width,
                                 std::min<std::int64_t>(2, rows.size.height), DialogFrame::error(frame.styles));
    }
}

}  // namespace

void draw(UIFrame& frame, const ClonePromptState& prompt) {
    const terminal::Size screen = frame.canvas.bounds().size;
    // When signed out, the list shrinks to one row that holds the sign-in hint.
    const bool signedOut = std::holds_alternative<GitHubRepositoryList::SignedOut>(prompt.remote.value);
    // Otherwise the list wants the screen height less 22, held between 3 and 10, plus 2. That
    // gives 8 + 2 = 10 rows on a 30-row screen, 12 on a 50-row one and 5 on a 20-row one.
    const std::int64_t wanted =
        signedOut ? 1 : std::min<std::int64_t>(10, std::max<std::int64_t>(3, screen.height - 22)) + 2;
    // The box is at most 80 wide and four columns short of the screen. Its height is the list's
    // plus 13, capped at two rows short of the screen.
    const Rect box = DialogFrame::centred(screen, std::min<std::int64_t>(screen.width - 4, 80),
                                          std::min<std::int64_t>(screen.height - 2, wanted + 13));
    terminal::Layout::RowStack rows(DialogFrame::open(frame, box, frame.text(core::Text::cloneTitle())));
    // The bottom row goes to the buttons before anything else, so rows taken from the top never
    // reach it.
    const Rect buttons = rows.takeBottom();
    const ThemeStyles& s = frame.styles;
    const bool onURL = prompt.field == ClonePromptState::Field::url;
    frame.canvas.draw(frame.text(core::Text::cloneURLPrompt()), rows.take().origin, s.popoverDim);
    field(frame, rows.take(), prompt.url, onURL, std::string(urlSample));
    rows.skip();
    // The list shrinks (to a header and one row at least) before the
    // destination field would reach the buttons; below the list come a
    // blank row, the destination's label and field, a blank row, two
    // status rows and a blank row.
    const std::int64_t belowList = 7;
    // With wanted at 10 and 14 rows left, the list gets min(10, 14 - 7) = 7; it never drops below
    // 2, however few rows remain.
    const Rect list = rows.take(
        signedOut ? 1 : std::max<std::int64_t>(std::min(wanted, rows.rest().size.height - belowList), 2));
    if (signedOut) {
        frame.canvas.draw(frame.text(core::Text::cloneSignInHint()), list.origin, s.popoverDim, list.size.width);
    } else {
        repositories(frame, prompt, list);
    }
    rows.skip();
    frame.canvas.draw(frame.text(core::Text::cloneDestinationPrompt()), rows.take().origin, s.popoverDim);
    // The destination field has the focus whenever the URL field does not.
    field(frame, rows.take(), prompt.destination, !onURL, std::nullopt);
    rows.skip();
    // The status gets whatever rows remain between the destination field and the buttons.
    status(frame, prompt, rows.rest());
    DialogFrame::drawButtons(
        frame, {DialogFrame::submit(frame, core::Text::buttonClone()), DialogFrame::cancel(frame)}, buttons);
}

}  // namespace tarv::ui::CloneView
