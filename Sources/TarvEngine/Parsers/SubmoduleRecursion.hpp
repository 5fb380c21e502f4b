#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::engine {

// How far git's own fetch and push would go into a repository's submodules,
// as its configuration says. The program's network gits never go into one
// themselves (a submodule's configuration could send the hosting host's
// traffic elsewhere, and the route check looks at one repository): the
// fetch runs a git of its own in each submodule that git would have
// fetched, and the push checks the submodules where git would have checked
// or pushed them.
struct SubmoduleRecursion {
    // Whether git's fetch goes into a submodule: never, when the fetched
    // commits record a commit of it that it lacks, or always.
    enum class Fetch { no, onDemand, yes };

    // The arguments of the git whose output `read` takes: the keys that
    // choose git's recursion, from every scope, `key\nvalue\0` each.
    static const std::vector<std::string>& settingsArguments();
    // The settings in that output; the last of a key wins, as with git.
    static SubmoduleRecursion read(std::string_view listing);

    // The recursion of git's fetch into the submodule named `name`:
    // `submodule.<name>.fetchRecurseSubmodules`, else
    // `fetch.recurseSubmodules`, else `submodule.recurse`, else on demand.
    // A value git would not take counts as on demand.
    Fetch fetchInto(const std::string& name) const;
    // Whether git's push would look at the submodules (`check`,
    // `on-demand` or `only` in `push.recurseSubmodules`, else a true
    // `submodule.recurse`): the program's push then lets git check that
    // the commits it records are on a remote of theirs, and pushes none.
    bool pushChecks() const;

private:
    std::optional<std::string> fetch_;
    std::optional<std::string> push_;
    std::optional<std::string> recurse_;
    std::map<std::string, std::string> perSubmodule_;
};

}  // namespace tarv::engine
