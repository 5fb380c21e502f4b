/*
 * Builds the warning band's text and its layout. shown() picks the wait for the write turn when
 * there is one, else the held notice. Both height() and draw() wrap that one text through lines()
 * with the same margin, so the rows height() reports are the rows draw() fills. A wait adds a last
 * row holding the stop-waiting button, whose press sends StopWaitingForWriteTurn.
 */
#include "TarvUI/Components/HeldWorkBannerView.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "TarvFeatures/Workspace/WorkspaceState.hpp"
#include "TarvFeatures/Workspace/WritesUnderWay.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"
#include "TarvTerminal/Text/TextWrapping.hpp"

namespace tarv::ui::HeldWorkBannerView {

using features::WorkspaceAction;
using terminal::Rect;
using terminal::Style;

namespace {

// The wait for the turn comes first: it is what the user asked for now.
std::optional<core::Text> shown(const features::WorkspaceState& ws) {
    if (ws.writeTurnHolders) return core::Text::writeTurnWaiting(*ws.writeTurnHolders, features::WritesUnderWay::of(ws));
    return ws.heldNotice;
}

// The text wrapped within a margin of one column on each side.
std::vector<std::string> lines(const UIFrame& frame, const core::Text& text, std::int64_t width) {
    // Two columns go to the margins, and the width never falls below 1, so a band only one or two
    // columns wide still gets a positive wrap width.
    return terminal::TextWrapping::wrap(frame.text(text), std::max<std::int64_t>(width - 2, 1));
}

}  // namespace

std::int64_t height(const UIFrame& frame, const features::WorkspaceState& ws, std::int64_t width) {
    const auto text = shown(ws);
    // Zero rows when nothing is held back or when there is no width at all, so the layout gives
    // the band no space.
    if (!text || width <= 0) return 0;
    const auto rows = static_cast<std::int64_t>(lines(frame, *text, width).size());
    return ws.writeTurnHolders ? rows + 1 : rows;
}

void draw(UIFrame& frame, const features::WorkspaceState& ws, const Rect& rect) {
    const auto text = shown(ws);
    if (!text) return;
    const Theme& t = frame.styles.theme;
    const Style banner{t.textOnAccent.color(), t.warning.color(), terminal::Attributes::bold};
    const Style button = banner.with(std::nullopt, std::nullopt, terminal::Attributes::underline);
    const auto wrapped = lines(frame, *text, rect.size.width);
    const bool waits = ws.writeTurnHolders.has_value();
    frame.canvas.withClip(rect, [&](terminal::Canvas& canvas) {
        canvas.fill(rect, banner);
        std::int64_t y = rect.minY();
        for (const auto& line : wrapped) {
            // While waiting, the last row is kept for the button: text lines that would reach it
            // are dropped rather than drawn under it.
            if (y >= rect.maxY() - (waits ? 1 : 0)) break;
            canvas.draw(line, terminal::Point{rect.minX() + 1, y++}, banner, rect.size.width - 1);
        }
        if (!waits) return;
        const std::string label = " " + frame.text(core::Text::buttonStopWaiting()) + " ";
        // The button sits one column in, on the band's last row, exactly as wide as its
        // space-padded label.
        const Rect area(rect.minX() + 1, rect.maxY() - 1, terminal::DisplayWidth::width(label), 1);
        canvas.fill(area, button);
        canvas.draw(label, area.origin, button);
        frame.hits.add(area, HitRegion::pressing(actions(WorkspaceAction::StopWaitingForWriteTurn{})));
    });
}

}  // namespace tarv::ui::HeldWorkBannerView
