#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarv::core::KeptChoice {

// What is chosen in a list read again: a row, or nothing because the entry
// chosen left the list (`vacated`: the row it would stand at now, where a
// move starts from), or nothing at all.
struct Choice {
    std::optional<std::int64_t> row;
    std::optional<std::int64_t> vacated;
    bool operator==(const Choice&) const = default;
};

// The choice in a list read again, given each row's identity (a path, a
// name, a commit) before and after the read and the row chosen before it.
// The entry chosen stays chosen wherever it moved; an entry listed twice
// (a recent one shown in its group as well) stays at the same showing of
// it, or its last one when it is shown fewer times. When it is gone,
// nothing is chosen: a key must not land on a neighbour the user never
// chose. It vacated the row of the first entry after it that is still
// listed (else the row after the last entry before it, else its own row
// number, at most the new row count). A list that had nothing chosen, or
// was empty, chooses its first row; an empty list chooses nothing.
Choice choiceAfter(const std::vector<std::string>& before, const std::vector<std::string>& after,
                   std::optional<std::int64_t> chosen);

}  // namespace tarv::core::KeptChoice
