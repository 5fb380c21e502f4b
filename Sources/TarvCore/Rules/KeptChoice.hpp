#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarv::core::KeptChoice {

// The row chosen in a list read again, given each row's identity (a path, a
// name, a commit) before and after the read and the row chosen before it.
// The entry chosen stays chosen wherever it moved; an entry listed twice
// (a recent one shown in its group as well) stays at the same showing of
// it, or its last one when it is shown fewer times. When it is gone, its
// nearest neighbour that is still listed is chosen, the one after it first
// at equal distance; when none of the rows read before is left, the same
// row number (or the new last row) is. A list that had nothing chosen, or
// was empty, chooses its first row; an empty list chooses nothing.
std::optional<std::int64_t> rowAfter(const std::vector<std::string>& before, const std::vector<std::string>& after,
                                     std::optional<std::int64_t> chosen);

}  // namespace tarv::core::KeptChoice
