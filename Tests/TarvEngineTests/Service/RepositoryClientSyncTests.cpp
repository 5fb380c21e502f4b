// Remotes, clones and new repositories through the live client on real git,
// with a bare repository in the temporary folder as "origin".
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <thread>

#include "Support/RepoClientGatedRunner.hpp"
#include "Support/RepoClientSync.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine {
namespace {

using testing::refusal;
using tarv::testing::eventually;
using tarv::testing::GatedRunner;
using tarv::testing::TempGitRepo;
const std::stop_token none;

core::CommitMessage message(std::string summary) { return core::CommitMessage{std::move(summary), "", {}}; }

template <class Call>
core::RemoteFailure remoteFailure(Call&& call) {
    try {
        call();
    } catch (const core::RemoteFailure& failure) {
        return failure;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "other error: " << error.what();
    }
    return core::RemoteFailure::other("no failure");
}

// Passes every run to a real runner, the time limits of the runs whose
// arguments hold `command` divided by `factor`, so a test can show a limit
// without waiting for it. Other runs (locating git, reads) keep theirs, so a
// slow machine cannot end them.
class ScaledRunner final : public core::ProcessRunning {
public:
    ScaledRunner(std::shared_ptr<core::ProcessRunning> real, std::string command, int factor)
        : real_(std::move(real)), command_(std::move(command)), factor_(factor) {}
    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override {
        core::ProcessSpec scaled = spec;
        if (std::find(spec.arguments.begin(), spec.arguments.end(), command_) != spec.arguments.end()) {
            if (scaled.timeout) scaled.timeout = *scaled.timeout / factor_;
        }
        return real_->run(scaled, stop);
    }

private:
    std::shared_ptr<core::ProcessRunning> real_;
    std::string command_;
    int factor_;
};

// Passes every run to a real runner; after the first run that `picks`
// selects has ended, calls `then` before that run's result goes back.
class AfterRunner final : public core::ProcessRunning {
public:
    AfterRunner(std::shared_ptr<core::ProcessRunning> real, GatedRunner::Picker picks, std::function<void()> then)
        : real_(std::move(real)), picks_(std::move(picks)), then_(std::move(then)) {}
    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override {
        core::ProcessResult result = real_->run(spec, stop);
        if (picks_(spec) && !done_.exchange(true)) then_();
        return result;
    }

private:
    std::shared_ptr<core::ProcessRunning> real_;
    GatedRunner::Picker picks_;
    std::function<void()> then_;
    std::atomic<bool> done_{false};
};

struct RepositoryClientSync : ::testing::Test {
    TempGitRepo repo;
    std::string origin = repo.makeFolder("origin.git");
    std::shared_ptr<GitRepositoryClientLive> client = testing::liveClient(repo);
    const std::string& path = repo.path();
    int pushes = 0;

    void SetUp() override {
        repo.git({"init", "-q", "--bare", "-b", "main", origin});
        repo.writeFile("a.txt", "one\n");
        repo.commitAll("First");
        client->addRemote(path, "origin", origin, none);
    }
    std::string trimmedGit(const std::vector<std::string>& arguments,
                           const std::optional<std::string>& directory = std::nullopt) {
        std::string out = repo.git(arguments, directory);
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return out;
    }
    // A second clone of origin that commits `file` and pushes it.
    void pushFromElsewhere(const std::string& file) {
        const std::string other = repo.root() + "/other-" + file;
        if (!repo.exists("../other-" + file)) repo.git({"clone", "-q", origin, other});
        repo.writeFile("../other-" + file + "/" + file, "elsewhere " + std::to_string(++pushes) + "\n");
        repo.git({"add", "-A"}, other);
        repo.git({"commit", "-q", "-m", "Elsewhere"}, other);
        repo.git({"push", "-q", "origin", "HEAD"}, other);
    }
};

TEST_F(RepositoryClientSync, RemotesAreAddedAndRepointed) {
    EXPECT_EQ(client->remoteURL(path, "origin", none), origin);
    client->setRemoteURL(path, "origin", "https://example.invalid/r.git", none);
    EXPECT_EQ(client->remoteURL(path, "origin", none), "https://example.invalid/r.git");
    EXPECT_THROW(client->addRemote(path, "origin", origin, none), core::GitError);  // already there
    EXPECT_EQ(refusal([&] { client->addRemote(path, "up", "--upload-pack=x", none); }),
              "Remoto inválido: up --upload-pack=x");
}

TEST_F(RepositoryClientSync, PushWithUpstreamThenARejectedPushIsClassified) {
    client->push(path, "main", true, none);
    EXPECT_EQ(trimmedGit({"rev-parse", "main"}, origin), repo.revParse("HEAD"));
    const auto branches = client->branches(path, none);
    const auto main = std::find_if(branches.begin(), branches.end(), [](auto& b) { return b.name == "main"; });
    ASSERT_NE(main, branches.end());
    EXPECT_EQ(main->upstream, "origin/main");

    pushFromElsewhere("b.txt");
    repo.writeFile("a.txt", "local\n");
    repo.commitAll("Local");
    EXPECT_EQ(remoteFailure([&] { client->push(path, "main", false, none); }), core::RemoteFailure::nonFastForward());
}

TEST_F(RepositoryClientSync, FetchAndPullFollowTheRemoteAndPullRefusesDivergence) {
    client->push(path, "main", true, none);
    pushFromElsewhere("b.txt");
    client->fetch(path, none);
    auto status = client->status(path, none);
    EXPECT_EQ(status.branch.behind, 1);
    client->pull(path, none);
    EXPECT_TRUE(repo.exists("b.txt"));

    pushFromElsewhere("b.txt");
    repo.writeFile("a.txt", "local\n");
    repo.commitAll("Local");
    EXPECT_EQ(remoteFailure([&] { client->pull(path, none); }), core::RemoteFailure::divergentBranches());

    client->setRemoteURL(path, "origin", repo.root() + "/missing.git", none);
    EXPECT_EQ(remoteFailure([&] { client->fetch(path, none); }), core::RemoteFailure::repositoryNotFound());
}

// A fetch or a push whose ssh never answers (a stand-in that hangs until
// ended): the commit asked for after it runs at once, and stopping the
// remote command ends it. A commit held behind it would take, when it came,
// the bytes written after the user asked for it.
TEST_F(RepositoryClientSync, AHungFetchOrPushDelaysNoCommitAndItsStopEndsIt) {
    const std::string ssh = repo.root() + "/hung-ssh";
    const std::string started = repo.root() + "/ssh-started";
    repo.writeFile("../hung-ssh", "#!/bin/sh\n: > '" + started + "'\nexec sleep 600\n");
    std::filesystem::permissions(ssh, std::filesystem::perms(0755));
    repo.setConfig("core.sshCommand", ssh);
    client->setRemoteURL(path, "origin", "ssh://git@example.invalid/r.git", none);
    struct Case {
        const char* name;
        std::function<void(GitRepositoryClientLive&, std::stop_token)> hangs;
    };
    const std::vector<Case> cases = {
        {"fetch", [&](GitRepositoryClientLive& c, std::stop_token stop) { c.fetch(path, stop); }},
        {"push", [&](GitRepositoryClientLive& c, std::stop_token stop) { c.push(path, "main", true, stop); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(started);
        std::stop_source cancel;
        auto hanging = std::async(std::launch::async, [&] { c.hangs(*client, cancel.get_token()); });
        ASSERT_TRUE(eventually([&] { return repo.exists("../ssh-started"); }));
        const std::string file = std::string(c.name) + ".txt";
        repo.writeFile(file, "two\n");
        auto committing = std::async(std::launch::async, [&] {
            client->commit(path, message(std::string("Beside the ") + c.name), core::CommitSelection{{file}}, none);
        });
        // A commit held behind the hung command is the test's own timeout
        // to catch.
        committing.wait();
        const bool stillHung = hanging.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
        cancel.request_stop();
        EXPECT_THROW(hanging.get(), core::ProcessError);
        committing.get();

        EXPECT_TRUE(stillHung);
        EXPECT_EQ(trimmedGit({"log", "-1", "--format=%s"}), std::string("Beside the ") + c.name);
    }
}

// A server whose pre-receive hook works for minutes without a word, well
// within the push's own time limit: the push is bounded by that limit
// alone, lands and says so. The runner scales the limit down a hundredfold
// (the push's 600 s become 6 s); the hook is silent for 1.5 s, what would
// be two and a half minutes unscaled.
TEST_F(RepositoryClientSync, APushWhoseServerIsSilentForLongWithinItsLimitSucceeds) {
    client->push(path, "main", true, none);
    const std::string hook = origin + "/hooks/pre-receive";
    repo.writeFile("../origin.git/hooks/pre-receive", "#!/bin/sh\ncat >/dev/null\nsleep 1.5\nexit 0\n");
    ASSERT_EQ(::chmod(hook.c_str(), 0755), 0);
    auto scaled = std::make_shared<ScaledRunner>(std::make_shared<system::PosixProcessRunner>(), "push", 100);
    auto shared = testing::liveClient(repo, scaled);
    repo.writeFile("a.txt", "two\n");
    const std::string pushed = repo.commitAll("Checked slowly");
    shared->push(path, "main", false, none);
    EXPECT_EQ(trimmedGit({"rev-parse", "main"}, origin), pushed);
}

// The server's and git's own words come with the classified failure: a
// refusing hook's lines, and the files a pull would overwrite.
TEST_F(RepositoryClientSync, ARefusedPushOrPullKeepsWhatTheServerAndGitSaid) {
    client->push(path, "main", true, none);
    const std::string hook = origin + "/hooks/pre-receive";
    repo.writeFile("../origin.git/hooks/pre-receive",
                   "#!/bin/sh\necho 'Policy: commits need a ticket number'\necho 'See the wiki, page 12'\nexit 1\n");
    ASSERT_EQ(::chmod(hook.c_str(), 0755), 0);
    repo.writeFile("a.txt", "two\n");
    repo.commitAll("No ticket");
    const auto pushed = remoteFailure([&] { client->push(path, "main", false, none); });
    EXPECT_EQ(pushed, core::RemoteFailure::hookRejected());
    for (const char* line : {"remote: Policy: commits need a ticket number", "remote: See the wiki, page 12",
                             "pre-receive hook declined"}) {
        EXPECT_NE(pushed.gitMessage.find(line), std::string::npos) << line << " in:\n" << pushed.gitMessage;
    }
    std::filesystem::remove(hook);

    // main goes back to what origin had; origin moves on with a.txt changed.
    repo.git({"reset", "-q", "--hard", "origin/main"});
    pushFromElsewhere("a.txt");
    repo.writeFile("a.txt", "mine, not committed\n");
    const auto pulled = remoteFailure([&] { client->pull(path, none); });
    ASSERT_TRUE(std::holds_alternative<core::RemoteFailure::Other>(pulled.value)) << pulled.description();
    EXPECT_NE(pulled.gitMessage.find("would be overwritten by merge:\n\ta.txt"), std::string::npos)
        << pulled.gitMessage;
    EXPECT_EQ(repo.readFile("a.txt"), "mine, not committed\n");
}

TEST_F(RepositoryClientSync, CloneRunsWhileAnotherRepositorysQueueIsBusy) {
    client->push(path, "main", true, none);
    repo.writeFile("a.txt", "two\n");
    auto gated = std::make_shared<GatedRunner>(std::make_shared<system::PosixProcessRunner>(),
                                               [](const core::ProcessSpec& spec) {
                                                   return spec.arguments.size() > 4 && spec.arguments[4] == "commit";
                                               });
    auto shared = testing::liveClient(repo, gated);
    std::jthread committing([&] { shared->commitIncluding(path, message("Held"), {"a.txt"}, none); });
    ASSERT_TRUE(eventually([&] { return gated->held() == 1; }));

    const std::string copy = repo.root() + "/copy";
    shared->clone(origin, copy, none);
    EXPECT_TRUE(shared->repositoryExists(copy, none));
    EXPECT_EQ(shared->history(copy, 0, 100, none).size(), 1u);
    EXPECT_TRUE(shared->writeQueue()->isBusy(path));
    EXPECT_FALSE(shared->writeQueue()->knows(copy));

    gated->open();
    committing.join();
    // A failed clone is a remote failure too (git's own words, unclassified).
    auto failure = remoteFailure([&] { shared->clone(repo.root() + "/nothing.git", repo.root() + "/copy2", none); });
    ASSERT_TRUE(std::holds_alternative<core::RemoteFailure::Other>(failure.value));
    EXPECT_NE(std::get<core::RemoteFailure::Other>(failure.value).message.find("does not exist"), std::string::npos);
}

TEST_F(RepositoryClientSync, InitCreatesTheFolderAndHonoursTheConfiguredDefaultBranch) {
    const std::string fresh = repo.root() + "/new/deeper";
    client->initRepository(fresh, none);
    EXPECT_TRUE(client->repositoryExists(fresh, none));
    EXPECT_EQ(trimmedGit({"symbolic-ref", "--short", "HEAD"}, fresh), "main");

    repo.writeFile("../home/gitconfig", "[user]\n\tname = T\n\temail = t@example.com\n[init]\n\tdefaultBranch = trunk\n");
    const std::string configured = repo.root() + "/configured";
    client->initRepository(configured, none);
    EXPECT_EQ(trimmedGit({"symbolic-ref", "--short", "HEAD"}, configured), "trunk");
}

// A new repository is never made in a git folder, nor a new folder inside
// one: git would hide the repository there (a clone of the bare one would
// see an empty repository) or treat its own files as changes.
TEST_F(RepositoryClientSync, InitMakesNothingInAGitFolder) {
    const auto entries = [](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            names.push_back(entry.path().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> bareBefore = entries(origin);
    const std::vector<std::string> gitFolderBefore = entries(path + "/.git");
    const std::string places[] = {origin, origin + "/refs", origin + "/new/deeper", path + "/.git",
                                  path + "/.git/new"};
    for (const auto& place : places) {
        SCOPED_TRACE(place);
        try {
            client->initRepository(place, none);
            ADD_FAILURE() << "initialised";
        } catch (const core::GitError& error) {
            EXPECT_EQ(error, core::GitError::noWorkingTree(place)) << error.description();
        }
    }
    EXPECT_EQ(entries(origin), bareBefore);
    EXPECT_EQ(entries(path + "/.git"), gitFolderBefore);
    EXPECT_EQ(trimmedGit({"rev-parse", "--is-bare-repository"}, origin), "true");
}

TEST_F(RepositoryClientSync, SwitchingToARemoteBranchTracksIt) {
    repo.git({"switch", "-q", "-c", "feature"});
    repo.commitAll("Feature");
    client->push(path, "feature", true, none);
    repo.git({"switch", "-q", "main"});
    repo.git({"branch", "-D", "feature"});
    client->switchBranch(path, "origin/feature", none);
    EXPECT_EQ(trimmedGit({"symbolic-ref", "--short", "HEAD"}), "feature");
    EXPECT_EQ(trimmedGit({"rev-parse", "--abbrev-ref", "feature@{upstream}"}), "origin/feature");
}

TEST_F(RepositoryClientSync, PullRequestsFromAForkAndFromTheSameRepository) {
    const std::string first = repo.revParse("HEAD");
    repo.git({"push", "-q", "origin", "HEAD:refs/pull/7/head"});
    EXPECT_EQ(client->checkoutPullRequest(path, 7, "ignored", true, none), "pr/7");
    EXPECT_EQ(trimmedGit({"symbolic-ref", "--short", "HEAD"}), "pr/7");

    // A second checkout while pr/7 is current fast-forwards it.
    repo.writeFile("b.txt", "pr\n");
    const std::string next = repo.commitAll("More");
    repo.git({"reset", "-q", "--hard", first});
    repo.git({"push", "-q", "-f", "origin", next + ":refs/pull/7/head"});
    EXPECT_EQ(client->checkoutPullRequest(path, 7, "ignored", true, none), "pr/7");
    EXPECT_EQ(repo.revParse("HEAD"), next);

    repo.git({"push", "-q", "origin", first + ":refs/heads/topic"});
    EXPECT_EQ(client->checkoutPullRequest(path, 8, "topic", false, none), "topic");
    EXPECT_EQ(trimmedGit({"rev-parse", "--abbrev-ref", "topic@{upstream}"}), "origin/topic");
}

// Every fetch writes FETCH_HEAD. A background fetch that comes right after
// a fork's pull request was fetched waits until its head has been read, and
// a fetch of another copy (or a shell), which waits for nothing, rewrites
// FETCH_HEAD at once: pr/<number> still gets the pull request's head;
// tried with the pull request's branch new and already there.
TEST_F(RepositoryClientSync, ABackgroundFetchBetweenThePullRequestsFetchAndItsReadChangesNothing) {
    client->push(path, "main", true, none);
    repo.git({"switch", "-q", "--detach"});
    repo.writeFile("pr.txt", "pull request\n");
    const std::string head = repo.commitAll("The pull request");
    repo.git({"push", "-q", "origin", head + ":refs/pull/7/head"});
    repo.git({"switch", "-q", "main"});
    for (const bool branchThere : {false, true}) {
        SCOPED_TRACE(branchThere ? "pr/7 already there" : "pr/7 new");
        if (branchThere) {
            repo.git({"switch", "-q", "main"});
            repo.git({"branch", "-f", "pr/7", "main"});
        }
        pushFromElsewhere("b.txt");  // so a fetch of origin has news for FETCH_HEAD
        std::shared_ptr<GitRepositoryClientLive> shared;
        std::optional<std::jthread> background;
        std::atomic<bool> fetched{false};
        auto afterFetch = std::make_shared<AfterRunner>(
            std::make_shared<system::PosixProcessRunner>(), GatedRunner::argument("refs/pull/7/head"), [&] {
                background.emplace([&] {
                    shared->fetch(path, none);
                    fetched = true;
                });
                // Either it runs now (and writes FETCH_HEAD) or it waits for
                // the pull request's turn on the remote.
                EXPECT_TRUE(eventually([&] { return shared->networkQueue()->waiting(path) == 1 || fetched; }));
                repo.git({"fetch", "-q", "origin"});
            });
        shared = testing::liveClient(repo, afterFetch);
        EXPECT_EQ(shared->checkoutPullRequest(path, 7, "ignored", true, none), "pr/7");
        background.reset();
        EXPECT_EQ(repo.revParse("refs/heads/pr/7"), head);
        EXPECT_EQ(repo.revParse("HEAD"), head);
    }
}

}  // namespace
}  // namespace tarv::engine
