#include "TarvUI/Components/UIFrame.hpp"

#include "TarvTerminal/Text/TextSlicing.hpp"

namespace tarv::ui {

std::string UIFrame::text(const core::Text& text) const {
    // Every text from outside in a text (a toast, a title, a confirmation,
    // a button, git's words) is shown as the lists show names, so that
    // names that look alike are told apart wherever they appear.
    if (const auto shown = text.withNamesShown(&terminal::TextSlicing::withVisibleControls)) {
        return shown->render(language);
    }
    return text.render(language);
}

}  // namespace tarv::ui
