#pragma once

#include <string>
#include <string_view>

namespace tarv::terminal::InertText {

// `text` as the interface draws a name on one row, for printing outside
// the interface: every control character (ESC with it, so every CSI, OSC or
// DCS sequence, tabs and line breaks) and every character a terminal draws
// as nothing (bidi controls and other format characters) written out as its
// mark, a byte that is no UTF-8 as its own (TextSlicing::withVisibleControls).
// Printing the result can neither start an escape sequence nor reorder what
// follows it.
std::string line(std::string_view text);

}  // namespace tarv::terminal::InertText
