#include "TarvEngine/Parsers/SubmoduleRecursion.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarv::engine {
namespace {

using Fetch = SubmoduleRecursion::Fetch;

// The settings as `git config -z --get-regexp` lists them: "key\nvalue\0",
// a key written without "=" as "key\0"; later entries are later scopes.
TEST(SubmoduleRecursion, FetchAndPushGoWhereGitsOwnWould) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string listing;
        Fetch intoSub;
        bool pushChecks;
    };
    const Case cases[] = {
        {"nothing set", "", Fetch::onDemand, false},
        {"fetch always", "fetch.recursesubmodules\ntrue\0"s, Fetch::yes, false},
        {"fetch never", "fetch.recursesubmodules\nno\0"s, Fetch::no, false},
        {"a later scope wins", "fetch.recursesubmodules\ntrue\0fetch.recursesubmodules\non-demand\0"s,
         Fetch::onDemand, false},
        {"the submodule's own over fetch's",
         "fetch.recursesubmodules\nfalse\0submodule.sub.fetchrecursesubmodules\nyes\0"s, Fetch::yes, false},
        {"another submodule's own", "submodule.other.fetchrecursesubmodules\nno\0"s, Fetch::onDemand, false},
        {"submodule.recurse on", "submodule.recurse\0"s, Fetch::yes, true},
        {"submodule.recurse off", "submodule.recurse\nfalse\0"s, Fetch::no, false},
        {"fetch's over submodule.recurse", "submodule.recurse\ntrue\0fetch.recursesubmodules\nOn-Demand\0"s,
         Fetch::onDemand, true},
        {"push checks", "push.recursesubmodules\ncheck\0"s, Fetch::onDemand, true},
        {"push on demand is checked", "push.recursesubmodules\non-demand\0"s, Fetch::onDemand, true},
        {"push's over submodule.recurse", "submodule.recurse\ntrue\0push.recursesubmodules\nno\0"s, Fetch::yes,
         false},
    };
    for (const Case& c : cases) {
        const SubmoduleRecursion recursion = SubmoduleRecursion::read(c.listing);
        EXPECT_EQ(recursion.fetchInto("sub"), c.intoSub) << c.name;
        EXPECT_EQ(recursion.pushChecks(), c.pushChecks) << c.name;
    }
}

}  // namespace
}  // namespace tarv::engine
