/*
 * Runs the gallery: a full-screen terminal session that shows a fixed list of sample app states
 * one page at a time. handle turns each input event into changes on a shared Position (page,
 * theme, caption, leave) and a Redraw verdict. run's loop redraws only for changed or whole, and
 * for whole it first invalidates the renderer. Pages wrap around in both directions. The session
 * must be started before any event is read, and it is stopped once the loop ends.
 */
#include "TarvApp/Subcommands/Gallery/GalleryCommand.hpp"

#include <variant>

#include "TarvApp/Subcommands/Gallery/GallerySamples.hpp"
#include "TarvSystem/Clock/SystemClock.hpp"
#include "TarvTerminal/Backend/TerminalError.hpp"
#include "TarvTerminal/Render/FrameRenderer.hpp"
#include "TarvTerminal/Runtime/TerminalSession.hpp"
#include "TarvUI/Screens/AppView.hpp"

namespace tarv::app::GalleryCommand {
namespace {

using terminal::InputEvent;
using terminal::KeyCode;
using terminal::Modifiers;

// Every page turn asks for a redraw, even when there is only one page.
Redraw turn(Position& position, std::int64_t by, std::int64_t pageCount) {
    // The double modulo keeps the page in 0 to pageCount-1 for backward steps: with 10 pages, page
    // 0 moved by -1 gives ((-1 % 10) + 10) % 10 = 9; pageCount must be above zero.
    position.page = ((position.page + by) % pageCount + pageCount) % pageCount;
    return Redraw::changed;
}

Redraw character(Position& position, const std::string& text, Modifiers modifiers, std::int64_t pageCount) {
    // Only exactly control counts here; control with any key other than c is swallowed.
    if (modifiers == Modifiers::control) {
        if (text == "c") position.leave = true;
        return Redraw::none;
    }
    // Keys with any other modifiers, such as alt, do nothing.
    if (modifiers != Modifiers{}) return Redraw::none;
    if (text == " " || text == "l") return turn(position, 1, pageCount);
    if (text == "h") return turn(position, -1, pageCount);
    if (text == "t") {
        // A theme change returns whole so that run invalidates the renderer and every cell is sent
        // again in the new colours.
        position.theme = position.theme == ui::Theme::dark ? ui::Theme::light : ui::Theme::dark;
        return Redraw::whole;
    }
    if (text == "i") {
        position.caption = !position.caption;
        return Redraw::changed;
    }
    // Any other plain character does nothing.
    if (text == "q") position.leave = true;
    return Redraw::none;
}

Redraw special(Position& position, const KeyCode& code, std::int64_t pageCount) {
    if (std::holds_alternative<KeyCode::Right>(code.value) || std::holds_alternative<KeyCode::Tab>(code.value)) {
        return turn(position, 1, pageCount);
    }
    if (std::holds_alternative<KeyCode::Left>(code.value) || std::holds_alternative<KeyCode::BackTab>(code.value)) {
        return turn(position, -1, pageCount);
    }
    if (std::holds_alternative<KeyCode::Escape>(code.value)) position.leave = true;
    return Redraw::none;
}

}  // namespace

// Terminate sets leave even though it returns none, and run checks leave before the verdict.
Redraw handle(Position& position, const InputEvent& event, std::int64_t pageCount) {
    if (event.is<InputEvent::Terminate>()) {
        position.leave = true;
        return Redraw::none;
    }
    // A resize asks for whole, so the next frame is drawn afresh at the new size.
    if (event.is<InputEvent::Resize>()) return Redraw::whole;
    const auto* key = event.get<InputEvent::Key>();
    // Events that are neither terminate, resize nor a key are ignored.
    if (key == nullptr) return Redraw::none;
    if (const std::string* text = key->event.code.characterText()) {
        return character(position, *text, key->event.modifiers, pageCount);
    }
    return special(position, key->event.code, pageCount);
}

int run(const RuntimeOptions& options) {
    terminal::TerminalSession session(terminal::TerminalSession::Options{options.mouse, true, true, {}});
    std::shared_ptr<terminal::InputEventStream> events;
    try {
        events = session.start();
    } catch (const terminal::TerminalError&) {
        // If the terminal cannot be taken over, the gallery ends with 1 before anything is drawn.
        return 1;
    }
    terminal::FrameRenderer renderer(options.colorSupport);
    std::vector<GallerySamples::Page> pages =
        GallerySamples::pages(options.language, system::SystemClock().unixTime());
    const auto count = static_cast<std::int64_t>(pages.size());
    Position position;
    position.theme = options.theme;

    const auto draw = [&] {
        // A copy of the page's state, so the caption toast added below never sticks to the stored
        // page.
        features::AppState state = pages[static_cast<std::size_t>(position.page)].state;
        if (position.caption) {
            const std::string title = pages[static_cast<std::size_t>(position.page)].title.render(options.language);
            // The hint counts from 1: page index 2 of 10 pages reads as 3 of 10.
            state.toast = features::Toast{0, core::Text::galleryHint(position.page + 1, count, title), false};
        }
        const ui::RenderedFrame frame = ui::AppView::draw(state, session.size(), position.theme, 0,
                                                          options.colorSupport == terminal::ColorSupport::none,
                                                          options.keymap);
        // Nothing is written when the renderer has no bytes for this frame.
        const std::string bytes = renderer.render(frame.grid, std::nullopt);
        if (!bytes.empty()) session.write(bytes);
    };

    draw();
    while (auto event = events->next()) {
        const Redraw redraw = handle(position, *event, count);
        // Leaving is checked before redrawing, so quitting draws no last frame.
        if (position.leave) break;
        if (redraw == Redraw::none) continue;
        if (redraw == Redraw::whole) renderer.invalidate();
        draw();
    }
    // Reached only when the loop ends, by leaving or by the event stream running out; the start
    // failure above returns without it.
    session.stop();
    return 0;
}

}  // namespace tarv::app::GalleryCommand
