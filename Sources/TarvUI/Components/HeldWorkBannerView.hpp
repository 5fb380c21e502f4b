#pragma once

#include <cstdint>

#include "TarvTerminal/Geometry/Rect.hpp"
#include "TarvUI/Components/UIFrame.hpp"

namespace tarv::features {
struct WorkspaceState;
}

// The warning band of the workspace while processes of another program
// hold back work of this one, for as long as they do: the writes that wait
// for the repository's turn (which of the user's writes, who holds it, and
// a button that stops waiting; Esc does too), or what an earlier run left
// unfinished and its holders. Its text is shown whole, wrapped.
namespace tarv::ui::HeldWorkBannerView {

// The rows the band takes at `width`: none while nothing is held back,
// else the wrapped text and, for a wait, the button's row.
std::int64_t height(const UIFrame& frame, const features::WorkspaceState& ws, std::int64_t width);

void draw(UIFrame& frame, const features::WorkspaceState& ws, const terminal::Rect& rect);

}  // namespace tarv::ui::HeldWorkBannerView
