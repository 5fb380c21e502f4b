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
// recovery point holds them as they were then, and the undo gives that
// back. `standing` names the files it wrote again once the discard had
// taken them: they were left as it wrote them, not discarded.
struct DiscardMetOtherWrites : std::exception {
    std::string snapshot;
    std::vector<std::string> kept;
    std::vector<std::string> standing;

    DiscardMetOtherWrites(std::string snapshot, std::vector<std::string> kept, std::vector<std::string> standing)
        : snapshot(std::move(snapshot)), kept(std::move(kept)), standing(std::move(standing)) {}

    const char* what() const noexcept override { return "discard met another program's writes"; }
};

}  // namespace tarv::core
