/*
 * Drawing helpers shared by the dialogs: centring a box, dimming the screen behind it, and
 * painting one-row buttons, a one-line text field, list rows and wrapped text into a UIFrame. Each
 * helper paints the frame's canvas and registers its hit regions on frame.hits in the same call,
 * so what a click does always matches what is drawn. A Button carries its own style and the
 * AppActions a press emits; the submit, confirm and cancel factories build those actions with
 * overlayAction. Dialogs call open before drawing their content, so the backdrop lies under the
 * box.
 */
#include "TarvUI/Components/DialogFrame.hpp"

#include <algorithm>

#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextTruncation.hpp"
#include "TarvTerminal/Text/TextWrapping.hpp"
#include "TarvUI/Components/PopoverView.hpp"

namespace tarv::ui::DialogFrame {

using terminal::Point;
using terminal::Rect;
using terminal::Style;

namespace {

// A negative difference of -1 also gives 0, because integer division truncates toward zero; any
// larger overflow is clamped to 0. So the origin is never negative. Example: 80 columns and a
// width of 64 give 8; a width of 90 gives 0.
std::int64_t origin(std::int64_t available, std::int64_t used) {
    const std::int64_t difference = available - used;
    return difference < -1 ? 0 : difference / 2;
}

}  // namespace

Rect centred(terminal::Size screen, std::int64_t width, std::int64_t height) {
    return Rect(origin(screen.width, width), origin(screen.height, height), width, height);
}

// The hit region covers the whole canvas, so any click that no control takes dismisses the
// overlay.
void backdrop(UIFrame& frame) {
    frame.canvas.dim(frame.canvas.bounds());
    frame.hits.add(frame.canvas.bounds(), HitRegion::pressing({overlayAction(features::OverlayAction::Dismiss{})}));
}

// The backdrop is dimmed first, so the box that PopoverView draws afterwards is not dimmed.
Rect open(UIFrame& frame, const Rect& box, const std::string& title) {
    backdrop(frame);
    return PopoverView::draw(frame, box, title);
}

Style primary(const ThemeStyles& styles) { return styles.button; }

Style danger(const ThemeStyles& styles) {
    return Style{styles.theme.textOnAccent.color(), styles.theme.danger.color(),
                 terminal::Attributes{terminal::Attributes::bold}};
}

Style secondary(const ThemeStyles& styles) {
    Style style = styles.buttonSecondary;
    style.background = styles.theme.surfaceRaised.color();
    return style;
}

Style error(const ThemeStyles& styles) {
    Style style = styles.danger;
    style.background = styles.theme.popover.color();
    return style;
}

Style highlighted(const ThemeStyles& styles) {
    Style style = styles.selectedFocused;
    style.background = styles.theme.selectionFocused.color();
    return style;
}

std::string label(const UIFrame& frame, const core::Text& text, std::string_view key) {
    std::string out = frame.text(text);
    out += ' ';
    out += key;
    return out;
}

// The 4 extra columns are padding on both sides of the label, 2 on each side once it is centred.
std::int64_t buttonWidth(const std::string& label) {
    return std::max<std::int64_t>(terminal::DisplayWidth::width(label) + 4, 0);
}

std::int64_t drawButton(UIFrame& frame, const Button& button, std::int64_t x, std::int64_t y) {
    const std::int64_t width = buttonWidth(button.label);
    const Rect rect(x, y, width, 1);
    frame.canvas.fill(rect, button.style);
    const std::int64_t labelWidth = terminal::DisplayWidth::width(button.label);
    // Centring leaves (width - labelWidth) / 2 = 2 columns before the label.
    frame.canvas.draw(button.label, Point{x + (width - labelWidth) / 2, y}, button.style);
    frame.hits.add(rect, HitRegion::pressing(button.press));
    return width;
}

void drawButtons(UIFrame& frame, const std::vector<Button>& buttons, std::int64_t x, std::int64_t y) {
    // Each button starts 2 columns after the end of the previous one. Nothing here checks the
    // row's right edge.
    for (const auto& button : buttons) x += drawButton(frame, button, x, y) + 2;
}

void drawButtons(UIFrame& frame, const std::vector<Button>& buttons, const Rect& row) {
    drawButtons(frame, buttons, row.minX(), row.minY());
}

Button submit(const UIFrame& frame, const core::Text& text) {
    return {label(frame, text, "\u23CE"), primary(frame.styles), {overlayAction(features::OverlayAction::Submitted{})}};
}

Button confirm(const UIFrame& frame, const core::Text& text) {
    return {label(frame, text, "\u23CE"), primary(frame.styles), {overlayAction(features::OverlayAction::Confirm{})}};
}

Button cancel(const UIFrame& frame, const core::Text& text) {
    return {label(frame, text, "Esc"), secondary(frame.styles), {overlayAction(features::OverlayAction::Dismiss{})}};
}

void textField(UIFrame& frame, const Rect& field, const core::EditableText& text,
               const std::optional<std::string>& placeholder) {
    const ThemeStyles& s = frame.styles;
    frame.canvas.fill(field, s.field);
    // The cursor starts at the left edge, which is where it stays when the text is empty, even if
    // a placeholder is shown.
    std::int64_t cursorX = field.minX();
    if (!text.isEmpty()) {
        const auto slice = UIFrame::visibleSlice(text, field.size.width);
        frame.canvas.draw(slice.text, field.origin, s.field, field.size.width);
        cursorX += slice.cursorColumn;
    } else if (placeholder) {
        frame.canvas.draw(*placeholder, field.origin, s.placeholder, field.size.width);
    }
    // The cursor is set on every call, so whichever field is drawn last owns the frame's cursor.
    frame.cursor = Point{cursorX, field.minY()};
    // An action-less region is registered over the field.
    frame.hits.add(field, HitRegion{});
}

void listArea(UIFrame& frame, const Rect& list) {
    HitRegion region;
    region.scroll = HitRegion::ScrollTarget::overlayList();
    frame.hits.add(list, std::move(region));
}

Style listRow(UIFrame& frame, const Rect& row, std::int64_t index, std::optional<std::int64_t> selected) {
    // An empty selected never equals an index, so with no selection every row uses the popover
    // style.
    const Style style = selected == index ? highlighted(frame.styles) : frame.styles.popover;
    frame.canvas.fill(row, style);
    // A press emits Select and then ActivateSelection, in that order, so one click both selects
    // and activates this row.
    HitRegion region = HitRegion::pressing({overlayAction(features::OverlayAction::Select{index}),
                                            overlayAction(features::OverlayAction::ActivateSelection{})});
    region.scroll = HitRegion::ScrollTarget::overlayList();
    frame.hits.add(row, std::move(region));
    return style;
}

std::string bounded(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // If the cut falls inside a multi-byte UTF-8 character, the loop steps back over continuation
    // bytes (10xxxxxx) to that character's first byte. For example, a 3-byte character starting at
    // byte 4095 with limit 4096 leaves 4095 bytes.
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

std::int64_t drawWrapped(UIFrame& frame, const std::string& text, Point at, std::int64_t width,
                         std::int64_t maxLines, const Style& style) {
    const auto lines = terminal::TextWrapping::wrap(bounded(text), width);
    // A negative maxLines draws nothing. The count is also capped at the number of wrapped lines.
    const auto drawn = std::min<std::int64_t>(std::max<std::int64_t>(maxLines, 0), static_cast<std::int64_t>(lines.size()));
    for (std::int64_t i = 0; i < drawn; ++i) {
        const std::string& line = lines[static_cast<std::size_t>(i)];
        // Text left over ends the last line drawn with "…".
        const bool cut = i + 1 == drawn && drawn < static_cast<std::int64_t>(lines.size());
        // The ellipsis is appended before the line is passed through TextTruncation::tail at the
        // given width, so a full-width line still shows it.
        frame.canvas.draw(cut ? terminal::TextTruncation::tail(line + "\u2026", width) : line, Point{at.x, at.y + i}, style);
    }
    return drawn;
}

// Wraps an overlay action in the app-wide action type that hit regions and buttons carry.
features::AppAction overlayAction(features::OverlayAction action) { return features::AppAction(std::move(action)); }

}  // namespace tarv::ui::DialogFrame
