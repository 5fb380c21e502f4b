/*
 * Tests BranchNameRules: isValid against names git would take or refuse as branches, and sanitize,
 * which trims outer white space and replaces inner white space with '-'.
 */
#include "TarvCore/Rules/BranchNameRules.hpp"

#include <gtest/gtest.h>

using namespace tarv::core;

TEST(BranchNameRules, Validity) {
    // HEAD is refused only as the whole name and .lock only at a component's end; as parts of
    // longer names they pass.
    for (const char* valid : {"feature/x", "a@b", "@x", "x", "main", "v1.2", "fix-\u00E9t\u00E9", "a.b/c",
                              "HEADx", "x/HEAD", "a.lock.b", "refs", "x/refs/y", "refsx/y", "Refs/x",
                              // As git takes them: the branch refs/heads/refs/x.
                              "refs/x", "refs/heads/main"}) {
        EXPECT_TRUE(BranchNameRules::isValid(valid)) << valid;
    }
    for (const char* invalid :
         {"", "@", "HEAD", "a.lock/b", "feature/.x", ".x", "x.lock", "x/", "a..b", "a//b", "a@{b", "-x", "/x", "x.",
          "a b", "a~b", "a^b", "a:b", "a?b", "a*b", "a[b", "a\\b", "a\tb", "a\x7f" "b", "a\r\nb", "a\nb", "x ", " x",
          "a \u0301b"}) {
        EXPECT_FALSE(BranchNameRules::isValid(invalid)) << invalid;
    }
}

TEST(BranchNameRules, SanitizeTrimsAndReplacesInnerWhiteSpace) {
    // Each white-space character becomes one '-', so two spaces give "--", yet CR LF gives one,
    // and a no-break space counts too.
    EXPECT_EQ(BranchNameRules::sanitize("  my new  branch "), "my-new--branch");
    EXPECT_EQ(BranchNameRules::sanitize("a\r\nb\tc\u00A0d"), "a-b-c-d");
    EXPECT_EQ(BranchNameRules::sanitize("Keep--Case"), "Keep--Case");
    EXPECT_FALSE(BranchNameRules::isValid("x "));
    EXPECT_TRUE(BranchNameRules::isValid(BranchNameRules::sanitize("x ")));
}
