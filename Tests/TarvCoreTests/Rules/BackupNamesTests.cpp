#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TarvCore/Rules/BackupNames.hpp"

namespace tarv::core {
namespace {

TEST(BackupNames, NamesBecomeOneComponentWithoutMeetingEachOther) {
    struct Case {
        const char* name;
        const char* flat;
    };
    const Case cases[] = {
        {"main", "main"},
        {"a/b", "a%2Fb"},
        {"a/b/c", "a%2Fb%2Fc"},
        {"50%", "50%25"},
        // Names that a mapping of "/" alone would send to one component.
        {"a%2Fb", "a%252Fb"},
        {"a%/b", "a%25%2Fb"},
        {"pr/12", "pr%2F12"},
    };
    std::set<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupNames::flat(c.name), c.flat);
        EXPECT_TRUE(seen.insert(BackupNames::flat(c.name)).second);
    }
    EXPECT_EQ(BackupNames::deletedBranch("feature/x"), "refs/tarv/backups/deleted/feature%2Fx");
    EXPECT_EQ(BackupNames::deletedTag("v1/rc"), "refs/tarv/backups/tags/v1%2Frc");
}

}  // namespace
}  // namespace tarv::core
