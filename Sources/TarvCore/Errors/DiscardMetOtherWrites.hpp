#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace tarv::core {

// A discard that finished while another program wrote to its files: the
// discard happened, `snapshot` is its recovery point (the reference its
// undo restores from), and nothing that program wrote was lost. `kept`
// names the files it wrote to just before the discard took them: the
// recovery point of its own `keptIn` holds them as that program left them
// (the discard's own still holds what the user discarded, which its undo
// gives back). `standing` names the files it wrote again once the discard had
// taken them: they were left as it wrote them, not discarded.
struct DiscardMetOtherWrites : std::exception {
    std::string snapshot;
    std::vector<std::string> kept;
    std::vector<std::string> standing;
    std::string keptIn;
    // Copies the discard set aside and could not remove once git wrote:
    // they stay in the working tree, under these names.
    std::vector<std::string> leftAside;

    DiscardMetOtherWrites(std::string snapshot, std::vector<std::string> kept, std::vector<std::string> standing,
                          std::string keptIn = {}, std::vector<std::string> leftAside = {})
        : snapshot(std::move(snapshot)),
          kept(std::move(kept)),
          standing(std::move(standing)),
          keptIn(std::move(keptIn)),
          leftAside(std::move(leftAside)) {}

    const char* what() const noexcept override { return "discard met another program's writes"; }
};

}  // namespace tarv::core
