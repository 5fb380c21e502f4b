#include "TarvCore/Rules/CloneFolderRules.hpp"

#include <gtest/gtest.h>

using namespace tarv::core;

// Names a clone would make into something other than a folder of its own
// inside the chosen one, beside names that only look like them.
TEST(CloneFolderRules, GitsOwnFolderAndStepsAreRefused) {
    const struct {
        const char* name;
        bool allowed;
        bool reserved;
    } cases[] = {
        {"repo", true, false},
        {".github", true, false},
        {".gitignore", true, false},
        {"x.git", true, false},
        {".gitx", true, false},
        {" .git", true, false},
        {"...", true, false},
        {".git", false, true},
        {".GIT", false, true},
        {".Git", false, true},
        {".git.", false, true},
        {".git ", false, true},
        {".git. . ", false, true},
        {".", false, true},
        {"..", false, true},
        {"", false, false},
        {"a/b", false, false},
        {"../x", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CloneFolderRules::isAllowed(c.name), c.allowed) << '"' << c.name << '"';
        EXPECT_EQ(CloneFolderRules::isReserved(c.name), c.reserved) << '"' << c.name << '"';
    }
}
