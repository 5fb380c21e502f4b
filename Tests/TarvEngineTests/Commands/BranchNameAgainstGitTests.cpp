// The branch name rule side by side with git's own: every name of the table
// is asked of `git check-ref-format --branch` (outside any repository) and
// of BranchNameRules::isValid, and the two must agree.
#include <gtest/gtest.h>

#include <string>

#include "Support/TempGitRepo.hpp"
#include "TarvCore/Rules/BranchNameRules.hpp"

namespace tarv::engine {
namespace {

TEST(BranchNameAgainstGit, TheRuleAcceptsWhatGitAcceptsForABranch) {
    tarv::testing::TempGitRepo folder(tarv::testing::TempGitRepo::Start::emptyFolder);
    // "@" is left out: git reads it as HEAD, the rule refuses it outright.
    const std::string names[] = {
        "main", "feature/x", "v1.2", "a.b/c", "a@b", "@x", "x", "a-", "head", "HEADx", "HEAD/x", "x/HEAD",
        "origin/HEAD", "FETCH_HEAD", "heads/x", "a./b", "a.lock.b", "fix-\u00E9t\u00E9",
        "refs/heads/x", "refs/x",
        "HEAD", "-x", "-", "--x", "", ".x", "a/.b", "x.lock", "a.lock/b", "a/b.lock/c", ".lock", "x/", "/x", "x.",
        "a..b", "a//b", "a@{b", "@{-1}", "a b", "a~b", "a^b", "a:b", "a?b", "a*b", "a[b", "a\\b", "a\tb",
        "a\x7f" "b", "a\nb", " x", "x ",
    };
    for (const std::string& name : names) {
        const auto git = folder.run({"check-ref-format", "--branch", name}, folder.root(), {},
                                    {{"GIT_CEILING_DIRECTORIES", folder.root()}});
        EXPECT_EQ(core::BranchNameRules::isValid(name), git.exitCode == 0)
            << "\"" << name << "\": git says " << git.exitCode << " " << git.err;
    }
}

}  // namespace
}  // namespace tarv::engine
