#pragma once

#include <string>
#include <vector>

namespace tarv::core {

// A discard, or the undo of one, that a program stopped in the middle of:
// some of its paths may be written and others not. `reference` (the
// discard's recovery point) holds every path as it was before the discard,
// and the undo of the discard, run again to its end, finishes either.
struct UnfinishedRestore {
    enum class Step { discard, undo };

    Step step = Step::discard;
    std::string reference;
    // The discard's paths, in its order.
    std::vector<std::string> paths;

    bool operator==(const UnfinishedRestore&) const = default;
};

}  // namespace tarv::core
