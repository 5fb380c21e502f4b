/*
 * Trims each separator-delimited field of git's output while it streams in: `append` finds the
 * next separator in a chunk, copies only what still fits the field's limit, marks an overflow once
 * and skips the rest of that field. The byte count and skip flag stay in the object between calls,
 * so one instance must see one output's chunks in order; `bounded` runs a fresh instance over a
 * whole string.
 */
#include "TarvEngine/Parsers/BoundedFields.hpp"

#include <algorithm>
#include <cstring>

#include "TarvCore/Text/Utf8Cut.hpp"

namespace tarv::engine {

namespace {

constexpr std::string_view ellipsis = "\xE2\x80\xA6";  // …

}  // namespace

BoundedFields::BoundedFields(std::string_view separators, std::size_t limit)
    : separators_(separators), limit_(limit) {}

std::size_t BoundedFields::separatorIn(std::string_view chunk) const {
    // One separator byte is found with memchr; a set needs find_first_of. Both give npos when the
    // chunk holds none.
    if (separators_.size() == 1) {
        const void* found = std::memchr(chunk.data(), separators_[0], chunk.size());
        return found ? std::size_t(static_cast<const char*>(found) - chunk.data()) : std::string_view::npos;
    }
    return chunk.find_first_of(separators_);
}

void BoundedFields::cut(std::string& out) {
    // Drops a sequence the cut left unfinished, then marks the cut.
    out.resize(core::text::utf8CutLength(out, out.size()));
    out.append(ellipsis);
}

void BoundedFields::append(std::string& out, std::string_view chunk) {
    while (!chunk.empty()) {
        const std::size_t separator = separatorIn(chunk);
        // With no separator (npos), the whole chunk belongs to the current field.
        const std::size_t length = std::min(separator, chunk.size());
        if (!skipping_) {
            const std::size_t room = limit_ - field_;
            out.append(chunk.substr(0, std::min(length, room)));
            field_ += std::min(length, room);
            // With limit 4 and 3 bytes kept, "abcd" has room 1: "a" is kept, then the cut. A field
            // of exactly 4 bytes is not cut, but its next byte is.
            if (length > room) {
                cut(out);
                skipping_ = true;
            }
        }
        if (separator == std::string_view::npos) return;
        out.push_back(chunk[separator]);
        field_ = 0;
        skipping_ = false;
        chunk.remove_prefix(separator + 1);
    }
}

std::string BoundedFields::bounded(std::string_view output, std::string_view separators, std::size_t limit) {
    std::string out;
    BoundedFields(separators, limit).append(out, output);
    return out;
}

}  // namespace tarv::engine
