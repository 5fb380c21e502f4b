#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "TarvCore/Models/HTTPResponse.hpp"

namespace tarv::hosting {

// Remembers, for the REST client's GET requests, the last successful answer
// and its entity tag, so that a repeated request can be made conditional and
// a 304 answer served from memory. In memory only, for the life of the
// client; safe to use from any thread (each operation takes the lock once;
// no lock is held across a network call, so the last store for a key wins).
//
// Keys are opaque; the client forms them from the URL and the credentials.
// At most `capacity` entries are kept, together at most `maxBytes` bytes (an
// entry counts its key, its tag, and its answer's headers and body); the
// oldest by first insertion goes first (re-storing a key does not move it;
// removing it does). An answer that alone would pass `maxBytes` is not kept,
// and the older entry of its key goes.
class ETagCache {
public:
    static constexpr std::size_t capacity = 64;
    static constexpr std::size_t maxBytes = 32 * 1024 * 1024;

    std::optional<std::string> etag(const std::string& key) const;
    std::optional<core::HTTPResponse> response(const std::string& key) const;
    // Inserts or replaces the entry.
    void store(const core::HTTPResponse& response, const std::string& etag, const std::string& key);
    // Deletes the entry, if any.
    void remove(const std::string& key);

    std::size_t count() const;
    // The bytes the entries hold together, counted as for `maxBytes`.
    std::size_t byteCount() const;

private:
    struct Entry {
        std::string etag;
        core::HTTPResponse response;
        std::size_t bytes = 0;
    };

    // Deletes the entry of `key`, which must be present, from both maps.
    void erase(const std::string& key);

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    // The keys of `entries_`, each once, oldest first.
    std::deque<std::string> order_;
    std::size_t bytes_ = 0;
};

}  // namespace tarv::hosting
