#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarv::engine::ReflogParser {

// One line of a ref's reflog file: the value before the move, the value
// after it, and the message git wrote ("commit (amend): Summary").
struct Entry {
    std::string before;
    std::string after;
    std::string message;

    bool operator==(const Entry&) const = default;
};

// The entries of `bytes`, the end of a reflog file as git writes it (one
// line per move: "<old id> <new id> <name> <<email>> <time> <zone>\t<message>"),
// newest first. `fromStart`: the bytes begin at the file's start; otherwise
// the first line may be cut and is dropped. A line that is not shaped so
// (ids that are not lower-case hexadecimal of one length, no tab) is
// skipped; a last line without its line feed (being written) too.
std::vector<Entry> newestFirst(std::string_view bytes, bool fromStart);

}  // namespace tarv::engine::ReflogParser
