#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::engine {

// The records of `git status --porcelain=v2 -z --branch`, kept with the
// modes and object ids git prints, for a write that acts on exactly what it
// read: HEAD's entry and the index's entry of each changed path. Paths are
// kept byte for byte. Headers other than "# branch.oid" and records of a
// shape git does not write are skipped. Never fails.
//
//   1 XY sub mH mI mW hH hI path
//   2 XY sub mH mI mW hH hI Xscore path NUL origPath
//   u XY sub m1 m2 m3 mW h1 h2 h3 path
//   ? path
//   ! path
struct StatusRecords {
    struct Record {
        // '1' changed, '2' renamed or copied, 'u' unmerged, '?' untracked,
        // '!' ignored.
        char type = '1';
        // The index's and the working tree's letters ('.' unchanged).
        char index = '.';
        char worktree = '.';
        std::string path;
        // The source of a rename or copy (its HEAD side is `headMode` and
        // `headId`).
        std::string originalPath;
        // HEAD's and the index's entry: octal mode and object id, "000000"
        // and zeros where there is none. Empty for '?', '!' and 'u'.
        std::string headMode;
        std::string indexMode;
        std::string headId;
        std::string indexId;

        bool operator==(const Record&) const = default;
    };

    // HEAD's commit ("# branch.oid"); none before the first commit or
    // where git did not say.
    std::optional<std::string> head;
    std::vector<Record> records;

    static StatusRecords parse(std::string_view output);

    // Whether `mode` names no entry ("000000").
    static bool none(std::string_view mode) { return mode.empty() || mode.find_first_not_of('0') == std::string_view::npos; }
};

}  // namespace tarv::engine
