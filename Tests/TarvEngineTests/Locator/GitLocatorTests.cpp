#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "Support/GitScriptedRunner.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvEngine/Environment/GitEnvironment.hpp"
#include "TarvEngine/Locator/GitLocator.hpp"

namespace tarv::engine {
namespace {

using testing::GitScriptedRunner;
using namespace std::chrono_literals;

struct FakeFileSystem final : core::FileSystem {
    std::set<std::string> executables;
    mutable std::vector<std::string> asked;
    bool isExecutableFile(const std::string& path) const override {
        asked.push_back(path);
        return executables.contains(path);
    }
};

struct GitLocatorTest : ::testing::Test {
    std::shared_ptr<GitScriptedRunner> runner = std::make_shared<GitScriptedRunner>();
    std::shared_ptr<FakeFileSystem> files = std::make_shared<FakeFileSystem>();
    // Executable -> what it prints for --version (exit 0); "hang" times out,
    // "fail" exits 1 saying "no", "silent" exits 3 saying nothing.
    std::map<std::string, std::string> answers;
    // What the found git says to "rev-parse --local-env-vars"; none: it fails.
    std::optional<std::string> localVariables = "";

    void SetUp() override {
        runner->setScript([this](const core::ProcessSpec& spec, std::stop_token) {
            if (spec.arguments == std::vector<std::string>{"rev-parse", "--local-env-vars"}) {
                return localVariables ? GitScriptedRunner::result(0, *localVariables)
                                      : GitScriptedRunner::result(129, "", "unknown option");
            }
            auto answer = answers.find(spec.executable);
            if (answer == answers.end()) throw core::ProcessError::spawnFailed(ENOENT);
            if (answer->second == "hang") throw core::ProcessError::timedOut();
            if (answer->second == "fail") return GitScriptedRunner::result(1, "", "no");
            if (answer->second == "silent") return GitScriptedRunner::result(3, "", " \n");
            return GitScriptedRunner::result(0, answer->second);
        });
    }

    GitLocator locator(std::optional<std::string> override, std::optional<std::string> path = std::nullopt) {
        return GitLocator{runner, files, std::move(override), std::move(path)};
    }

    // The executables asked for their version, in order.
    std::vector<std::string> probed() const {
        std::vector<std::string> executables;
        for (const auto& spec : runner->specs()) {
            if (spec.arguments == std::vector<std::string>{"--version"}) executables.push_back(spec.executable);
        }
        return executables;
    }
};

TEST_F(GitLocatorTest, OverrideComesFirst) {
    files->executables = {"/my/git", "/usr/bin/git"};
    answers = {{"/my/git", "git version 2.45.0.windows.1\n"}, {"/usr/bin/git", "git version 2.39.5\n"}};
    auto installation = locator("/my/git", "/usr/bin").locate(std::stop_token{});
    EXPECT_EQ(installation, (GitInstallation{"/my/git", core::GitVersion{2, 45, 0}}));
    auto spec = runner->specs().front();
    EXPECT_EQ(spec.arguments, std::vector<std::string>{"--version"});
    EXPECT_EQ(spec.timeout, 5s);
    EXPECT_EQ(spec.currentDirectory, std::nullopt);
    EXPECT_EQ(spec.stdin, std::nullopt);
    EXPECT_TRUE(spec.environment.empty());
}

TEST_F(GitLocatorTest, UnusableCandidatesAreSkippedSilently) {
    // Empty override ignored; the first git on the search path prints no
    // version; the Homebrew one hangs; the next fails; /usr/bin/git answers.
    files->executables = {"/a/git", "/opt/homebrew/bin/git", "/usr/local/bin/git", "/usr/bin/git"};
    answers = {{"/a/git", "hello"},
               {"/opt/homebrew/bin/git", "hang"},
               {"/usr/local/bin/git", "fail"},
               {"/usr/bin/git", "git version 2.39.5"}};
    auto installation = locator("", "relative:/nothing:/a").locate(std::stop_token{});
    EXPECT_EQ(installation.path, "/usr/bin/git");
    EXPECT_EQ(probed(), (std::vector<std::string>{"/a/git", "/opt/homebrew/bin/git", "/usr/local/bin/git",
                                                  "/usr/bin/git"}));
}

TEST_F(GitLocatorTest, NonExecutableOverrideIsSkipped) {
    files->executables = {"/usr/local/bin/git"};
    answers = {{"/usr/local/bin/git", "git version 2.30"}};
    auto installation = locator("/not/there").locate(std::stop_token{});
    EXPECT_EQ(installation, (GitInstallation{"/usr/local/bin/git", core::GitVersion{2, 30, 0}}));
    EXPECT_EQ(probed(), std::vector<std::string>{"/usr/local/bin/git"});
}

// The git found names the variables that locate a repository for it; lines
// that are no variable name are left out, and a git that cannot say leaves
// the list empty.
TEST_F(GitLocatorTest, TheFoundGitListsItsLocatingVariables) {
    files->executables = {"/usr/bin/git"};
    answers = {{"/usr/bin/git", "git version 2.39.5"}};
    localVariables = "GIT_DIR\nGIT_CONFIG_PARAMETERS\nGIT_SHALLOW_FILE\n\nwarning: odd\n9X\nGIT_NEW_ONE\n";
    auto installation = locator(std::nullopt).locate(std::stop_token{});
    EXPECT_EQ(installation.localVariables,
              (std::vector<std::string>{"GIT_DIR", "GIT_CONFIG_PARAMETERS", "GIT_SHALLOW_FILE", "GIT_NEW_ONE"}));
    const auto asked = runner->specs().back();
    EXPECT_EQ(asked.executable, "/usr/bin/git");
    EXPECT_EQ(asked.arguments, (std::vector<std::string>{"rev-parse", "--local-env-vars"}));
    EXPECT_EQ(asked.clearedVariables, GitEnvironment::locatingVariables());

    localVariables = std::nullopt;
    installation = locator(std::nullopt).locate(std::stop_token{});
    EXPECT_EQ(installation, (GitInstallation{"/usr/bin/git", core::GitVersion{2, 39, 5}}));
}

// When no git answers but one ran and failed (a broken ~/.gitconfig makes
// every git fail so), the first git that failed and its words are the
// error; one that could not start or did not answer in time is no cause.
TEST_F(GitLocatorTest, AGitThatFailsIsTheCauseWhenNoneAnswers) {
    files->executables = {"/opt/homebrew/bin/git", "/usr/local/bin/git", "/usr/bin/git"};
    answers = {{"/opt/homebrew/bin/git", "hang"}, {"/usr/local/bin/git", "fail"}, {"/usr/bin/git", "fail"}};
    try {
        locator(std::nullopt).locate(std::stop_token{});
        FAIL() << "expected gitFailing";
    } catch (const core::GitError& error) {
        EXPECT_EQ(error, core::GitError::gitFailing("/usr/local/bin/git", "no"));
    }
    // One that writes nothing is told by its exit status.
    answers = {{"/opt/homebrew/bin/git", "silent"}};
    try {
        locator(std::nullopt).locate(std::stop_token{});
        FAIL() << "expected gitFailing";
    } catch (const core::GitError& error) {
        EXPECT_EQ(error, core::GitError::gitFailingSilently("/opt/homebrew/bin/git", 3));
    }
}

TEST_F(GitLocatorTest, NothingUsableThrowsGitNotFoundWithoutProbing) {
    try {
        locator(std::nullopt, "/x:/y").locate(std::stop_token{});
        FAIL() << "expected gitNotFound";
    } catch (const core::GitError& error) {
        EXPECT_EQ(error, core::GitError::gitNotFound());
    }
    EXPECT_TRUE(runner->specs().empty());
}

}  // namespace
}  // namespace tarv::engine
