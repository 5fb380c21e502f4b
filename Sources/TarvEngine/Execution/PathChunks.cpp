/*
 * Cuts a path list into consecutive groups bounded by count and bytes, and builds one command's
 * arguments from a prefix and a group.
 */
#include "TarvEngine/Execution/PathChunks.hpp"

namespace tarv::engine {

std::vector<std::span<const std::string>> PathChunks::split(std::span<const std::string> paths, std::size_t maxPaths,
                                                            std::size_t maxBytes) {
    std::vector<std::span<const std::string>> groups;
    std::size_t start = 0;
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Each path costs its characters, its NUL and its pointer: "a/b" costs 3 + 1 + 8 = 12 with
        // 8-byte pointers.
        const std::size_t cost = paths[i].size() + 1 + sizeof(char*);
        const std::size_t count = i - start;
        // Requiring count > 0 lets an oversized path open a group of its own instead of leaving an
        // empty group.
        if (count > 0 && (count == maxPaths || bytes + cost > maxBytes)) {
            groups.push_back(paths.subspan(start, count));
            start = i;
            bytes = 0;
        }
        bytes += cost;
    }
    // Empty input yields no groups.
    if (start < paths.size()) groups.push_back(paths.subspan(start));
    return groups;
}

std::vector<std::string> PathChunks::arguments(std::vector<std::string> prefix, std::span<const std::string> group) {
    prefix.insert(prefix.end(), group.begin(), group.end());
    return prefix;
}

}  // namespace tarv::engine
