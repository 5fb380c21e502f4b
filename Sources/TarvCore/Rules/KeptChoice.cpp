#include "TarvCore/Rules/KeptChoice.hpp"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_map>

namespace tarv::core::KeptChoice {

namespace {

// Each identity's rows in a list, in order.
using Rows = std::unordered_map<std::string_view, std::vector<std::int64_t>>;

Rows rowsOf(const std::vector<std::string>& list) {
    Rows rows;
    rows.reserve(list.size());
    for (std::size_t index = 0; index < list.size(); ++index) {
        rows[list[index]].push_back(static_cast<std::int64_t>(index));
    }
    return rows;
}

// The row in `after` of the entry at `index` of `before`, if it is listed
// there: the same occurrence of its identity (an entry shown twice, as a
// recent one and in its group), or its last one when it shows fewer times.
std::optional<std::int64_t> rowOf(const Rows& before, const Rows& after, const std::vector<std::string>& list,
                                  std::int64_t index) {
    if (index < 0 || index >= static_cast<std::int64_t>(list.size())) return std::nullopt;
    const std::string_view identity = list[static_cast<std::size_t>(index)];
    const auto found = after.find(identity);
    if (found == after.end()) return std::nullopt;
    const auto& was = before.at(identity);
    const auto occurrence = std::find(was.begin(), was.end(), index) - was.begin();
    const auto& now = found->second;
    return now[static_cast<std::size_t>(std::min<std::ptrdiff_t>(occurrence, std::ssize(now) - 1))];
}

}  // namespace

Choice choiceAfter(const std::vector<std::string>& before, const std::vector<std::string>& after,
                   std::optional<std::int64_t> chosen) {
    const auto count = static_cast<std::int64_t>(after.size());
    const auto known = static_cast<std::int64_t>(before.size());
    if (!chosen || *chosen < 0 || *chosen >= known) {
        if (count == 0) return {};
        return {std::clamp<std::int64_t>(chosen.value_or(0), 0, count - 1), std::nullopt};
    }
    const Rows was = rowsOf(before);
    const Rows now = rowsOf(after);
    if (const auto same = rowOf(was, now, before, *chosen)) return {same, std::nullopt};
    for (std::int64_t next = *chosen + 1; next < known; ++next) {
        if (const auto row = rowOf(was, now, before, next)) return {std::nullopt, row};
    }
    for (std::int64_t previous = *chosen - 1; previous >= 0; --previous) {
        if (const auto row = rowOf(was, now, before, previous)) return {std::nullopt, *row + 1};
    }
    return {std::nullopt, std::min(*chosen, count)};
}

}  // namespace tarv::core::KeptChoice
