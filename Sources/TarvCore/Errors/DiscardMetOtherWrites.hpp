#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "TarvCore/Models/AsideCopy.hpp"

namespace tarv::core {

// A discard that ran to its end while another program wrote to its files:
// `snapshot` is its recovery point (the reference its undo restores from),
// and nothing that program wrote was lost. `kept` names the files it wrote
// to just before the discard took them: the recovery point of its own
// `keptIn` holds them as that program left them (the discard's own still
// holds what the user discarded, which its undo gives back). `standing`
// names the files it wrote, staged or committed while the discard ran (or
// was writing when the discard came to them): they were left as they are,
// not discarded. `replaced` names the files it wrote once the discard had
// taken the user's file: the user's version is then only in `snapshot`,
// and the discard's undo brings it back (keeping first what that program
// wrote). `leftAside`: copies the discard set aside that stay in the
// working tree, each with the path it came from.
struct DiscardMetOtherWrites : std::exception {
    std::string snapshot;
    std::vector<std::string> kept;
    std::vector<std::string> standing;
    std::string keptIn;
    std::vector<AsideCopy> leftAside;
    std::vector<std::string> replaced = {};

    DiscardMetOtherWrites(std::string snapshot, std::vector<std::string> kept, std::vector<std::string> standing,
                          std::string keptIn = {}, std::vector<AsideCopy> leftAside = {})
        : snapshot(std::move(snapshot)),
          kept(std::move(kept)),
          standing(std::move(standing)),
          keptIn(std::move(keptIn)),
          leftAside(std::move(leftAside)) {}

    const char* what() const noexcept override { return "discard met another program's writes"; }
};

}  // namespace tarv::core
