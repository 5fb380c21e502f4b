#include "TarvCore/Text/Utf8Cut.hpp"

#include <algorithm>

namespace tarv::core::text {

namespace {

bool isContinuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// How many bytes a UTF-8 sequence starting with `lead` takes (1 for a byte
// that starts none).
std::size_t sequenceLength(char lead) {
    const auto b = static_cast<unsigned char>(lead);
    if (b >= 0xF0 && b < 0xF8) return 4;
    if (b >= 0xE0) return b < 0xF0 ? 3 : 1;
    if (b >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::size_t utf8CutLength(std::string_view bytes, std::size_t limit) noexcept {
    const std::size_t end = std::min(limit, bytes.size());
    // The continuation bytes the beginning ends with (a sequence has at
    // most three), then the byte that leads them.
    std::size_t back = 0;
    while (back < 3 && back < end && isContinuation(bytes[end - 1 - back])) ++back;
    if (back == end) return end;
    const std::size_t lead = end - 1 - back;
    return sequenceLength(bytes[lead]) > back + 1 ? lead : end;
}

}  // namespace tarv::core::text
