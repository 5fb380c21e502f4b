#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "Support/GitScriptedRunner.hpp"
#include "Support/ProcessTestUtil.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Service/GitClientLive.hpp"
#include "TarvEngineTests/Commands/RealGit.hpp"

namespace tarv::engine {
namespace {

using tarv::testing::GitScriptedRunner;
using tarv::testing::TempGitRepo;

// A client on the real git whose "global" configuration is the temporary
// repository's private file.
struct GitClientLiveTest : ::testing::Test {
    TempGitRepo repo{TempGitRepo::Start::emptyFolder};
    std::shared_ptr<system::PosixProcessRunner> runner = std::make_shared<system::PosixProcessRunner>();

    GitClientLive client() {
        GitExecutor executor = testing::realExecutor(repo);
        GitLocator locator{runner, std::make_shared<testing::DiskExecutables>(), executor.installation.path,
                           std::nullopt};
        auto provider = std::make_shared<GitExecutorProvider>(
            locator, runner, GitEnvironment::Isolation{repo.home(), repo.globalConfig()}, std::nullopt,
            repo.environment());
        return GitClientLive(provider);
    }

    void writeGlobal(const std::string& text) { repo.writeFile("../home/gitconfig", text); }

    // A client on `git`, located as the program locates TARV_GIT.
    GitClientLive client(const std::string& git) {
        GitLocator locator{runner, std::make_shared<testing::DiskExecutables>(), git, std::nullopt};
        auto provider = std::make_shared<GitExecutorProvider>(
            locator, runner, GitEnvironment::Isolation{repo.home(), repo.globalConfig()}, std::nullopt,
            repo.environment());
        return GitClientLive(provider);
    }

    // A git that answers its version as the real one does and fails every
    // other command, writing `words` (none: nothing) and ending with `exitCode`
    // (above 128: killed by the signal of that number less 128).
    std::string failingGit(const std::string& words, int exitCode) {
        const std::string path = repo.home() + "/failing-git";
        const std::string real = testing::realExecutor(repo).installation.path;
        std::string script = "#!/bin/sh\nif [ \"$1\" = --version ]; then exec " + real + " --version; fi\n";
        if (!words.empty()) script += "echo '" + words + "' >&2\n";
        script += exitCode > 128 ? "kill -" + std::to_string(exitCode - 128) + " $$\n"
                                 : "exit " + std::to_string(exitCode) + "\n";
        tarv::testing::processWriteFile(path, script, true);
        return path;
    }
};

TEST_F(GitClientLiveTest, ReportsGitAndTheConfiguration) {
    writeGlobal(
        "[user]\n\tname = First\n\tname = Ada\n\temail = ada@example.com\n"
        "[credential]\n\thelper = cache\n\thelper = store --file x\n"
        "[init]\n\tdefaultBranch = trunk\n");
    auto report = client().probeEnvironment(std::stop_token{});
    ASSERT_TRUE(report.gitPath.has_value());
    EXPECT_TRUE(report.gitVersion.has_value());
    EXPECT_EQ(report.identity, (core::Identity{"Ada", "ada@example.com"}));
    EXPECT_EQ(report.credentialHelpers, (std::vector<std::string>{"cache", "store --file x"}));
    EXPECT_EQ(report.defaultBranch, "trunk");
}

TEST_F(GitClientLiveTest, MissingIdentityIsAbsentNotAnError) {
    writeGlobal("");
    auto report = client().probeEnvironment(std::stop_token{});
    EXPECT_TRUE(report.gitPath.has_value());
    EXPECT_EQ(report.identity, core::Identity{});
    EXPECT_TRUE(report.credentialHelpers.empty());
    EXPECT_EQ(report.defaultBranch, std::nullopt);
}

// A git that cannot read its configuration fails every command: said as
// such, in its words, never as an identity nobody configured.
TEST_F(GitClientLiveTest, BrokenConfigurationIsAGitThatFailsAsItStarts) {
    writeGlobal("[user\n\tname = Ada\n");
    try {
        client().probeEnvironment(std::stop_token{});
        FAIL() << "no error";
    } catch (const core::GitError& error) {
        const auto* failing = std::get_if<core::GitError::GitNotFound>(&error.value);
        ASSERT_NE(failing, nullptr) << error.description();
        EXPECT_FALSE(failing->path.empty());
        EXPECT_NE(failing->said.find("bad config line 1"), std::string::npos) << failing->said;
    }
}

// git exits 1 both for "none of these keys is set" and for a failure of its
// own: whatever the exit code and words, a read that gave no answer is git
// failing, not an identity nobody configured.
TEST_F(GitClientLiveTest, AGitThatFailsItsReadsFailsAsItStartsWhateverItsExitCode) {
    writeGlobal("[user]\n\tname = Ada\n\temail = ada@example.com\n");
    struct Case {
        const char* name;
        std::string words;
        int exitCode;
        bool silent;
    };
    const Case cases[] = {
        {"fatal, exit 128", "fatal: wrapper: git is broken", 128, false},
        {"no fatal, exit 1", "wrapper: git is broken", 1, false},
        {"not a word, exit 1", "", 1, true},
        // A signal is kept beside the words it cut short: it is the cause.
        {"a word, then SIGSEGV", "wrapper: loading", 128 + 11, false},
        {"not a word, SIGSEGV", "", 128 + 11, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string git = failingGit(c.words, c.exitCode);
        try {
            client(git).probeEnvironment(std::stop_token{});
            ADD_FAILURE() << "no error";
        } catch (const core::GitError& error) {
            const core::GitError expected =
                c.silent           ? core::GitError::gitFailingSilently(git, c.exitCode)
                : c.exitCode > 128 ? core::GitError(core::GitError::GitNotFound{git, c.words, c.exitCode})
                                   : core::GitError::gitFailing(git, c.words);
            EXPECT_EQ(error, expected) << error.description();
        }
    }
}

TEST_F(GitClientLiveTest, SetGlobalConfigWritesTheGlobalFile) {
    auto git = client();
    git.setGlobalConfig("user.name", "Grace Hopper", std::stop_token{});
    EXPECT_EQ(git.probeEnvironment(std::stop_token{}).identity.name, "Grace Hopper");
}

TEST(GitClientLive, NoGitGivesTheEmptyReportAndNoWrite) {
    struct NothingExecutable final : core::FileSystem {
        bool isExecutableFile(const std::string&) const override { return false; }
    };
    auto runner = std::make_shared<GitScriptedRunner>();
    GitClientLive client(GitLocator{runner, std::make_shared<NothingExecutable>(), "/x", "/usr/bin"}, runner,
                         std::nullopt);
    EXPECT_EQ(client.probeEnvironment(std::stop_token{}), core::EnvironmentReport{});
    EXPECT_THROW(client.setGlobalConfig("user.name", "x", std::stop_token{}), core::GitError);
    EXPECT_TRUE(runner->specs().empty());
}

}  // namespace
}  // namespace tarv::engine
