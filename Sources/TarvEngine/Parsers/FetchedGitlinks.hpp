#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "TarvEngine/Parsers/Gitmodules.hpp"

namespace tarv::engine {

// The submodule commits that fetched commits record where they change a
// submodule, as git's fetch finds them to fetch submodules on demand:
// every commit the fetch brought (its new tips, none of what a ref reached
// before), each compared with its parent, a merge with all its parents (a
// submodule counts where the merge differs from each), and a commit
// without parents with nothing. Pure: `logArguments` is the git the caller
// runs, with `logInput` on its standard input.
struct FetchedGitlinks {
    struct Change {
        std::string commit;
        std::string path;
        std::string object;
        friend bool operator==(const Change&, const Change&) = default;
    };

    static const std::vector<std::string>& logArguments();
    // The revisions `git log --stdin` walks: the new tips, and every tip
    // from before excluded.
    static std::string logInput(const std::vector<std::string>& newTips, const std::vector<std::string>& oldTips);
    // The changes that leave a submodule (mode 160000) at a path, newest
    // commit first, in that git's output.
    static std::vector<Change> read(std::string_view output);

    // A submodule the fetched commits change.
    struct Changed {
        // Where it is in the working tree: its path in the working tree's
        // ".gitmodules", else its name where a submodule is checked out so.
        std::string path;
        // The commits of it they record.
        std::set<std::string> commits;
        // Its `fetchRecurseSubmodules` in the ".gitmodules" of the newest
        // commit that changes it.
        std::optional<std::string> setting;
    };
    // `changes` by submodule name. A change is named by the ".gitmodules"
    // of its commit (`gitmodulesAt`; none: the commit has none), else by
    // its path where a submodule is checked out there (one of
    // `populatedPaths`) and the commit's ".gitmodules" names no other so.
    // Submodules found nowhere in the working tree are left out.
    static std::map<std::string, Changed> bySubmodule(const std::vector<Change>& changes,
                                                      const std::map<std::string, Gitmodules>& gitmodulesAt,
                                                      const Gitmodules& worktree,
                                                      const std::set<std::string>& populatedPaths);
};

}  // namespace tarv::engine
