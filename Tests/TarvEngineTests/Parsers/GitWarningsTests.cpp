// Picking git's reported problems out of the standard error of a command
// that succeeded. The texts are what git 2.39 wrote (run in the C locale).
#include <gtest/gtest.h>

#include "TarvEngine/Parsers/GitWarnings.hpp"

namespace tarv::engine {
namespace {

// Errors, and the warnings that the working tree is not what git made it,
// come with their lists; routine warnings (a line ending git will convert on
// every stash of an eol=crlf repository, a redirected remote) do not.
TEST(GitWarnings, KeepsErrorsAndWorkingTreeWarningsWithTheirListsAndNothingElse) {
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
        {"file that could not be removed", "warning: unable to unlink 'a.txt': Permission denied\n",
         "warning: unable to unlink 'a.txt': Permission denied"},
        {"line endings git will convert",
         "warning: in the working copy of 'a.txt', LF will be replaced by CRLF the next time Git touches it\n"
         "warning: in the working copy of 'b.txt', CRLF will be replaced by LF the next time Git touches it\n",
         ""},
        {"a routine warning between kept lines",
         "error: first\nwarning: redirecting to https://example.com/r.git/\n\tnot its list\nfatal: last\n",
         "error: first\nfatal: last"},
        {"advice after an unfinished sentence", "error: your local changes would be overwritten\nhint: commit them\n",
         "error: your local changes would be overwritten"},
        {"only notes and advice", "Switched to branch 'main'\nhint: some advice\n\tindented note\n", ""},
        {"carriage returns end lines", "Updating files: 50%\rerror: a\r\nSwitched\r\n", "error: a"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GitWarnings::reported(c.standardError), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tarv::engine
