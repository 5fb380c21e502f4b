/*
 * Draws three modal dialogs: the discard confirmation, the branch-deletion confirmation, and a
 * scrollable message with optional fix buttons. Each one sizes a box from the screen size and its
 * wrapped text, then calls DialogFrame::open to get the content rectangle c. It writes its lines
 * from c.minY() + 1 downward and places its buttons on the last rows of c, stopping the text early
 * so those rows stay free. The message dialog also records its visible and total line counts in
 * frame.viewports, and it clamps its list offset so that a window of lines always fits.
 */
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "TarvFeatures/Overlay/DeleteBranchState.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Text/TextTruncation.hpp"
#include "TarvTerminal/Text/TextWrapping.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/DialogViews.hpp"

namespace tarv::ui::DialogViews {

using features::OverlayAction;
using terminal::Point;
using terminal::Rect;
using terminal::TextWrapping::wrap;

namespace {

// This is the confirm button (label with the ⏎ key, Confirm action) restyled in the danger
// colours.
DialogFrame::Button dangerConfirm(const UIFrame& frame, const core::Text& text) {
    DialogFrame::Button button = DialogFrame::confirm(frame, text);
    button.style = DialogFrame::danger(frame.styles);
    return button;
}

// Text from outside (git's or a server's lines) broken into lines of at
// most `width` columns. Each line keeps its indentation (a tab as four
// columns) on every piece; a carriage return ends a line.
std::vector<std::string> detailLines(std::string_view text, std::int64_t width) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // Using <= runs the loop once more after a trailing line break, and once for empty text.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        std::string indent;
        std::size_t i = 0;
        for (; i < line.size() && (line[i] == ' ' || line[i] == '\t'); ++i) indent += line[i] == '\t' ? "    " : " ";
        // Indentation is capped at half the width, so deeply indented lines still get room for
        // their text. The remaining width is never below 1. Example: width 60 and "\tfoo" give 4
        // spaces of indent and 56 columns for "foo".
        if (static_cast<std::int64_t>(indent.size()) > width / 2) indent.resize(static_cast<std::size_t>(width / 2));
        const std::int64_t rest = std::max<std::int64_t>(width - static_cast<std::int64_t>(indent.size()), 1);
        for (auto& piece : wrap(line.substr(i), rest)) out.push_back(indent + piece);
        // A CRLF pair is skipped as one break; a lone '\r' or '\n' ends the line by itself.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return out;
}

}  // namespace

void confirmDiscard(UIFrame& frame, const std::vector<core::FileChange>& files) {
    const terminal::Size screen = frame.canvas.bounds().size;
    const auto count = static_cast<std::int64_t>(files.size());
    // At most four paths are listed; the rest are counted on the "… +N" line.
    const std::int64_t shown = std::min<std::int64_t>(count, 4);
    const Rect box = DialogFrame::centred(screen, std::min<std::int64_t>(screen.width - 2, 64),
                                          std::min<std::int64_t>(screen.height - 2, shown + 10));
    const Rect c = DialogFrame::open(frame, box, frame.text(core::Text::discardTitle()));
    std::int64_t y = c.minY() + 1;
    for (const auto& line : wrap(frame.text(core::Text::discardBody(count)), c.size.width)) {
        frame.canvas.draw(line, Point{c.minX(), y++}, frame.styles.popover);
    }
    y += 1;
    for (std::int64_t i = 0; i < shown; ++i) {
        // Rows from c.maxY() - 2 down are kept for the buttons, so paths that would reach them are
        // skipped.
        if (y >= c.maxY() - 2) continue;
        // Control characters in a name stay visible ("a<LF>b" is not "ab").
        const std::string path = terminal::TextTruncation::middle(
            terminal::TextSlicing::withVisibleControls(files[static_cast<std::size_t>(i)].path), c.size.width - 3,
            std::nullopt);
        frame.canvas.draw("\u2022 " + path, Point{c.minX(), y++}, frame.styles.popoverDim);
    }
    if (count > 4) {
        // For example, 7 files list four paths and then "… +3".
        frame.canvas.draw("\u2026 +" + std::to_string(count - 4), Point{c.minX(), y}, frame.styles.popoverDim);
    }
    // Confirm is drawn in the danger style and placed first, followed by cancel on the last row of
    // c.
    DialogFrame::drawButtons(frame, {dangerConfirm(frame, core::Text::discardConfirm()), DialogFrame::cancel(frame)},
                             c.minX(), c.maxY() - 1);
}

void confirmDeleteBranch(UIFrame& frame, const features::DeleteBranchState& prompt) {
    const terminal::Size screen = frame.canvas.bounds().size;
    // Shown as every name in a text is (UIFrame::text).
    const std::string& name = prompt.name;
    const core::Text body =
        prompt.needsForce ? core::Text::deleteBranchForceBody(name, prompt.keptIn, prompt.unmergedInto, prompt.heldBy)
                          : core::Text::deleteBranchBody(name, prompt.keptIn);
    // The text is wrapped before the box is sized, so the box height follows the line count. On an
    // 80-column screen it wraps at 62 columns inside a 68-column box.
    const auto lines = wrap(frame.text(body), std::min<std::int64_t>(screen.width - 8, 62));
    const auto lineCount = static_cast<std::int64_t>(lines.size());
    const Rect box = DialogFrame::centred(screen, std::min<std::int64_t>(screen.width, 72) - 4,
                                          std::min<std::int64_t>(lineCount + 6, screen.height - 2));
    const Rect c = DialogFrame::open(frame, box, frame.text(core::Text::deleteBranchTitle(name)));
    // Three rows of c are kept free: one above the text, and the button row with a blank row
    // before it.
    for (std::int64_t i = 0; i < lineCount && i < c.size.height - 3; ++i) {
        frame.canvas.draw(lines[static_cast<std::size_t>(i)], Point{c.minX(), c.minY() + 1 + i}, frame.styles.popover);
    }
    const core::Text confirm =
        prompt.needsForce ? core::Text::deleteBranchForceConfirm() : core::Text::deleteBranchConfirm();
    DialogFrame::drawButtons(frame, {dangerConfirm(frame, confirm), DialogFrame::cancel(frame)}, c.minX(),
                             c.maxY() - 1);
}

void message(UIFrame& frame, const features::Overlay::Message& message) {
    const terminal::Size screen = frame.canvas.bounds().size;
    const std::int64_t textWidth = std::min<std::int64_t>(screen.width - 8, 66);
    const std::string body = frame.text(message.body);
    std::vector<std::string> lines;
    // A command the body names stays on one line, to be copied whole.
    if (!body.empty() || message.detail.empty()) lines = wrap(body, textWidth, message.body.commands());
    if (!message.detail.empty()) {
        if (!lines.empty()) lines.emplace_back();
        for (auto& line : detailLines(message.detail, textWidth)) lines.push_back(std::move(line));
    }
    const auto lineCount = static_cast<std::int64_t>(lines.size());
    const auto& fixes = message.fixes;
    const auto fixCount = static_cast<std::int64_t>(fixes.size());
    // One row more than the fix buttons is reserved, so the text and the fixes are kept apart.
    const std::int64_t fixRows = fixCount == 0 ? 0 : fixCount + 1;
    const Rect box = DialogFrame::centred(screen, std::min<std::int64_t>(screen.width, 76) - 4,
                                          std::min<std::int64_t>(lineCount + 6 + fixRows, screen.height - 2));
    const Rect c = DialogFrame::open(frame, box, frame.text(message.title));
    const std::int64_t shown = std::max<std::int64_t>(c.size.height - 3 - fixRows, 0);
    // These counts are written for the code that scrolls the message; picker is at least 1 even
    // when no line fits.
    frame.viewports.picker = std::max<std::int64_t>(shown, 1);
    frame.viewports.messageLines = lineCount;
    const std::int64_t first =
        std::clamp<std::int64_t>(message.list.offset, 0, std::max<std::int64_t>(lineCount - shown, 0));
    for (std::int64_t i = 0; i < shown && first + i < lineCount; ++i) {
        frame.canvas.draw(lines[static_cast<std::size_t>(first + i)], Point{c.minX(), c.minY() + 1 + i},
                          frame.styles.popover, c.size.width);
    }
    for (std::int64_t i = 0; i < fixCount; ++i) {
        const auto& fix = fixes[static_cast<std::size_t>(i)];
        const std::string words = terminal::TextTruncation::tail(frame.text(core::Text::failureFix(fix)),
                                                                 std::max<std::int64_t>(c.size.width - 6, 4));
        // Fix labels are cut to the box width less 6 (never under 4 columns) and get the number 1,
        // 2 and so on. Only the first fix uses the primary style.
        const DialogFrame::Button button{words + " " + std::to_string(i + 1),
                                         i == 0 ? DialogFrame::primary(frame.styles)
                                                : DialogFrame::secondary(frame.styles),
                                         {DialogFrame::overlayAction(OverlayAction::ApplyFix{fix})}};
        // The fixes sit directly above the blank row that precedes the close button on c.maxY() -
        // 1.
        DialogFrame::drawButton(frame, button, c.minX(), c.maxY() - 2 - fixCount + i);
    }
    DialogFrame::drawButton(frame,
                            {DialogFrame::label(frame, core::Text::close(), "\u23CE"),
                             DialogFrame::secondary(frame.styles),
                             {DialogFrame::overlayAction(OverlayAction::Dismiss{})}},
                            c.minX(), c.maxY() - 1);
    // The position shows the 1-based range and the total, for example "↑↓ 21–30/30", right-aligned
    // on the close button's row.
    if (lineCount > shown && shown > 0) {
        const std::string position = "\u2191\u2193 " + std::to_string(first + 1) + "\u2013" +
                                     std::to_string(std::min(first + shown, lineCount)) + "/" +
                                     std::to_string(lineCount);
        frame.canvas.drawRightAligned(position, c.maxX(), c.maxY() - 1, frame.styles.popoverDim);
    }
}

void message(UIFrame& frame, const core::Text& title, const core::Text& body,
             const std::vector<core::FailureFix>& fixes) {
    // Builds a Message from just the title, body and fixes, then draws it with the overload above.
    message(frame, features::Overlay::Message{title, body, fixes});
}

}  // namespace tarv::ui::DialogViews
