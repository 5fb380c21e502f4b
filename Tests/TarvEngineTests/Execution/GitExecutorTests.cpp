/*
 * Drives GitExecutor against a scripted runner that records each ProcessSpec instead of starting a
 * process, then checks the spec it built: executable, base arguments put before the caller's,
 * directory, timeout and a layered environment. It also checks which inherited variables are
 * cleared, how an exit code becomes a GitError unless allowed, and that runner errors pass
 * unchanged. Each check reads only the last recorded spec.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Support/GitScriptedRunner.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {
namespace {

using testing::GitScriptedRunner;
using namespace std::chrono_literals;

struct GitExecutorTest : ::testing::Test {
    std::shared_ptr<GitScriptedRunner> runner = std::make_shared<GitScriptedRunner>();
    GitExecutor executor{runner, GitInstallation{"/opt/git", core::GitVersion{2, 39, 5}}};

    // Needs at least one run first, since back() reads the newest recorded spec.
    core::ProcessSpec lastSpec() const { return runner->specs().back(); }
};

TEST_F(GitExecutorTest, BuildsTheRequest) {
    executor.run({"status"}, "/repo", std::stop_token{});
    core::ProcessSpec spec = lastSpec();
    EXPECT_EQ(spec.executable, "/opt/git");
    EXPECT_EQ(spec.arguments,
              (std::vector<std::string>{"-c", "core.quotePath=false", "-c", "color.ui=false", "status"}));
    EXPECT_EQ(spec.currentDirectory, "/repo");
    // With no options the run is read-only by default, which is why GIT_OPTIONAL_LOCKS=0 is
    // present, and gets a 60 second timeout.
    EXPECT_TRUE(spec.inheritEnvironment);
    EXPECT_EQ(spec.stdin, std::nullopt);
    EXPECT_EQ(spec.timeout, 60s);
    EXPECT_EQ(spec.environment.at("GIT_OPTIONAL_LOCKS"), "0");
    EXPECT_EQ(spec.environment.at("LC_ALL"), "C");
}

TEST_F(GitExecutorTest, EmptyArgumentsStillGetTheBaseArguments) {
    executor.run({}, std::nullopt, std::stop_token{});
    // Just the two -c pairs: nothing is added for an empty command.
    EXPECT_EQ(lastSpec().arguments.size(), 4u);
    EXPECT_EQ(lastSpec().currentDirectory, std::nullopt);
}

TEST_F(GitExecutorTest, OptionsReachTheRequest) {
    executor.run({"commit", "-F", "-"}, "/repo",
                 {.readOnly = false, .stdin = core::toBytes("message\n"), .timeout = 300s}, std::stop_token{});
    core::ProcessSpec spec = lastSpec();
    // readOnly false removes GIT_OPTIONAL_LOCKS; the caller's stdin and timeout replace the
    // defaults.
    EXPECT_FALSE(spec.environment.contains("GIT_OPTIONAL_LOCKS"));
    EXPECT_EQ(spec.stdin, core::toBytes("message\n"));
    EXPECT_EQ(spec.timeout, 300s);
}

TEST_F(GitExecutorTest, LaterEnvironmentLayersWin) {
    executor.askpass = GitEnvironment::Askpass{"/bin/askpass", "/bin/ssh-askpass", {{"TARV_ASKPASS_TOKEN", "t"}}};
    executor.extraEnvironment = {{"GIT_EDITOR", "extra"}, {"SHARED", "extra"}, {"GIT_ASKPASS", "extra"}};
    executor.run({"x"}, std::nullopt,
                 {.environment = {{"SHARED", "call"}, {"GIT_PAGER", "less"}}, .contactsRemote = true},
                 std::stop_token{});
    // Layers go fixed, askpass, extraEnvironment, then the call's own: extra's GIT_EDITOR beats
    // the fixed one, the call's GIT_PAGER beats the fixed one, the call's SHARED beats extra's,
    // and extra's GIT_ASKPASS beats the askpass path.
    const auto& environment = lastSpec().environment;
    EXPECT_EQ(environment.at("GIT_EDITOR"), "extra");
    EXPECT_EQ(environment.at("GIT_PAGER"), "less");
    EXPECT_EQ(environment.at("SHARED"), "call");
    EXPECT_EQ(environment.at("GIT_ASKPASS"), "extra");
    EXPECT_EQ(environment.at("TARV_ASKPASS_TOKEN"), "t");
    EXPECT_EQ(environment.at("SSH_ASKPASS_REQUIRE"), "force");
}

// The askpass programs and their bridge go only to a command that contacts
// a remote.
TEST_F(GitExecutorTest, OnlyACommandThatContactsARemoteGetsTheAskpassBridge) {
    executor.askpass = GitEnvironment::Askpass{"/bin/askpass", "/bin/ssh-askpass", {{"TARV_ASKPASS_TOKEN", "t"}}};
    const std::vector<std::string> bridge{"GIT_ASKPASS", "SSH_ASKPASS", "SSH_ASKPASS_REQUIRE", "TARV_ASKPASS_TOKEN"};
    // Whether read-only or not, no bridge name appears without contactsRemote.
    for (const bool readOnly : {true, false}) {
        executor.run({"status"}, "/repo", {.readOnly = readOnly}, std::stop_token{});
        for (const auto& name : bridge) EXPECT_FALSE(lastSpec().environment.contains(name)) << name;
    }
    executor.run({"fetch"}, "/repo", {.readOnly = false, .contactsRemote = true}, std::stop_token{});
    for (const auto& name : bridge) EXPECT_TRUE(lastSpec().environment.contains(name)) << name;
}

// No git inherits the variables that would locate another repository (the
// fixed list, and what the installed git lists besides, each once), nor
// one that changes the words of its reflog entries.
TEST_F(GitExecutorTest, InheritedLocatingVariablesAreClearedWithTheOnesGitNames) {
    executor.installation.localVariables = {"GIT_DIR", "GIT_CONFIG_PARAMETERS", "GIT_SOMETHING_NEWER"};
    executor.run({"status"}, "/repo", std::stop_token{});
    // The size check leaves room only for GIT_REFLOG_ACTION and GIT_SOMETHING_NEWER beyond the
    // fixed list, so GIT_DIR and GIT_CONFIG_PARAMETERS are already on it and are not added twice.
    const auto cleared = lastSpec().clearedVariables;
    for (const auto& name : GitEnvironment::locatingVariables()) {
        EXPECT_EQ(std::count(cleared.begin(), cleared.end(), name), 1) << name;
    }
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), "GIT_REFLOG_ACTION"), 1);
    EXPECT_EQ(std::count(cleared.begin(), cleared.end(), "GIT_SOMETHING_NEWER"), 1);
    EXPECT_EQ(cleared.size(), GitEnvironment::locatingVariables().size() + 2);
}

TEST_F(GitExecutorTest, ExitCodes) {
    runner->setScript([](const core::ProcessSpec&, std::stop_token) {
        return GitScriptedRunner::result(128, "out", "fatal: no HEAD\n\n");
    });
    // An exit code listed in allowedExitCodes returns the result, stdout intact, instead of
    // throwing.
    auto allowed = executor.run({"log", "-1"}, "/repo", {.allowedExitCodes = {0, 128}}, std::stop_token{});
    EXPECT_EQ(allowed.exitCode, 128);
    EXPECT_EQ(allowed.stdout, core::toBytes("out"));

    try {
        executor.run({"log", "a b", "-1"}, "/repo", std::stop_token{});
        FAIL() << "expected commandFailed";
    } catch (const core::GitError& error) {
        // Without that option 128 throws; the command text joins arguments with plain spaces, and
        // stderr loses its trailing newlines.
        EXPECT_EQ(error, core::GitError::commandFailed("git log a b -1", 128, "fatal: no HEAD"));
    }
}

TEST_F(GitExecutorTest, ProcessErrorsPassThrough) {
    runner->setScript([](const core::ProcessSpec&, std::stop_token) -> core::ProcessResult {
        throw core::ProcessError::timedOut();
    });
    // A runner failure comes out as a ProcessError, not a GitError, whatever exit codes are
    // allowed.
    EXPECT_THROW(executor.run({"fetch"}, "/repo", {.allowedExitCodes = {0, 1, 128}}, std::stop_token{}),
                 core::ProcessError);
}

}  // namespace
}  // namespace tarv::engine
