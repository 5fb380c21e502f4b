#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tarv::engine {

// The id git gives an object: the hash of "<type> <size>\0<content>", as
// lower-case hex. SHA-1 for a repository whose ids have 40 hex digits,
// SHA-256 for one whose ids have 64. Lets a writer know the id of an object
// before git has written it (a folder's tree, for the tree above it).
struct ObjectHash {
    // The id of an object of `type` holding `content`, with `hexDigits` hex
    // digits (40 or 64); nothing for any other length.
    static std::optional<std::string> idOf(std::string_view type, std::string_view content, std::size_t hexDigits);

    static std::string sha1(std::string_view bytes);
    static std::string sha256(std::string_view bytes);
};

}  // namespace tarv::engine
