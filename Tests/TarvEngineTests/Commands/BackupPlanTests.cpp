#include <gtest/gtest.h>

#include <string>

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
        {"a numbered name that is a folder of an earlier layout",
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

TEST(BackupPlan, UnfoldingMovesWhatLiesBelowToFlatNamesAndLosesNothing) {
    struct Case {
        const char* name;
        BackupPlan::Held held;
        std::string lines;
        BackupPlan::Held after;
    };
    const Case cases[] = {
        {"nothing below", {{folder + "a", "x"}, {folder + "ab/c", "y"}}, "",
         {{folder + "a", "x"}, {folder + "ab/c", "y"}}},
        {"one level and two",
         {{folder + "a/b", "x"}, {folder + "a/b/c", "y"}, {folder + "a/b-1", "z"}},
         "start\ndelete " + folder + "a/b x\ncreate " + folder + "a%2Fb x\ndelete " + folder + "a/b-1 z\ncreate " +
             folder + "a%2Fb-1 z\ndelete " + folder + "a/b/c y\ncreate " + folder + "a%2Fb%2Fc y\n",
         {{folder + "a%2Fb", "x"}, {folder + "a%2Fb-1", "z"}, {folder + "a%2Fb%2Fc", "y"}}},
        {"a percent sign below", {{folder + "a/5%", "x"}},
         "start\ndelete " + folder + "a/5% x\ncreate " + folder + "a%2F5%25 x\n", {{folder + "a%2F5%25", "x"}}},
        {"the flat name holds the same commit", {{folder + "a/b", "x"}, {folder + "a%2Fb", "x"}},
         "start\ndelete " + folder + "a/b x\n", {{folder + "a%2Fb", "x"}}},
        {"the flat name holds a later commit",
         {{folder + "a/b", "old"}, {folder + "a%2Fb", "new"}, {folder + "a%2Fb-1", "older"}},
         "start\ndelete " + folder + "a/b old\ncreate " + folder + "a%2Fb-2 old\n",
         {{folder + "a%2Fb", "new"}, {folder + "a%2Fb-1", "older"}, {folder + "a%2Fb-2", "old"}}},
        {"two moved commits meet on one name",
         {{folder + "a/b", "p"}, {folder + "a/b-1", "q"}, {folder + "a%2Fb", "new"}},
         "start\ndelete " + folder + "a/b p\ncreate " + folder + "a%2Fb-1 p\ndelete " + folder + "a/b-1 q\ncreate " +
             folder + "a%2Fb-1-1 q\n",
         {{folder + "a%2Fb", "new"}, {folder + "a%2Fb-1", "p"}, {folder + "a%2Fb-1-1", "q"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BackupPlan::Held held = c.held;
        EXPECT_EQ(BackupPlan::unfolding(held, folder + "a"), c.lines);
        EXPECT_EQ(held, c.after);
    }
}

}  // namespace
}  // namespace tarv::engine
