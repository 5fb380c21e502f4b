/*
 * Bounds JSON before parsing with one pass that tracks only the nesting depth, a value count and
 * whether it is inside a string. The depth-only check is the same scan with no limit on values.
 */
#include "TarvCore/Text/JSONNesting.hpp"

#include <limits>

namespace tarv::core::text {

bool jsonNestingWithin(std::string_view json, int maxDepth) noexcept {
    return jsonWithin(json, maxDepth, std::numeric_limits<std::size_t>::max());
}

bool jsonWithin(std::string_view json, int maxDepth, std::size_t maxValues) noexcept {
    int depth = 0;
    // Starts at one for the top-level value: "[1,2]" counts 2 at "[" and 3 at ",".
    std::size_t values = 1;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > maxDepth || ++values > maxValues) return false;
                break;
            case ']':
            // Closers only lower the depth and are not matched to their openers; only how deep an
            // opener reaches is checked.
            case '}': --depth; break;
            case ',':
                if (++values > maxValues) return false;
                break;
            default: break;
        }
    }
    return true;
}

}  // namespace tarv::core::text
