#pragma once

#include <string_view>

#include "TarvCore/Models/Bytes.hpp"
#include "TarvCore/Models/WorkingTreeStatus.hpp"

namespace tarv::engine {

// Reads the output of `git status --porcelain=v2 -z --branch
// --untracked-files=all` into the branch header and the changed files, sorted
// for display. Paths are kept byte for byte. The operation in progress is not
// in git's output and is left empty. Never fails.
struct StatusParser {
    static core::WorkingTreeStatus parse(std::string_view output);
    // The same, taking the output: it is let go once its records are read,
    // before the files are sorted, so a large status is not held twice
    // while they are.
    static core::WorkingTreeStatus parse(core::Bytes&& output);
};

}  // namespace tarv::engine
