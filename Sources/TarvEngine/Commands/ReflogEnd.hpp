#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Parsers/ReflogParser.hpp"

namespace tarv::engine {

// Where a ref's reflog ended at one moment: read before a commit's git runs
// (under the index lock), so that the entries appended after it, the one
// that git's commit wrote among them (see CommitGiven), are told from every
// older one: an older entry (an amend that gave the same commit id writes
// none) never passes for the commit's own.
struct ReflogEnd {
    // The file's length then (0: empty or not there yet).
    std::uint64_t size = 0;
    // The ids of its last entry then; empty when it held none that reads
    // as an entry.
    std::string before;
    std::string after;

    bool operator==(const ReflogEnd&) const = default;

    // Where the reflog of `ref` ("refs/heads/main", or "HEAD" when
    // detached) ends now; none when its last line is still being written or
    // the file cannot be read.
    static std::optional<ReflogEnd> read(const GitExecutor& executor, const std::string& repository,
                                         const std::string& ref, std::stop_token stop);

    // The entries appended to that reflog since, oldest first; none when
    // the file is gone or no longer continues this end (cut or rewritten),
    // so that nothing can be told from it.
    std::optional<std::vector<ReflogParser::Entry>> appended(const GitExecutor& executor,
                                                             const std::string& repository, const std::string& ref,
                                                             std::stop_token stop) const;

    // "<size>" or "<size> <before> <after>", as a commit's record keeps it,
    // and back (none when `text` is not so shaped).
    std::string text() const;
    static std::optional<ReflogEnd> parse(std::string_view text);
};

}  // namespace tarv::engine
