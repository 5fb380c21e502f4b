// The paths an undo may write: those git would check out.
#include <gtest/gtest.h>

#include <string>

#include "TarvEngine/Safety/CheckoutPathRule.hpp"

namespace tarv::engine {
namespace {

TEST(CheckoutPathRule, AllowsWhatGitChecksOut) {
    for (const std::string path :
         {"a", "a/b/c.txt", ".gitignore", ".gitmodules", "x/.github/workflows/ci.yml", ".git-x", "git", "git~2",
          ".gitx/y", "a\\b", "...", ". ", "x.git", "dir/.git.d", "caf\xC3\xA9/.g\xC3\xAFt", "a/.\xE2\x80\x8Cx"}) {
        EXPECT_TRUE(CheckoutPathRule::allows(path)) << path;
    }
}

TEST(CheckoutPathRule, RefusesWhatGitRefuses) {
    struct Case {
        std::string path;
        const char* why;
    };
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
    for (const auto& c : cases) EXPECT_FALSE(CheckoutPathRule::allows(c.path)) << c.why;
}

}  // namespace
}  // namespace tarv::engine
