/*
 * Draws two tag dialogs from feature state. The first is the new-tag prompt: a centred box with a
 * name field, a message row that reports an invalid name, and Create and Cancel buttons. The
 * second is the tag picker, a PickerDialog list whose rows show each tag's name on the left and
 * the first seven characters of its commit on the right. Both functions only draw into the frame
 * and change no state.
 */
#include "TarvUI/Components/TagViews.hpp"

#include <algorithm>
#include <string>

#include "TarvFeatures/History/NewTagState.hpp"
#include "TarvFeatures/History/TagPickerState.hpp"
#include "TarvTerminal/Geometry/Layout.hpp"
#include "TarvTerminal/Text/TextSlicing.hpp"
#include "TarvUI/Components/DialogFrame.hpp"
#include "TarvUI/Components/PickerDialog.hpp"

namespace tarv::ui::TagViews {

using terminal::Rect;

void newTag(UIFrame& frame, const features::NewTagState& prompt) {
    const terminal::Size screen = frame.canvas.bounds().size;
    // The box is at most 60 by 9 and shrinks to two less than the screen on each axis, so a
    // 50-column screen gives a 48-column box.
    const Rect box = DialogFrame::centred(screen, std::min<std::int64_t>(screen.width - 2, 60),
                                          std::min<std::int64_t>(screen.height - 2, 9));
    const Rect c = DialogFrame::open(frame, box, frame.text(core::Text::newTagTitle(prompt.commit.substr(0, 7))));
    // Rows are taken from the top of the content: a blank row, the name field, a blank row, then
    // the message row, while the buttons take the bottom row.
    terminal::Layout::RowStack rows(c);
    rows.skip();
    const Rect name = rows.take();
    rows.skip();
    const Rect message = rows.take();
    DialogFrame::textField(frame, name, prompt.name, frame.text(core::Text::tagNamePlaceholder()));
    // An empty name shows no error, so the prompt opens quiet and complains only once something
    // invalid has been typed.
    if (!prompt.name.isEmpty() && !prompt.isValid()) {
        frame.canvas.draw(frame.text(core::Text::invalidTagName()), message.origin, DialogFrame::error(frame.styles),
                          message.size.width);
    }
    DialogFrame::drawButtons(
        frame, {DialogFrame::submit(frame, core::Text::buttonCreate()), DialogFrame::cancel(frame)}, rows.takeBottom());
}

void picker(UIFrame& frame, const features::AppState& /*state*/, const features::TagPickerState& picker) {
    const PickerDialog::Layout layout{frame.text(core::Text::tagsTitle()), frame.text(core::Text::tagsEmpty()),
                                      frame.text(core::Text::tagsHint()), static_cast<std::int64_t>(picker.tags.size()),
                                      64, 2};
    // PickerDialog calls this for each row index it shows, within the tag count given in the
    // layout.
    PickerDialog::draw(frame, layout, picker.list, [&](std::int64_t i, const Rect& row, const terminal::Style& style) {
        const auto& tag = picker.tags[static_cast<std::size_t>(i)];
        // The name gets the row width less 10, leaving room for the seven-character commit drawn
        // at the right; the floor of 1 keeps the width positive on very narrow rows.
        frame.canvas.draw(" \u25C6 " + terminal::TextSlicing::withVisibleControls(tag.name), row.origin, style,
                          std::max<std::int64_t>(row.size.width - 10, 1));
        PickerDialog::drawRight(frame, row, style, tag.commit.substr(0, 7));
    });
}

}  // namespace tarv::ui::TagViews
