#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarv::engine {

// Keeps git's output a piece at a time with every field (the bytes between
// two separator bytes) cut to at most `limit` bytes: past that, the field
// ends in "…" and the rest of it is skipped as it arrives, so a one-line
// subject or a name of hundreds of megabytes costs a few KiB, never its
// size. A field is cut between whole UTF-8 sequences; separators are kept.
class BoundedFields {
public:
    // What a subject, an author or a name keeps at most, before the "…".
    static constexpr std::size_t nameLimit = 4 * 1024;

    BoundedFields(std::string_view separators, std::size_t limit = nameLimit);

    // Appends `chunk`, the next piece of the output, to `out` with every
    // field bounded; `out` holds everything appended so far (its end is the
    // field being read).
    void append(std::string& out, std::string_view chunk);

    // The whole of `output` bounded at once.
    static std::string bounded(std::string_view output, std::string_view separators, std::size_t limit = nameLimit);

private:
    std::size_t separatorIn(std::string_view chunk) const;
    static void cut(std::string& out);

    std::string separators_;
    std::size_t limit_;
    // The bytes of the current field kept so far, and whether it was cut.
    std::size_t field_ = 0;
    bool skipping_ = false;
};

}  // namespace tarv::engine
