/*
 * Sizes and draws the list dialogs shared by the overlays, and the error form of them. open turns
 * a Layout into a box and returns the list area inside it, setting the picker viewport that
 * scrolling uses. The draw template and drawFailure both build on open, so the box height always
 * follows Layout.count.
 */
#include "TarvUI/Components/PickerDialog.hpp"

#include <algorithm>
#include <vector>

#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Text/TextWrapping.hpp"

namespace tarv::ui::PickerDialog {

using terminal::Point;
using terminal::Rect;

Rect open(UIFrame& frame, const Layout& layout) {
    const terminal::Size screen = frame.canvas.bounds().size;
    // Between 1 and 12 rows. A count of 30 gives 12 and a box of 17 rows on a tall screen. A count
    // of 0 gives 1, so the empty message still has a row.
    const std::int64_t wanted = std::min<std::int64_t>(std::max<std::int64_t>(layout.count, 1), 12);
    const std::int64_t w = std::min<std::int64_t>(screen.width - layout.margin, layout.maxWidth);
    // Only the x of the centred rect is used. The box is pinned to row 3, and its height is capped
    // two rows short of the screen.
    const Rect box(DialogFrame::centred(screen, w, 0).minX(), 3, w,
                   std::min<std::int64_t>(screen.height - 2, wanted + 5));
    const Rect c = DialogFrame::open(frame, box, layout.title);
    // The last two content rows are kept out of the list, and the hint goes on the final one.
    const Rect list(c.minX(), c.minY(), c.size.width, std::max<std::int64_t>(c.size.height - 2, 0));
    frame.viewports.picker = std::max<std::int64_t>(list.size.height, 1);
    DialogFrame::listArea(frame, list);
    if (layout.count == 0) frame.canvas.draw(layout.empty, list.origin, frame.styles.popoverDim, c.size.width);
    frame.canvas.draw(layout.hint, Point{c.minX(), c.maxY() - 1}, frame.styles.popoverDim, c.size.width);
    return list;
}

void drawRight(UIFrame& frame, const Rect& row, const terminal::Style& style, const std::string& text) {
    frame.canvas.drawRightAligned(text, row.maxX() - 1, row.minY(),
                                  style.with(frame.styles.theme.textSecondary.color(), std::nullopt));
}

void drawFailure(UIFrame& frame, Layout layout, const std::string& heading, const std::string& failure) {
    const std::int64_t screenWidth = frame.canvas.bounds().size.width;
    // Wraps to four columns less than the box width that open computes from the same margin and
    // maxWidth.
    const std::int64_t width = std::min(screenWidth - layout.margin, layout.maxWidth) - 4;
    std::vector<std::string> lines{heading};
    for (auto& line : terminal::TextWrapping::wrap(terminal::TextSlicing::withVisibleControlsByLine(failure), width)) {
        lines.push_back(std::move(line));
    }
    // Layout is a copy, so clearing the empty message and replacing the count leave the caller's
    // untouched. The count becomes the heading plus the wrapped lines, which sizes the box to the
    // text, up to 12 rows.
    layout.empty.clear();
    layout.count = static_cast<std::int64_t>(lines.size());
    const terminal::Rect area = open(frame, layout);
    // Lines past the list area's height are dropped.
    const auto shown = std::min<std::int64_t>(area.size.height, layout.count);
    for (std::int64_t i = 0; i < shown; ++i) {
        const terminal::Style style = i == 0 ? DialogFrame::error(frame.styles) : frame.styles.popover;
        frame.canvas.draw(lines[static_cast<std::size_t>(i)], terminal::Point{area.minX(), area.minY() + i}, style,
                          area.size.width);
    }
}

}  // namespace tarv::ui::PickerDialog
