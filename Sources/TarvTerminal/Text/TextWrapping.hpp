#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::terminal::TextWrapping {

// Breaks `text` into lines of at most `width` columns: paragraphs at "\n"
// (each gives at least one line, empty ones included), words at " " (runs
// of spaces collapse), words wider than the line cut into pieces. Empty for
// a width below 1.
std::vector<std::string> wrap(std::string_view text, std::int64_t width);

// The same, keeping every occurrence of a text of `keptWhole` (a command to
// copy, say) unbroken at its spaces, together with the words it starts and
// ends in: it begins a new line when it does not fit on the current one,
// and only one wider than the line is cut into pieces, as a long word is.
std::vector<std::string> wrap(std::string_view text, std::int64_t width,
                              const std::vector<std::string_view>& keptWhole);

}  // namespace tarv::terminal::TextWrapping
