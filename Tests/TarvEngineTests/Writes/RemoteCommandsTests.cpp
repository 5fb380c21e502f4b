// Remote commands against a local bare repository standing in for "origin".
#include <gtest/gtest.h>

#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvEngineTests/Writes/WriteTestSupport.hpp"

namespace tarv::engine {
namespace {

using core::RemoteFailure;

struct RemoteTest : testing::RealRepository {
    std::string origin;
    void SetUp() override {
        origin = repo.makeFolder("origin.git");
        repo.git({"init", "-q", "--bare", "-b", "main", origin});
        repo.writeFile("a.txt", "a\n");
        repo.commitAll("base");
        remotes.addRemote(repo.path(), "origin", origin, none);
    }

    // A second clone of origin, for the other side of a race.
    std::string otherClone(const std::string& name) {
        const std::string path = repo.root() + "/" + name;
        remotes.clone(origin, path, none);
        repo.git({"config", "user.name", "Other"}, path);
        return path;
    }
    void commitIn(const std::string& path, const std::string& message) {
        repo.git({"commit", "-q", "--allow-empty", "-m", message}, path);
    }
    RemoteFailure failureOf(const std::function<void()>& action) {
        try {
            action();
        } catch (const RemoteFailure& failure) {
            return failure;
        } catch (const std::exception& error) {
            ADD_FAILURE() << "unexpected error " << error.what();
        }
        return RemoteFailure::other("no error");
    }
};

TEST_F(RemoteTest, PushPullFetchAndTheirClassifiedFailures) {
    remotes.push(repo.path(), "main", true, none);
    EXPECT_EQ(repo.git({"config", "branch.main.remote"}), "origin\n");
    EXPECT_EQ(repo.revParse("refs/remotes/origin/main"), repo.revParse("HEAD"));

    // Someone else pushes first: ours is rejected, then pull cannot
    // fast-forward over our own commit.
    const std::string other = otherClone("other");
    commitIn(other, "theirs");
    repo.git({"push", "-q"}, other);
    repo.commitAll("ours");
    EXPECT_EQ(failureOf([&] { remotes.push(repo.path(), "main", false, none); }), RemoteFailure::nonFastForward());
    EXPECT_EQ(failureOf([&] { remotes.pull(repo.path(), none); }), RemoteFailure::divergentBranches());

    // Without the local commit the pull fast-forwards.
    repo.git({"reset", "-q", "--hard", "HEAD~1"});
    remotes.pull(repo.path(), none);
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "theirs\n");

    // Fetch prunes branches gone from origin.
    repo.git({"push", "-q", "origin", "HEAD:refs/heads/gone"});
    repo.git({"push", "-q", "origin", ":refs/heads/gone"}, other);
    remotes.fetch(repo.path(), none);
    EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", "refs/remotes/origin/gone"}).exitCode, 1);

    remotes.setRemoteURL(repo.path(), "origin", repo.root() + "/missing.git", none);
    EXPECT_EQ(failureOf([&] { remotes.fetch(repo.path(), none); }), RemoteFailure::repositoryNotFound());
    EXPECT_EQ(failureOf([&] { remotes.clone(repo.root() + "/missing.git", repo.root() + "/c2", none); }),
              RemoteFailure::other("fatal: repository '" + repo.root() + "/missing.git' does not exist"));
    EXPECT_EQ(testing::commandFailure([&] { remotes.addRemote(repo.path(), "origin", origin, none); }).command,
              "git remote add origin " + origin);
}

// The pull takes away a nested repository's entry, whose folder git cannot
// remove: the pull is done, and git's warning comes with it.
TEST_F(RemoteTest, APullThatGitReportsProblemsInIsDoneAndSaysSo) {
    testing::commitNestedRepository(repo);
    remotes.push(repo.path(), "main", true, none);
    const std::string other = otherClone("other");
    repo.git({"rm", "-q", "--cached", "mod"}, other);
    repo.git({"commit", "-q", "-m", "drop the nested repository"}, other);
    repo.git({"push", "-q"}, other);

    try {
        remotes.pull(repo.path(), none);
        ADD_FAILURE() << "git's warning was dropped";
    } catch (const core::WriteWarnings& warnings) {
        EXPECT_EQ(warnings.command, "git merge --ff-only @{upstream}");
        EXPECT_EQ(warnings.said, "warning: unable to rmdir 'mod': Directory not empty");
    }
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "drop the nested repository\n");
    EXPECT_TRUE(repo.exists("mod/x.txt"));
}

// No network git goes into a submodule, yet a fetch still brings what git's
// own would: a git of its own, started in the submodule, fetches the commit
// a fetched branch records for it and that it lacks, and only where the
// configuration has git fetch it.
TEST_F(RemoteTest, AFetchBringsTheSubmodulesCommitsAsGitsOwnWould) {
    // Pushed by address, so the remote-tracking branch stays behind.
    const std::string second = repo.addSubmoduleMovedToACommitItLacks(origin);
    const auto subHasSecond = [&] {
        return repo.run({"cat-file", "-e", second + "^{commit}"}, repo.path() + "/sub").exitCode == 0;
    };

    repo.setConfig("submodule.sub.fetchRecurseSubmodules", "false");
    remotes.fetch(repo.path(), none);
    EXPECT_FALSE(subHasSecond());

    repo.git({"update-ref", "-d", "refs/remotes/origin/main"});
    repo.git({"config", "--unset", "submodule.sub.fetchRecurseSubmodules"});
    remotes.fetch(repo.path(), none);
    EXPECT_TRUE(subHasSecond());
}

// On demand, git looks at every commit a fetch brings, not only the tips:
// here only a middle commit records the submodule's commit it lacks. And
// the setting in the ".gitmodules" of the commit that last changed it
// counts, as the working tree's does.
TEST_F(RemoteTest, AFetchLooksAtEveryFetchedCommitAndAtGitmodules) {
    const std::string second = repo.addSubmoduleMovedToACommitItLacks(origin);
    // On top of the move, pushed: the submodule back at the first commit,
    // which its checkout still has, and never fetched by ".gitmodules".
    const std::string first = repo.git({"rev-parse", "HEAD"}, repo.path() + "/sub").substr(0, 40);
    repo.git({"reset", "-q", "--soft", repo.git({"rev-parse", "main"}, origin).substr(0, 40)});
    repo.git({"config", "-f", ".gitmodules", "submodule.sub.fetchRecurseSubmodules", "false"});
    repo.git({"add", ".gitmodules"});
    repo.git({"update-index", "--cacheinfo", "160000," + first + ",sub"});
    repo.commit("sub back, fetched never");
    repo.git({"push", "-q", origin, "HEAD:refs/heads/main"});
    repo.git({"reset", "-q", "HEAD~2"});
    const auto subHasSecond = [&] {
        return repo.run({"cat-file", "-e", second + "^{commit}"}, repo.path() + "/sub").exitCode == 0;
    };

    remotes.fetch(repo.path(), none);
    EXPECT_FALSE(subHasSecond()) << "fetchRecurseSubmodules=false in .gitmodules";

    repo.git({"update-ref", "-d", "refs/remotes/origin/main"});
    repo.git({"config", "-f", ".gitmodules", "--unset", "submodule.sub.fetchRecurseSubmodules"});
    remotes.fetch(repo.path(), none);
    EXPECT_TRUE(subHasSecond()) << "a middle commit moves the submodule to a commit it lacks";
}

TEST_F(RemoteTest, PullRequestFromTheSameRepository) {
    repo.git({"push", "-q", "origin", "HEAD:refs/heads/feature"});
    EXPECT_EQ(remotes.checkoutPullRequest(repo.path(), 3, "feature", false, none), "feature");
    EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}), "feature\n");
    EXPECT_EQ(repo.git({"config", "branch.feature.merge"}), "refs/heads/feature\n");
    repo.git({"switch", "-q", "main"});
    EXPECT_EQ(remotes.checkoutPullRequest(repo.path(), 3, "feature", false, none), "feature");
    EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}), "feature\n");
}

// A pull request whose head branch is called "HEAD" (origin has a
// refs/heads/HEAD): the checkout is refused before anything is fetched, so
// origin/main, which refs/remotes/origin/HEAD points at, stays where it was.
TEST_F(RemoteTest, PullRequestWhoseHeadIsNotABranchNameFetchesNothing) {
    repo.git({"push", "-q", "origin", "HEAD:refs/heads/main"});
    remotes.fetch(repo.path(), none);
    repo.git({"remote", "set-head", "origin", "main"});
    const std::string originMain = repo.revParse("refs/remotes/origin/main");
    repo.git({"switch", "-q", "--detach"});
    repo.writeFile("pr.txt", "pr\n");
    const std::string pullRequestHead = repo.commitAll("pull request");
    repo.git({"push", "-q", "origin", pullRequestHead + ":refs/pull/4/head"});
    repo.git({"update-ref", "refs/heads/HEAD", pullRequestHead}, origin);
    repo.git({"switch", "-q", "main"});

    EXPECT_EQ(testing::refusal([&] { remotes.checkoutPullRequest(repo.path(), 4, "HEAD", false, none); }),
              "Nombre de rama inválido: HEAD");
    EXPECT_EQ(repo.revParse("refs/remotes/origin/main"), originMain);
    EXPECT_EQ(repo.git({"symbolic-ref", "refs/remotes/origin/HEAD"}), "refs/remotes/origin/main\n");
    EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}), "main\n");
}

// A pull request whose head branch is called "refs/heads/main" is a branch
// so named, as git takes it: checked out as refs/heads/refs/heads/main,
// tracking origin's branch of that name, and main stays where it was.
TEST_F(RemoteTest, PullRequestWhoseHeadBeginsWithRefsIsABranchSoNamed) {
    repo.git({"push", "-q", "origin", "HEAD:refs/heads/main"});
    const std::string main = repo.revParse("refs/heads/main");
    repo.writeFile("pr.txt", "pr\n");
    const std::string head = repo.commitAll("pull request");
    repo.git({"push", "-q", "origin", head + ":refs/heads/refs/heads/main"});
    repo.git({"reset", "-q", "--hard", "HEAD~1"});

    EXPECT_EQ(remotes.checkoutPullRequest(repo.path(), 5, "refs/heads/main", false, none), "refs/heads/main");
    EXPECT_EQ(repo.git({"symbolic-ref", "HEAD"}), "refs/heads/refs/heads/main\n");
    EXPECT_EQ(repo.revParse("HEAD"), head);
    EXPECT_EQ(repo.git({"config", "branch.refs/heads/main.merge"}), "refs/heads/refs/heads/main\n");
    EXPECT_EQ(repo.revParse("refs/heads/main"), main);
}

TEST_F(RemoteTest, PullRequestFromAFork) {
    const std::string base = repo.revParse("HEAD");
    // The fork's work, published as refs/pull/7/head in origin.
    auto publish = [&](const std::string& parent, const std::string& message) {
        repo.git({"switch", "-q", "--detach", parent});
        repo.writeFile("pr.txt", message + "\n");
        const std::string id = repo.commitAll(message);
        repo.git({"push", "-q", "-f", "origin", id + ":refs/pull/7/head"});
        repo.git({"switch", "-q", "main"});
        return id;
    };
    const std::string first = publish(base, "pr one");
    EXPECT_EQ(remotes.checkoutPullRequest(repo.path(), 7, "ignored", true, none), "pr/7");
    EXPECT_EQ(repo.revParse("HEAD"), first);

    // Checked out again while current: fast-forwarded.
    const std::string second = publish(first, "pr two");
    repo.git({"switch", "-q", "pr/7"});
    EXPECT_EQ(remotes.checkoutPullRequest(repo.path(), 7, "", true, none), "pr/7");
    EXPECT_EQ(repo.revParse("HEAD"), second);

    // Not current and behind the pull request: moved, no backup needed.
    const std::string third = publish(second, "pr three");
    EXPECT_EQ(remotes.checkoutPullRequest(repo.path(), 7, "", true, none), "pr/7");
    EXPECT_EQ(repo.revParse("refs/heads/pr/7"), third);
    EXPECT_EQ(repo.run({"rev-parse", "--verify", "-q", "refs/tarv/backups/deleted/pr/7"}).exitCode, 1);

    // A local commit of the user's own on pr/7, and the pull request
    // rewritten meanwhile: the branch follows the pull request, the user's
    // commit is kept under the backup.
    repo.writeFile("mine.txt", "mine\n");
    const std::string mine = repo.commitAll("my own work on the pull request");
    repo.git({"switch", "-q", "main"});
    const std::string rewritten = publish(base, "pr rewritten");
    EXPECT_EQ(remotes.checkoutPullRequest(repo.path(), 7, "", true, none), "pr/7");
    EXPECT_EQ(repo.revParse("refs/heads/pr/7"), rewritten);
    EXPECT_EQ(repo.revParse("refs/tarv/backups/deleted/pr/7"), mine);

    // The ref the head was fetched to goes once the branch holds it, and
    // also when the checkout fails.
    EXPECT_EQ(repo.git({"for-each-ref", "refs/tarv/pull/"}), "");
    repo.git({"switch", "-q", "main"});
    repo.git({"worktree", "add", "-q", repo.root() + "/elsewhere", "pr/7"});
    publish(rewritten, "pr in use elsewhere");
    testing::commandFailure([&] { remotes.checkoutPullRequest(repo.path(), 7, "", true, none); });
    EXPECT_EQ(repo.revParse("refs/heads/pr/7"), rewritten);
    EXPECT_EQ(repo.git({"for-each-ref", "refs/tarv/pull/"}), "");

    // No such pull request: classified, nothing changed.
    repo.git({"switch", "-q", "main"});
    EXPECT_EQ(failureOf([&] { remotes.checkoutPullRequest(repo.path(), 8, "", true, none); }),
              RemoteFailure::other("fatal: couldn't find remote ref refs/pull/8/head"));
    EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}), "main\n");
}

// When the backup of the old pr/N cannot be written (another program holds
// its ref locked), the branch is left as it was and the checkout stops.
TEST_F(RemoteTest, PullRequestCheckoutStopsWhenTheBackupCannotBeWritten) {
    repo.git({"push", "-q", "origin", "HEAD:refs/pull/5/head"});
    repo.git({"branch", "pr/5"});
    repo.git({"switch", "-q", "pr/5"});
    repo.writeFile("mine.txt", "mine\n");
    const std::string mine = repo.commitAll("mine");
    repo.git({"switch", "-q", "main"});
    repo.writeFile(".git/refs/tarv/backups/deleted/pr/5.lock", "");
    testing::commandFailure([&] { remotes.checkoutPullRequest(repo.path(), 5, "", true, none); });
    EXPECT_EQ(repo.revParse("refs/heads/pr/5"), mine);
    EXPECT_EQ(repo.git({"symbolic-ref", "--short", "HEAD"}), "main\n");
}

}  // namespace
}  // namespace tarv::engine
