/*
 * Draws the commit box on the surface background below a top rule: a summary field, a bordered
 * description field with an optional co-author line, and the commit button on the last row. Both
 * fields show their text from WorkspaceState and put the text cursor in whichever one has the
 * focus. Clicks on the fields send Focus actions, while the co-author line and the button run app
 * commands. The description scrolls down to keep the cursor's line visible, and only that line
 * scrolls sideways. The button's label follows the workspace state.
 */
#include "TarvUI/Components/CommitBoxView.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "TarvFeatures/Workspace/WorkspaceState.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextTruncation.hpp"

namespace tarv::ui::CommitBoxView {

using core::AppCommand;
using features::AppAction;
using features::WorkspaceAction;
using features::WorkspaceFocus;
using terminal::Point;
using terminal::Rect;
using terminal::Style;

namespace {

std::string buttonLabel(const UIFrame& frame, const features::WorkspaceState& ws) {
    // The first match wins: a running commit, then unresolved conflicts. With no operation in
    // progress it is amend, then a plain label until the status has loaded, then the commit label
    // with the included count. A merge gets its complete label, and any other operation its
    // continue label.
    if (ws.isCommitting) return frame.text(core::Text::committing());
    if (ws.hasUnresolvedConflicts()) return frame.text(core::Text::resolveConflictsFirst());
    const auto& operation = ws.status.operation;
    if (!operation) {
        if (ws.isAmending) return frame.text(core::Text::amendButton(ws.currentBranch()));
        if (!ws.isStatusLoaded) return "Commit";
        return frame.text(core::Text::commitButton(ws.includedCount(), ws.currentBranch()));
    }
    if (*operation == core::RepositoryOperation::merge) return frame.text(core::Text::completeMerge(ws.currentBranch()));
    return frame.text(core::Text::continueOperationLabel(*operation));
}

// A hit region whose press moves the workspace focus to the given field.
HitRegion focusing(WorkspaceFocus focus) { return HitRegion::pressing(actions(WorkspaceAction::Focus{focus})); }

// An empty field's placeholder: while a commit waits or runs, that the
// message takes no edit until it ends.
core::Text placeholder(const features::WorkspaceState& ws, core::Text otherwise) {
    return ws.commitBoxLocked() ? core::Text::messageKeptWhileCommitting() : std::move(otherwise);
}

void drawSummary(UIFrame& frame, const features::WorkspaceState& ws, const Rect& inner) {
    const ThemeStyles& s = frame.styles;
    // A glyph sits in the first column, and the field starts two columns in.
    frame.canvas.draw("\u25D4", inner.origin, Style{s.theme.accent.color(), s.theme.surface.color(), {}});
    const Rect field(inner.minX() + 2, inner.minY(), inner.size.width - 2, 1);
    frame.canvas.fill(field, s.field);
    const bool focused = ws.focus == WorkspaceFocus::summary;
    if (!ws.summary.isEmpty()) {
        // visibleSlice picks the part of the summary that holds the cursor within the field's
        // width, and gives the cursor's column in that part.
        const auto slice = UIFrame::visibleSlice(ws.summary, field.size.width);
        frame.canvas.draw(slice.text, field.origin, s.field, field.size.width);
        if (focused) frame.cursor = Point{field.minX() + slice.cursorColumn, field.minY()};
    } else {
        // An empty summary shows the placeholder cut to the field's width, with the cursor at the
        // field's start when focused.
        const std::string shown = frame.text(placeholder(ws, core::Text::summaryPlaceholder()));
        frame.canvas.draw(terminal::TextTruncation::tail(shown, field.size.width), field.origin, s.placeholder);
        if (focused) frame.cursor = field.origin;
    }
    frame.hits.add(field, focusing(WorkspaceFocus::summary));
}

// The description's lines, scrolled so that the cursor's line is the last
// visible one or above it; only the cursor's line scrolls sideways.
void drawDescriptionText(UIFrame& frame, const features::WorkspaceState& ws, const Rect& area) {
    const ThemeStyles& s = frame.styles;
    const bool focused = ws.focus == WorkspaceFocus::description;
    if (ws.description.isEmpty()) {
        // A merge message too long to edit here was left out: the box says so
        // where it would have gone. Either text wraps over the box's rows.
        const bool messageLeftOut =
            ws.mergeMessageTooLong && ws.status.operation == core::RepositoryOperation::merge;
        const core::Text said =
            messageLeftOut ? core::Text::mergeMessageTooLong() : placeholder(ws, core::Text::descriptionPlaceholder());
        DialogFrame::drawWrapped(frame, frame.text(said), area.origin, area.size.width, area.size.height,
                                 s.placeholder);
        if (focused) frame.cursor = area.origin;
        return;
    }
    const auto position = ws.description.cursorPosition();
    const std::vector<std::string> lines = ws.description.lines();
    const std::int64_t first = std::max<std::int64_t>(0, position.row - area.size.height + 1);
    for (std::int64_t i = 0; i < area.size.height && first + i < static_cast<std::int64_t>(lines.size()); ++i) {
        const std::string& line = lines[static_cast<std::size_t>(first + i)];
        const Point at{area.minX(), area.minY() + i};
        // Lines other than the cursor's are drawn from their first column and cut at the area's
        // width.
        if (first + i != position.row) {
            frame.canvas.draw(line, at, s.field, area.size.width);
            continue;
        }
        // The cursor's line is copied into a one-line EditableText, so visibleSlice scrolls it
        // sideways to the cursor's column.
        core::EditableText single(line);
        single.setCursor(position.column);
        const auto slice = UIFrame::visibleSlice(single, area.size.width);
        frame.canvas.draw(slice.text, at, s.field, area.size.width);
        if (focused) frame.cursor = Point{area.minX() + slice.cursorColumn, at.y};
    }
}

void drawDescription(UIFrame& frame, const features::WorkspaceState& ws, const Rect& box, std::int64_t height) {
    const ThemeStyles& s = frame.styles;
    // The border uses the accent style when the description has the focus and the border style
    // otherwise, both on the surface background.
    const Style boxStyle = ws.focus == WorkspaceFocus::description
                               ? s.accent.with(std::nullopt, s.theme.surface.color())
                               : s.border.with(std::nullopt, s.theme.surface.color());
    frame.canvas.box(box, boxStyle, std::nullopt);
    // At height 3 the box holds a single text row, which the co-author line would take, so the
    // line is left out.
    const bool hasCoAuthorLine = !ws.coAuthors.empty() && height != 3;
    // The text area sits inside the border and loses its last row to the co-author line when that
    // line is shown.
    const Rect area(box.minX() + 1, box.minY() + 1, box.size.width - 2, box.size.height - 2 - (hasCoAuthorLine ? 1 : 0));
    frame.canvas.fill(area, s.field);
    frame.hits.add(area, focusing(WorkspaceFocus::description));
    if (area.size.width >= 1 && area.size.height >= 1) {
        // Drawing is clipped to the area, so long lines and the wrapped placeholder stay inside
        // the border.
        frame.canvas.withClip(area, [&](terminal::Canvas&) { drawDescriptionText(frame, ws, area); });
    }
    if (!hasCoAuthorLine) return;
    std::vector<std::string> names;
    names.reserve(ws.coAuthors.size());
    for (const auto& author : ws.coAuthors) names.push_back(author.name);
    // The co-author line is the row just above the bottom border; a press on it runs the
    // add-co-author command.
    const Rect line(box.minX() + 1, box.maxY() - 2, box.size.width - 2, 1);
    frame.canvas.draw("+ " + frame.text(core::Text::coAuthorsLine(std::move(names))), line.origin,
                      s.dim.with(std::nullopt, s.theme.surface.color()), box.size.width - 2);
    frame.hits.add(line, HitRegion::pressing(actions(AppAction::Command{AppCommand::addCoAuthor})));
}

void drawButton(UIFrame& frame, const features::WorkspaceState& ws, const Rect& row) {
    // The disabled style is used when the workspace can't commit; the press region is added either
    // way.
    const Style& style = ws.canCommit() ? frame.styles.button : frame.styles.buttonDisabled;
    frame.canvas.fill(row, style);
    // The label is cut two columns short of the row and centred: in a 30-column row, a 12-column
    // label starts 9 columns in.
    const std::string label = terminal::TextTruncation::tail(buttonLabel(frame, ws), row.size.width - 2);
    const std::int64_t labelWidth = terminal::DisplayWidth::width(label);
    frame.canvas.draw(label, Point{row.minX() + (row.size.width - labelWidth) / 2, row.minY()}, style);
    frame.hits.add(row, HitRegion::pressing(actions(AppAction::Command{AppCommand::commit})));
}

}  // namespace

void draw(UIFrame& frame, const features::WorkspaceState& ws, const Rect& rect) {
    const ThemeStyles& s = frame.styles;
    // Everything is clipped to rect: a top rule, then an inner rect one row down and one column in
    // from each side.
    frame.canvas.withClip(rect, [&](terminal::Canvas& canvas) {
        canvas.fill(rect, s.surface);
        canvas.horizontalLine(rect.minY(), rect.minX(), rect.size.width, s.border.with(std::nullopt, s.theme.surface.color()));
        const Rect inner(rect.minX() + 1, rect.minY() + 1, std::max<std::int64_t>(0, rect.size.width - 2),
                         std::max<std::int64_t>(0, rect.size.height - 1));
        // With fewer than 7 inner columns, only the background and the rule are drawn.
        if (inner.size.width < 7) return;
        drawSummary(frame, ws, inner);
        // These are the rows between the summary and the button's row. For a rect starting at row
        // 20 and 12 tall, inner starts at 21 and height is 31 - 22 = 9, so the description box
        // fills rows 22 to 30 above the button at 31.
        const std::int64_t height = (rect.maxY() - 1) - (inner.minY() + 1);
        // The description box needs more rows than its two border rows.
        if (height > 2) drawDescription(frame, ws, Rect(inner.minX(), inner.minY() + 1, inner.size.width, height), height);
        drawButton(frame, ws, Rect(inner.minX(), rect.maxY() - 1, inner.size.width, 1));
    });
}

}  // namespace tarv::ui::CommitBoxView
