#pragma once

#include <cstddef>
#include <string_view>

namespace tarv::core::text {

// The length of the longest beginning of `bytes`, at most `limit` bytes,
// that ends between whole UTF-8 sequences: a sequence the limit would split
// is left out whole. It looks only at the bytes before the limit, so a text
// already cut short can be mended with `limit` = its size. Bytes that start
// no sequence count as one byte each.
std::size_t utf8CutLength(std::string_view bytes, std::size_t limit) noexcept;

}  // namespace tarv::core::text
