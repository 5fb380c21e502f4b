/*
 * Keeps one entry per key in a map, with a deque holding first-insertion order for eviction and a
 * running byte total. The public methods take the mutex; the private erase takes none and is
 * called only while it is held.
 */
#include "TarvHosting/GitHub/ETagCache.hpp"

#include <algorithm>

namespace tarv::hosting {

namespace {

std::size_t cost(const core::HTTPResponse& response, const std::string& etag, const std::string& key) {
    // An estimate of what an entry holds. For example, a 10-byte key, a 6-byte tag, a 1000-byte
    // body and one header of 4 and 2 bytes count 1022.
    std::size_t bytes = key.size() + etag.size() + response.body.size();
    for (const auto& [name, value] : response.headers) bytes += name.size() + value.size();
    return bytes;
}

}  // namespace

std::optional<std::string> ETagCache::etag(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second.etag;
}

std::optional<core::HTTPResponse> ETagCache::response(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second.response;
}

void ETagCache::erase(const std::string& key) {
    const auto it = entries_.find(key);
    bytes_ -= it->second.bytes;
    entries_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), key), order_.end());
}

void ETagCache::store(const core::HTTPResponse& response, const std::string& etag, const std::string& key) {
    std::lock_guard lock(mutex_);
    const std::size_t bytes = cost(response, etag, key);
    const bool present = entries_.contains(key);
    // An answer over the limit on its own is not stored, and any older entry of its key is dropped
    // with it.
    if (bytes > maxBytes) {
        if (present) erase(key);
        return;
    }
    if (present) {
        Entry& entry = entries_.at(key);
        // Replacing keeps the key's place in order_ and changes the total by the difference in
        // size.
        bytes_ = bytes_ - entry.bytes + bytes;
        entry = Entry{etag, response, bytes};
    } else {
        order_.push_back(key);
        entries_.emplace(key, Entry{etag, response, bytes});
        bytes_ += bytes;
    }
    // The oldest others go first; the entry just stored fits on its own.
    while (order_.size() > capacity || bytes_ > maxBytes) {
        // Skipping the new key means storing never evicts it. While the loop runs, another key
        // exists: either there are more than 64 keys, or the total exceeds a limit that the new
        // entry alone meets.
        const auto oldest = std::find_if(order_.begin(), order_.end(), [&](const std::string& k) { return k != key; });
        // This is a copy, because erase removes from order_ the string that *oldest refers to.
        erase(std::string(*oldest));
    }
}

void ETagCache::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (entries_.contains(key)) erase(key);
}

std::size_t ETagCache::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::size_t ETagCache::byteCount() const {
    std::lock_guard lock(mutex_);
    return bytes_;
}

}  // namespace tarv::hosting
