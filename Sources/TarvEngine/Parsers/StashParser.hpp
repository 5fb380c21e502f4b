#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "TarvCore/Models/StashEntry.hpp"

namespace tarv::engine {

// Reads `git stash list -z --format=` + `format` into stash entries, newest
// first, with the branch and message taken from the reflog subject (a stash
// made on a detached HEAD has no branch).
struct StashParser {
    // Reflog name, commit id, time, subject.
    static constexpr std::string_view format = "%gd%x1f%H%x1f%ct%x1f%gs";

    // Put before the messages of the stashes this program creates; removed
    // again when they are listed.
    static constexpr std::string_view messagePrefix = "tarv: ";

    static std::vector<core::StashEntry> parse(std::string_view output);

    // A stash's reflog subject ("On main: tarv: wip", "WIP on main: 1a2b3c4
    // Fix") read as the list shows it: the branch (none on a detached HEAD or
    // where the subject names none) and the message, without this program's
    // prefix ("wip").
    struct Subject {
        std::optional<std::string_view> branch;
        std::string_view message;

        bool operator==(const Subject&) const = default;
    };
    static Subject subject(std::string_view reflogSubject);
};

}  // namespace tarv::engine
