#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarvEngine/Parsers/Gitmodules.hpp"

namespace tarv::engine {

// How far git's own fetch and push would go into a repository's submodules,
// as its configuration says. The program's network gits never go into one
// themselves (a submodule's configuration could send the hosting host's
// traffic elsewhere, and the route check looks at one repository): the
// fetch runs a git of its own in each submodule that git would have
// fetched, and the push checks the submodules where git would have checked
// or pushed them. Pure: the gits that read the settings are the caller's.
struct SubmoduleRecursion {
    // Whether git's fetch goes into a submodule: never, when the fetched
    // commits record a commit of it that it lacks, or always.
    enum class Fetch { no, onDemand, yes };

    // What a fetch hands the fetch it starts in a submodule: the recursion
    // it had from its command line or configuration, which the submodule's
    // fetch takes over its own settings, and the recursion that fetch falls
    // back on where nothing is set ("yes" when the submodule itself was
    // fetched as "yes").
    struct Handed {
        std::optional<Fetch> commandLine;
        Fetch fallback = Fetch::onDemand;
        friend bool operator==(const Handed&, const Handed&) = default;
    };

    // A populated submodule as the fetch sees it.
    struct Submodule {
        std::string name;
        // Its `fetchRecurseSubmodules` in the working tree's ".gitmodules".
        std::optional<std::string> setting;
        // Whether the fetched commits record a commit of it that it lacks
        // or that no ref of it reaches.
        bool changed = false;
        // Then: its `fetchRecurseSubmodules` in the ".gitmodules" of the
        // newest fetched commit that changes it.
        std::optional<std::string> settingWhereChanged;
    };

    // The arguments of the git whose output `read` takes: the keys that
    // choose git's recursion, from every scope in git's order, `key\nvalue\0`
    // each.
    static const std::vector<std::string>& settingsArguments();
    // The settings in that output, over the `fetch.recurseSubmodules` of
    // the working tree's ".gitmodules" (which git reads first), under what
    // the fetch that started this one `handed` it.
    static SubmoduleRecursion read(std::string_view listing, const Gitmodules& gitmodules, const Handed& handed);
    static SubmoduleRecursion read(std::string_view listing);

    // The fetch's own recursion, from its command line or the last of
    // `fetch.recurseSubmodules` and `submodule.recurse` that git read (a
    // true `submodule.recurse` is "yes"); none when nothing sets it.
    std::optional<Fetch> own() const { return own_; }

    // The recursion of git's fetch into the submodule named `name` whose
    // ".gitmodules" has `gitmodulesSetting`: the fetch's own, else
    // `submodule.<name>.fetchRecurseSubmodules` in the repository's
    // configuration, else the ".gitmodules" one, else the handed fallback.
    // A value git would not take counts as on demand.
    Fetch fetchInto(const std::string& name, const std::optional<std::string>& gitmodulesSetting) const;

    // Whether git's fetch goes into `submodule`, and what it hands the
    // fetch there: it does where its recursion (by the working tree's
    // ".gitmodules") is "yes", or on demand and the submodule changed; and
    // a changed submodule git passed over so is fetched unless its
    // recursion by the ".gitmodules" of the commit that changed it is "no".
    std::optional<Handed> into(const Submodule& submodule) const;

    // Whether git's push would look at the submodules (`check`,
    // `on-demand` or `only` in `push.recurseSubmodules`, else a true
    // `submodule.recurse`): the program's push then lets git check that
    // the commits it records are on a remote of theirs, and pushes none.
    bool pushChecks() const;

private:
    Handed handedFor(Fetch mode) const;

    std::optional<Fetch> own_;
    Fetch fallback_ = Fetch::onDemand;
    std::optional<std::string> push_;
    std::optional<std::string> recurse_;
    std::map<std::string, std::string> perSubmodule_;
};

}  // namespace tarv::engine
