/*
 * Checks how SubmoduleRecursion decides, from config listings and .gitmodules, whether a fetch
 * goes into a submodule and whether a push checks submodules. Gitmodules reads a .gitmodules
 * listing into names, paths and settings. FetchedGitlinks finds the submodule commits that fetched
 * commits change and groups them by submodule. SubmoduleRecursion::read takes the repository's
 * listing and, optionally, the parsed .gitmodules and what an outer fetch handed down; fetchInto,
 * pushChecks and into then answer per submodule.
 */
#include "TarvEngine/Parsers/SubmoduleRecursion.hpp"

#include <gtest/gtest.h>

#include <string>

#include "TarvEngine/Parsers/FetchedGitlinks.hpp"
#include "TarvEngine/Parsers/Gitmodules.hpp"

namespace tarv::engine {
namespace {

using namespace std::string_literals;
using Fetch = SubmoduleRecursion::Fetch;
using Handed = SubmoduleRecursion::Handed;

// The settings as `git config -z --get-regexp` lists them: "key\nvalue\0",
// a key written without "=" as "key\0"; later entries are read later.
TEST(SubmoduleRecursion, FetchAndPushGoWhereGitsOwnWould) {
    struct Case {
        const char* name;
        std::string listing;
        Fetch intoSub;
        bool pushChecks;
    };
    // Settings are read in listing order: between fetch.recursesubmodules and submodule.recurse,
    // the one read last decides. A fetch-wide setting beats submodule.sub's own, and another
    // submodule's setting is ignored. A bare key reads as true, and TRUE, yes and 1 count as true.
    // submodule.recurse also turns on push checks unless push.recursesubmodules says no, and both
    // 'check' and 'on-demand' for push mean checking.
    const Case cases[] = {
        {"nothing set", "", Fetch::onDemand, false},
        {"fetch always", "fetch.recursesubmodules\ntrue\0"s, Fetch::yes, false},
        {"fetch never", "fetch.recursesubmodules\nno\0"s, Fetch::no, false},
        {"a later scope wins", "fetch.recursesubmodules\ntrue\0fetch.recursesubmodules\non-demand\0"s,
         Fetch::onDemand, false},
        {"fetch's over the submodule's own",
         "submodule.sub.fetchrecursesubmodules\nyes\0fetch.recursesubmodules\nfalse\0"s, Fetch::no, false},
        {"the submodule's own", "submodule.sub.fetchrecursesubmodules\nTRUE\0"s, Fetch::yes, false},
        {"another submodule's own", "submodule.other.fetchrecursesubmodules\nno\0"s, Fetch::onDemand, false},
        {"submodule.recurse on", "submodule.recurse\0"s, Fetch::yes, true},
        {"submodule.recurse off", "submodule.recurse\nfalse\0"s, Fetch::no, false},
        {"fetch's read last", "submodule.recurse\ntrue\0fetch.recursesubmodules\non-demand\0"s, Fetch::onDemand,
         true},
        {"submodule.recurse read last", "fetch.recursesubmodules\non-demand\0submodule.recurse\n1\0"s, Fetch::yes,
         true},
        {"push checks", "push.recursesubmodules\ncheck\0"s, Fetch::onDemand, true},
        {"push on demand is checked", "push.recursesubmodules\non-demand\0"s, Fetch::onDemand, true},
        {"push's over submodule.recurse", "submodule.recurse\ntrue\0push.recursesubmodules\nno\0"s, Fetch::yes,
         false},
    };
    for (const Case& c : cases) {
        const SubmoduleRecursion recursion = SubmoduleRecursion::read(c.listing);
        // Asked for 'sub' with no .gitmodules setting, so the listing alone decides the answer.
        EXPECT_EQ(recursion.fetchInto("sub", std::nullopt), c.intoSub) << c.name;
        EXPECT_EQ(recursion.pushChecks(), c.pushChecks) << c.name;
    }
}

// Which submodule git's fetch goes into, and what it hands the fetch
// there, by the repository's settings, its ".gitmodules", what the fetch
// that started it handed it, and what the fetched commits change.
TEST(SubmoduleRecursion, TheSubmodulesGitsFetchGoesInto) {
    struct Case {
        const char* name;
        std::string listing;
        std::string gitmodules;
        Handed handed;
        SubmoduleRecursion::Submodule submodule;
        std::optional<Handed> expected;
    };
    // off and on are the setting values a .gitmodules gives for the submodule. onDemand and yes
    // are Handed values with only the fallback part set and no fetch-wide part.
    const std::optional<std::string> off = "false";
    const std::optional<std::string> on = "true";
    const Handed onDemand{std::nullopt, Fetch::onDemand};
    const Handed yes{std::nullopt, Fetch::yes};
    // A Submodule is its name, its .gitmodules setting, whether fetched commits change it, and its
    // setting in the changing commit. With nothing set, only a change sends the fetch in, on
    // demand. A 'never' keeps it out only if the changing commit agrees. A fetch-wide setting,
    // from the listing or .gitmodules, goes in per its own value and is handed down in both parts.
    // On-demand enters only on a change. A handed fallback yields to the submodule's own 'never'.
    const Case cases[] = {
        {"unchanged, nothing set", "", "", {}, {"sub", {}, false, {}}, std::nullopt},
        {"changed, nothing set", "", "", {}, {"sub", {}, true, {}}, onDemand},
        {".gitmodules says always", "", "", {}, {"sub", on, false, {}}, yes},
        {".gitmodules says never, here and where it changed", "", "", {}, {"sub", off, true, off}, std::nullopt},
        {"never here, but not where it changed", "", "", {}, {"sub", off, true, {}}, onDemand},
        {"never here, always where it changed", "", "", {}, {"sub", off, true, on}, yes},
        {"the repository's over .gitmodules", "submodule.sub.fetchrecursesubmodules\ntrue\0"s, "", {},
         {"sub", off, false, {}}, yes},
        {"the repository's never over a change", "submodule.sub.fetchrecursesubmodules\nfalse\0"s, "", {},
         {"sub", {}, true, on}, std::nullopt},
        {"fetch's own over the submodule's", "fetch.recursesubmodules\ntrue\0"s, "", {},
         {"sub", {}, false, {}}, Handed{Fetch::yes, Fetch::yes}},
        {"fetch's on demand over .gitmodules' always", "fetch.recursesubmodules\non-demand\0"s, "", {},
         {"sub", on, false, on}, std::nullopt},
        {"fetch's on demand over .gitmodules' never", "fetch.recursesubmodules\non-demand\0"s, "", {},
         {"sub", off, true, off}, Handed{Fetch::onDemand, Fetch::onDemand}},
        {"fetch never", "submodule.recurse\nno\0"s, "", {}, {"sub", on, true, on}, std::nullopt},
        {".gitmodules' own fetch setting", "", "fetch.recursesubmodules\ntrue\0"s, {},
         {"sub", off, false, {}}, Handed{Fetch::yes, Fetch::yes}},
        {"the repository's over .gitmodules' fetch setting", "fetch.recursesubmodules\nno\0"s,
         "fetch.recursesubmodules\ntrue\0"s, {}, {"sub", {}, true, {}}, std::nullopt},
        {"handed always over the submodule's own never", "fetch.recursesubmodules\nno\0"s, "",
         Handed{Fetch::yes, Fetch::yes}, {"sub", off, false, {}}, Handed{Fetch::yes, Fetch::yes}},
        {"handed fallback always", "", "", yes, {"sub", {}, false, {}}, yes},
        {"handed fallback under the submodule's own", "", "", yes, {"sub", off, false, {}}, std::nullopt},
    };
    for (const Case& c : cases) {
        // into returns nullopt when no fetch goes into the submodule, and otherwise what that
        // fetch is handed.
        const auto recursion = SubmoduleRecursion::read(c.listing, Gitmodules::read(c.gitmodules), c.handed);
        EXPECT_EQ(recursion.into(c.submodule), c.expected) << c.name;
    }
}

TEST(Gitmodules, NamesPathsAndSettings) {
    // A name is everything between 'submodule.' and the last dot, so 'a.b' keeps its inner dot and
    // 'Other' keeps its case. A key without a value reads as 'true', and a later value for the
    // same key replaces an earlier one. The top-level fetch.recursesubmodules is kept apart in
    // fetchRecurse.
    const auto file = Gitmodules::read(
        "submodule.a.b.path\nlib/a\0submodule.a.b.fetchrecursesubmodules\0submodule.Other.path\nother\0"
        "submodule.Other.fetchrecursesubmodules\nno\0submodule.Other.fetchrecursesubmodules\non-demand\0"
        "fetch.recursesubmodules\nfalse\0"s);
    EXPECT_EQ(file.nameAt("lib/a"), "a.b");
    EXPECT_EQ(file.nameAt("other"), "Other");
    EXPECT_EQ(file.nameAt("lib"), std::nullopt);
    EXPECT_EQ(file.settingOf("a.b"), "true");
    EXPECT_EQ(file.settingOf("Other"), "on-demand");
    EXPECT_EQ(file.settingOf("missing"), std::nullopt);
    EXPECT_EQ(file.fetchRecurse, "false");
}

// `git log -z --raw -c --format=%x01%H %P` output: a one-parent change, a
// merge's combined entry, a file, and a commit without parents, whose
// submodule git's fetch does not count.
TEST(FetchedGitlinks, SubmoduleChangesOfEveryFetchedCommit) {
    // Each commit starts with \x01, its id and its parents. Only entries whose new mode is 160000
    // count: a modified gitlink gives its new id (s1 from 's0 s1'), a merge's combined entry gives
    // its last id (s2), and an added gitlink counts too. A plain file, a deleted gitlink, the
    // parentless c0 and the empty commit c3 give nothing.
    const std::string output =
        "\x01" "c3 c2\0\0"
        "\x01" "c2 c1 m1\0\n::160000 160000 160000 p1 p2 s2 MM\0lib/x\0"
        "::100644 100644 100644 f1 f2 f3 MM\0file\0"
        "\x01" "c1 c0\0\n:160000 160000 s0 s1 M\0sub\0:000000 160000 z n A\0new\0:160000 000000 s1 z D\0gone\0"
        "\x01" "c0 \0\n:000000 160000 z r A\0sub\0"s;
    using Change = FetchedGitlinks::Change;
    EXPECT_EQ(FetchedGitlinks::read(output),
              (std::vector<Change>{{"c2", "lib/x", "s2"}, {"c1", "sub", "s1"}, {"c1", "new", "n"}}));
}

// Changes are named by their commit's ".gitmodules" and found in the
// working tree by its own.
TEST(FetchedGitlinks, ChangesBySubmodule) {
    using Change = FetchedGitlinks::Change;
    const auto atC2 = Gitmodules::read("submodule.s.path\nnew/place\0submodule.s.fetchrecursesubmodules\nno\0"s);
    const auto atC1 = Gitmodules::read("submodule.s.path\nold\0submodule.plain.path\nx\0"s);
    const auto worktree = Gitmodules::read("submodule.s.path\nold\0"s);
    // Each change is named by its own commit's .gitmodules, so 'new/place' at c2 and 'old' at c1
    // are both 's'. A name is kept when the working tree's .gitmodules gives it a path, and a path
    // in the given list is kept under its path ('bare'). 'gone' and 'x', named 'plain', which the
    // working tree lacks, are dropped.
    const std::vector<Change> changes{{"c2", "new/place", "b"}, {"c1", "old", "a"}, {"c1", "bare", "n"},
                                      {"c1", "gone", "g"},      {"c1", "x", "q"}};
    const auto changed =
        FetchedGitlinks::bySubmodule(changes, {{"c2", atC2}, {"c1", atC1}}, worktree, {"old", "bare"});
    ASSERT_EQ(changed.size(), 2u);
    // 's' takes its path from the working tree, gathers both commits into a set, and takes c2's
    // 'no' as its setting.
    EXPECT_EQ(changed.at("s").path, "old");
    EXPECT_EQ(changed.at("s").commits, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(changed.at("s").setting, "no");
    EXPECT_EQ(changed.at("bare").path, "bare");
    EXPECT_EQ(changed.at("bare").setting, std::nullopt);
}

}  // namespace
}  // namespace tarv::engine
