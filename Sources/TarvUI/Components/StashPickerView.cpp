#include "TarvUI/Components/StashPickerView.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "TarvCore/Localization/RelativeTime.hpp"
#include "TarvFeatures/App/AppState.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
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
    const PickerDialog::Layout layout{frame.text(core::Text::stashTitle()), std::string(),
                                      frame.text(core::Text::stashUnreadableHint()), 0, maxWidth, margin};
    PickerDialog::drawFailure(frame, layout, frame.text(core::Text::stashListUnreadable()), failure);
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
    // A move still on its way to rows not read yet (End while pages load)
    // has chosen nothing yet: no row is shown chosen, as no key acts on one.
    core::ListScroll list = picker.list;
    if (picker.moveLeft > 0) list.selected = std::nullopt;
    PickerDialog::draw(frame, layout, list, [&](std::int64_t i, const Rect& row, const terminal::Style& style) {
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
