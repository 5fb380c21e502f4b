// The paths an undo may write: those git would check out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarvEngine/Safety/CheckoutPathRule.hpp"

namespace tarv::engine {
namespace {

using Entry = CheckoutPathRule::Entry;

TEST(CheckoutPathRule, AllowsWhatGitChecksOut) {
    // Names near .git but not it pass: a longer or shorter name, 'git' without the dot, 'git~2',
    // 'x.git', a name of only dots, a backslash between ordinary names, and non-ASCII letters or a
    // zero-width mark in names that are not .git.
    for (const std::string path :
         {"a", "a/b/c.txt", ".gitignore", "x/.github/workflows/ci.yml", ".git-x", "git", "git~2",
          ".gitx/y", "a\\b", "...", ". ", "x.git", "dir/.git.d", "caf\xC3\xA9/.g\xC3\xAFt", "a/.\xE2\x80\x8Cx"}) {
        EXPECT_TRUE(CheckoutPathRule::allows(path, Entry::other)) << path;
        EXPECT_TRUE(CheckoutPathRule::allows(path, Entry::link)) << path;
    }
}

TEST(CheckoutPathRule, RefusesWhatGitRefuses) {
    struct Case {
        std::string path;
        const char* why;
    };
    // Refused for both entry kinds: empty and absolute paths, and any empty, '.' or '..' component
    // or NUL. Any component a file system could read as .git is also refused: in any case, with
    // trailing dots or spaces, with an NTFS stream suffix, as the short name git~1, after a
    // backslash used as a separator, or with characters HFS+ ignores inside it.
    const std::vector<Case> cases = {
        {"", "empty"},
        {"/etc/passwd", "absolute"},
        {"a//b", "empty name"},
        {"a/", "empty last name"},
        {"./a", "a dot"},
        {"a/./b", "a dot inside"},
        {"../a", "a parent"},
        {"a/../../b", "a parent inside"},
        {"..", "the parent alone"},
        {std::string("a\0b", 3), "a NUL"},
        {".git", "the git folder"},
        {".git/hooks/post-commit", "inside the git folder"},
        {"sub/.git/config", "a git folder below"},
        {".GIT/hooks/x", "upper case"},
        {".GiT/config", "mixed case"},
        {".git./hooks/x", "a trailing dot (NTFS)"},
        {".git /hooks/x", "a trailing space (NTFS)"},
        {".git. . /x", "dots and spaces (NTFS)"},
        {".git::$INDEX_ALLOCATION/x", "a stream (NTFS)"},
        {"git~1/hooks/x", "the short name (NTFS)"},
        {"GIT~1/config", "the short name in upper case (NTFS)"},
        {"a\\.git\\hooks\\x", "backslashes part names (NTFS)"},
        {".git\\hooks", "a backslash after it (NTFS)"},
        {".g\xE2\x80\x8Cit/hooks/x", "a zero width non-joiner (HFS+)"},
        {"\xEF\xBB\xBF.git/config", "a byte order mark (HFS+)"},
        {".gi\xE2\x81\xAFt/x", "a nominal digit shape (HFS+)"},
        {".GIT\xE2\x80\x8E/x", "a mark and upper case (HFS+)"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(CheckoutPathRule::allows(c.path, Entry::other)) << c.why;
        EXPECT_FALSE(CheckoutPathRule::allows(c.path, Entry::link)) << c.why;
    }
}

// git refuses a symbolic link named .gitmodules in any of the spellings a
// file system takes for it, and allows a file or folder so named (and a
// link named like it but not it).
TEST(CheckoutPathRule, RefusesALinkNamedGitmodulesAsGitDoes) {
    struct Case {
        std::string path;
        bool linkAllowed;
        const char* why;
    };
    // Every case passes as Entry::other, and only the link answer varies. A .gitmodules component
    // anywhere refuses a link, but trailing dots and spaces count only in the last component, so
    // '.gitmodules./x' passes. Short names gitmod~1 to ~4 and the hashed forms in the cases are
    // refused, while ~0, ~5, extra text or another hash pass. Non-UTF-8 bytes after the name still
    // refuse.
    const std::vector<Case> cases = {
        {".gitmodules", false, "the plain name"},
        {".GITMODULES", false, "upper case"},
        {"sub/.GitModules", false, "below, mixed case"},
        {".gitmodules/x", false, "a folder so named on the way"},
        {".gitmodules.", false, "a trailing dot (NTFS)"},
        {".gitmodules . .", false, "dots and spaces (NTFS)"},
        {".gitmodules:$DATA", false, "a stream (NTFS)"},
        {"gitmod~1", false, "the short name (NTFS)"},
        {"GITMOD~4", false, "the fourth short name (NTFS)"},
        {"sub/gitmod~2. ", false, "a short name with dots and spaces, below (NTFS)"},
        {"GI7EBA~1", false, "git's hashed short name (NTFS)"},
        {"gi7eb~12", false, "a shorter hashed short name (NTFS)"},
        {"a\\.gitmodules", false, "after a backslash (NTFS)"},
        {".g\xE2\x80\x8Citmodules", false, "a zero width non-joiner (HFS+)"},
        {".gitmodules\xEF\xBB\xBF", false, "a byte order mark at the end (HFS+)"},
        {"\xE2\x80\x8E.GITMODULES/x", false, "a mark first, upper case, a folder (HFS+)"},
        {".gitmodules\xFF", false, "bytes that are no UTF-8 after it (HFS+, as git reads them)"},
        {".gitmodulesx", true, "a longer name"},
        {".gitmodule", true, "a shorter name"},
        {"gitmodules", true, "without the dot"},
        {"gitmod~5", true, "no such short name"},
        {"gitmod~1x", true, "a short name followed by more"},
        {"gi7eba~0", true, "a hashed name with ~0"},
        {"gi7ebx~1", true, "another hash"},
        {".gitmodules./x", true, "a folder with a trailing dot on the way (NTFS reads only the last name)"},
        {".g\xC3\xAFtmodules", true, "a letter HFS+ keeps"},
        {".gitattributes", true, "checkout refuses only .gitmodules links"},
        {".gitignore", true, "likewise"},
        {".mailmap", true, "likewise"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(CheckoutPathRule::allows(c.path, Entry::other)) << c.why;
        EXPECT_EQ(CheckoutPathRule::allows(c.path, Entry::link), c.linkAllowed) << c.why;
    }
}

TEST(CheckoutPathRule, TellsALinkByItsMode) {
    // Of the modes listed, only 120000 gives link. The regular, executable, gitlink and tree modes
    // all give other.
    EXPECT_EQ(CheckoutPathRule::entryOf("120000"), Entry::link);
    for (const char* mode : {"100644", "100755", "160000", "040000"}) {
        EXPECT_EQ(CheckoutPathRule::entryOf(mode), Entry::other) << mode;
    }
}

}  // namespace
}  // namespace tarv::engine
