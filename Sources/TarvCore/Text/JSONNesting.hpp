#pragma once

#include <cstddef>
#include <string_view>

namespace tarv::core::text {

// True when no array or object in `json` opens deeper than `maxDepth`
// levels. A cheap scan over the raw text (strings and their escapes are
// skipped), run before untrusted JSON is handed to a parser whose recursion
// would otherwise follow the input's nesting.
bool jsonNestingWithin(std::string_view json, int maxDepth) noexcept;

// `jsonNestingWithin`, and besides at most `maxValues` values, counted from
// the raw text as one plus every "[", "{" and "," outside strings: never
// fewer than the values (arrays, objects, members, elements) a parser would
// build, so what parsing the text costs is bounded before it starts.
bool jsonWithin(std::string_view json, int maxDepth, std::size_t maxValues) noexcept;

}  // namespace tarv::core::text
