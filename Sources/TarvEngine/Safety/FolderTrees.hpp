#pragma once

#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// A commit's tree with a few paths replaced, built folder by folder: only the
// folders on the way to the paths are read (one "cat-file --batch") and
// written again (one "mktree --batch" for all of them: each folder's id is
// worked out here first, so that its parent can name it, and git's answer
// must match), so the cost follows the paths' folders, not the size of the
// repository. The tree is the one a temporary index started from the commit
// and given the same entries would write: the folders it writes hold the
// modes an index gives (100644, 100755, 120000, 160000 and 40000, whatever
// older gits wrote), the others stay as the commit holds them.
struct FolderTrees {
    GitExecutor executor;
    // The options of the gits that write trees.
    GitExecutor::Options writing;

    // What goes at each path: "<mode> <type> <id>" (a file, a link or a
    // submodule; the type follows from the mode), or nothing for an entry
    // taken out.
    using Changes = std::map<std::string, std::optional<std::string>>;

    // The trees of `commit` with each of `changes` in place, in order, from
    // one read of the folders. Nothing when the paths do not allow it (the
    // commit holds a folder at one of the paths, or something other than a
    // folder on the way to one, or a path holds a line feed) or when git
    // fails on the way: the caller builds the trees another way then.
    std::optional<std::vector<std::string>> with(const std::string& repository, const std::string& commit,
                                                 const std::vector<Changes>& changes, std::stop_token stop) const;
};

}  // namespace tarv::engine
