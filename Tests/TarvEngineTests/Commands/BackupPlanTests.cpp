#include <gtest/gtest.h>

#include <string>

#include "TarvCore/Rules/BackupNames.hpp"
#include "TarvEngine/Commands/BackupPlan.hpp"

namespace tarv::engine {
namespace {

const std::string folder = "refs/tarv/backups/deleted/";

TEST(BackupPlan, KeepingNumbersTheOlderCommitPastNamesAndFolders) {
    struct Case {
        const char* name;
        BackupPlan::Held held;
        std::string lines;
    };
    const Case cases[] = {
        {"a free name", {}, "start\ncreate " + folder + "a new\n"},
        {"the same commit again", {{folder + "a", "new"}}, "start\nverify " + folder + "a new\n"},
        {"another commit", {{folder + "a", "old"}},
         "start\ncreate " + folder + "a-1 old\nupdate " + folder + "a new old\n"},
        {"numbered names taken",
         {{folder + "a", "old"}, {folder + "a-1", "x"}, {folder + "a-2", "y"}},
         "start\ncreate " + folder + "a-3 old\nupdate " + folder + "a new old\n"},
        {"a numbered name that is a folder",
         {{folder + "a", "old"}, {folder + "a-1/b", "x"}},
         "start\ncreate " + folder + "a-2 old\nupdate " + folder + "a new old\n"},
        {"siblings that only start alike", {{folder + "ab", "x"}, {folder + "a%2Fb", "y"}},
         "start\ncreate " + folder + "a new\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupPlan::keeping(c.held, folder + "a", "new"), c.lines);
    }
}

// The backup's own name wherever no held ref is a file where it needs a
// folder or a folder where it needs a file; another name only then.
TEST(BackupPlan, NamedTakesTheNameItselfWhereItIsFree) {
    struct Case {
        const char* name;
        BackupPlan::Held held;
        std::string branch;
        std::string backup;
    };
    const std::string longComponent(core::BackupNames::maxComponent + 1, 'x');
    const Case cases[] = {
        {"nothing held", {}, "feature/x", "feature/x"},
        {"an older backup of the name", {{folder + "feature/x", "old"}}, "feature/x", "feature/x"},
        {"an escaped backup of the name", {{folder + "feature%2Fx", "old"}}, "feature/x", "feature/x"},
        {"names that only start alike", {{folder + "ab", "x"}, {folder + "a-1/c", "y"}, {folder + "a/bc", "z"}},
         "a/b", "a/b"},
        {"a file where a folder goes", {{folder + "a", "x"}}, "a/b", "a%2Fb"},
        {"a file two levels up", {{folder + "a", "x"}}, "a/b/c", "a%2Fb%2Fc"},
        {"a folder where a file goes", {{folder + "a/b", "x"}}, "a", "a%"},
        {"an escaped backup where the name clashes", {{folder + "a", "x"}, {folder + "a%2Fb", "y"}}, "a/b",
         "a%2Fb"},
        {"the flat name clashes too", {{folder + "a", "x"}, {folder + "a%2Fb/c", "y"}}, "a/b", "a%2Fb-1"},
        {"a component too long for a file name", {}, "a/" + longComponent,
         core::BackupNames::flat("a/" + longComponent)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupPlan::named(c.held, folder, c.branch), folder + c.backup);
    }
}

}  // namespace
}  // namespace tarv::engine
