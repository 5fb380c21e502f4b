// Picking git's reported problems out of the standard error of a command
// that succeeded. The texts are what git 2.39 wrote (run in the C locale).
#include <gtest/gtest.h>

#include "TarvEngine/Parsers/GitWarnings.hpp"

namespace tarv::engine {
namespace {

TEST(GitWarnings, KeepsErrorsAndWarningsWithTheirListsAndNothingElse) {
    const struct {
        const char* name;
        const char* standardError;
        const char* expected;
    } cases[] = {
        // A switch into a folder the user may not write: git exits 0.
        {"file that could not be replaced",
         "error: unable to unlink old 'sub/b.txt': Permission denied\nSwitched to branch 'other'\n",
         "error: unable to unlink old 'sub/b.txt': Permission denied"},
        {"folder left behind", "warning: unable to rmdir 'mod': Directory not empty\nSwitched to branch 'main'\n",
         "warning: unable to rmdir 'mod': Directory not empty"},
        {"a sentence over several lines and its list",
         "Switched to branch 'x'\nwarning: the following paths have collided (e.g. case-sensitive paths\n"
         "on a case-insensitive filesystem) and only one from the same\ncolliding group is in the working tree:\n"
         "\t'README'\n\t'readme'\nYour branch is up to date with 'origin/x'.\n",
         "warning: the following paths have collided (e.g. case-sensitive paths\non a case-insensitive filesystem) "
         "and only one from the same\ncolliding group is in the working tree:\n\t'README'\n\t'readme'"},
        {"indented lines right after it",
         "error: unable to create file a.txt: No space left on device\n\tfirst\n  second\nSwitched to a new branch 'y'",
         "error: unable to create file a.txt: No space left on device\n\tfirst\n  second"},
        {"only notes and advice", "Switched to branch 'main'\nhint: some advice\n\tindented note\n", ""},
        {"carriage returns end lines", "Updating files: 50%\rwarning: a\r\nSwitched\r\n", "warning: a"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GitWarnings::reported(c.standardError), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tarv::engine
