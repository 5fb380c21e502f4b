#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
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

    // The id of an object whose content comes a piece at a time, so that
    // memory does not grow with its size: "<type> <size>\0" first (the size
    // told before the content), then `add` for each piece, then `id`.
    class Stream {
    public:
        // Nothing for a `hexDigits` other than 40 or 64.
        static std::optional<Stream> of(std::string_view type, std::uint64_t size, std::size_t hexDigits);
        void add(std::string_view piece);
        // The id, hex; the stream is spent.
        std::string id();

    private:
        explicit Stream(bool sha256);
        void block(const unsigned char* bytes);

        bool sha256_;
        std::array<std::uint32_t, 8> state_{};
        std::array<unsigned char, 64> pending_{};
        std::size_t pendingSize_ = 0;
        std::uint64_t total_ = 0;
    };
};

}  // namespace tarv::engine
