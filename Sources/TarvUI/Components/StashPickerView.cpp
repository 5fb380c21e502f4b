#include "TarvUI/Components/StashPickerView.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "TarvCore/Localization/RelativeTime.hpp"
#include "TarvFeatures/App/AppState.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvTerminal/Text/TextWrapping.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/PickerDialog.hpp"

namespace tarv::ui::StashPickerView {

using terminal::Point;
using terminal::Rect;

namespace {

constexpr std::int64_t maxWidth = 74;
constexpr std::int64_t margin = 2;

// A list git could not read: the dialog says so where the rows would be,
// with git's reason below, and offers nothing but closing it (no rows, no
// row regions).
void drawFailure(UIFrame& frame, const std::string& failure) {
    const std::int64_t screenWidth = frame.canvas.bounds().size.width;
    const std::int64_t width = std::min(screenWidth - margin, maxWidth) - 4;
    std::vector<std::string> lines{frame.text(core::Text::stashListUnreadable())};
    for (auto& line : terminal::TextWrapping::wrap(terminal::TextSlicing::withVisibleControlsByLine(failure), width)) {
        lines.push_back(std::move(line));
    }
    const PickerDialog::Layout layout{frame.text(core::Text::stashTitle()),
                                      std::string(),
                                      frame.text(core::Text::stashUnreadableHint()),
                                      static_cast<std::int64_t>(lines.size()),
                                      maxWidth,
                                      margin};
    const Rect area = PickerDialog::open(frame, layout);
    const auto shown = std::min<std::int64_t>(area.size.height, static_cast<std::int64_t>(lines.size()));
    for (std::int64_t i = 0; i < shown; ++i) {
        const terminal::Style style = i == 0 ? DialogFrame::error(frame.styles) : frame.styles.popover;
        frame.canvas.draw(lines[static_cast<std::size_t>(i)], Point{area.minX(), area.minY() + i}, style,
                          area.size.width);
    }
}

}  // namespace

void draw(UIFrame& frame, const features::AppState& state, const features::StashPickerState& picker) {
    if (picker.failure) {
        drawFailure(frame, *picker.failure);
        return;
    }
    // Until the list has been read, an empty list says it is loading. A
    // further page is read as the selection nears the end of the rows.
    const core::Text empty = picker.isLoading ? core::Text::loading() : core::Text::stashEmpty();
    const PickerDialog::Layout layout{frame.text(core::Text::stashTitle()),
                                      frame.text(empty),
                                      frame.text(core::Text::stashHint()),
                                      static_cast<std::int64_t>(picker.entries.size()),
                                      maxWidth,
                                      margin};
    PickerDialog::draw(frame, layout, picker.list, [&](std::int64_t i, const Rect& row, const terminal::Style& style) {
        const auto& entry = picker.entries[static_cast<std::size_t>(i)];
        const std::string age = frame.text(core::Text::relative(core::RelativeTime::between(entry.timestamp, state.now)));
        const std::string branch = terminal::TextSlicing::withVisibleControls(entry.branch.value_or("?"));
        const std::string label =
            " \u2387 " + branch + "  " + terminal::TextSlicing::withVisibleControls(entry.message);
        frame.canvas.draw(label, row.origin, style,
                          std::max<std::int64_t>(row.size.width - terminal::DisplayWidth::width(age) - 3, 1));
        PickerDialog::drawRight(frame, row, style, age);
    });
}

}  // namespace tarv::ui::StashPickerView
