#pragma once

#include <string_view>
#include <vector>

#include "TarvCore/Models/Commit.hpp"

namespace tarv::engine {

// Reads `git log -z --format=<format>` into commits, in git's order.
// Malformed records are dropped. Never fails.
struct LogParser {
    // Full id, parent ids, author name, author e-mail, author time (Unix
    // seconds), subject; fields separated by the byte 0x1F.
    static constexpr std::string_view format = "%H%x1f%P%x1f%an%x1f%ae%x1f%at%x1f%s";
    // The bytes that end a record or a field, for reading it bounded
    // (BoundedFields): a parent list cut there loses its last parents.
    static constexpr std::string_view separators{"\0\x1f", 2};

    static std::vector<core::Commit> parse(std::string_view output);
};

}  // namespace tarv::engine
