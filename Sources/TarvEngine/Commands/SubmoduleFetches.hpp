#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "TarvEngine/Parsers/SubmoduleRecursion.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// A fetch that goes into submodules the way git's own would, without any
// network git going into one: the askpass bridge answers a git with the
// hosting session's token only where the configuration of the folder it
// was started in leaves the route to the hosting host alone, and a
// submodule's configuration (`.git/modules/<name>/config`, what it
// includes) is another repository's. So every fetch runs with git's
// recursion off, and each submodule git would have fetched is fetched by a
// git started in that submodule, whose route is checked there. Holds no
// state.
struct SubmoduleFetches {
    // Runs one network git, as the caller runs them, in a folder.
    using NetworkGit = std::function<void(const std::string& folder, const std::vector<std::string>& arguments)>;

    GitExecutor executor;

    // Runs `arguments` (a fetch; "--no-recurse-submodules" put after
    // "fetch") in `repository` through `network`; then, for each populated
    // submodule git's fetch would have gone into (SubmoduleRecursion; on
    // demand, one that a commit the fetch brought moves to a commit it
    // lacks or reaches from no ref: FetchedGitlinks), the same with "fetch"
    // (and "--prune" when `arguments` has it) in that submodule, and so on
    // into its own with what git hands the fetch there, to `maxDepth`
    // levels. Submodules are looked for only where a
    // ".gitmodules" of a sane size (16 MiB at most) is. A submodule whose
    // fetch fails does not keep the others from theirs: the first failure
    // is thrown once all were tried.
    void fetch(const std::string& repository, const std::vector<std::string>& arguments, const NetworkGit& network,
               std::stop_token stop) const;

    // The option that keeps a push in `repository` out of its submodules:
    // "--recurse-submodules=check" where git would have checked or pushed
    // them (git then refuses a push whose recorded submodule commits are on
    // no remote of theirs), else "--recurse-submodules=no" (at once, with
    // no ".gitmodules" in `repository`).
    std::string pushRecursion(const std::string& repository, std::stop_token stop) const;

    static constexpr int maxDepth = 16;

private:
    void fetchAt(const std::string& folder, const std::vector<std::string>& arguments, const NetworkGit& network,
                 int depth, const SubmoduleRecursion::Handed& handed, std::stop_token stop) const;
};

}  // namespace tarv::engine
