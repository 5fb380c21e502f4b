#pragma once

#include <cstdint>

#include "TarvCore/Localization/Text.hpp"

namespace tarv::features {

// The one transient notice at the bottom of the screen. `id` tells a later
// toast from an earlier one, so that the timer of a replaced toast dismisses
// nothing.
//
// A toast is one row, cut at its end: its text says its whole point within
// 78 columns (a row of 80), in either language, with its data at a real size;
// only a name, a summary, an address or outside words it ends with may be
// cut. A notice whose path or reason must be read whole, or whose words do
// not fit, is a message dialog instead (AppReducer::showNotice).
struct Toast {
    std::int64_t id = 0;
    core::Text text;
    bool isError = false;

    bool operator==(const Toast&) const = default;
};

}  // namespace tarv::features
