#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Support/EnvironmentScope.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Commands/GitConfigCommands.hpp"
#include "TarvEngineTests/Commands/RealGit.hpp"

namespace tarv::engine {
namespace {

using tarv::testing::TempGitRepo;

struct GitConfigCommandsTest : ::testing::Test {
    TempGitRepo repo;
    GitConfigCommands config{testing::realExecutor(repo)};
    std::stop_token none;
};

TEST_F(GitConfigCommandsTest, ValuesFromEveryFileInGitsOrder) {
    repo.git({"config", "--global", "--add", "x.key", "global value"});
    repo.setConfig("x.key", "  local value  ");
    EXPECT_EQ(config.values("x.key", repo.path(), none), (std::vector<std::string>{"global value", "local value"}));
    EXPECT_EQ(config.value("x.key", repo.path(), none), "local value");
    // Outside the repository only the global file counts.
    EXPECT_EQ(config.value("x.key", std::nullopt, none), "global value");
}

TEST_F(GitConfigCommandsTest, UnsetAndBlankValuesGiveNothing) {
    EXPECT_TRUE(config.values("x.unset", repo.path(), none).empty());
    EXPECT_EQ(config.value("x.unset", repo.path(), none), std::nullopt);
    repo.setConfig("x.blank", "   ");
    EXPECT_TRUE(config.values("x.blank", repo.path(), none).empty());
    EXPECT_EQ(config.value("x.blank", repo.path(), none), std::nullopt);
}

// One run for several keys gives each key what its own run gives: values
// from every file in order, blank and valueless entries dropped, names
// without regard to case, subsections not matched, a
// value holding a line break split as the line-wise output splits it.
TEST_F(GitConfigCommandsTest, SeveralKeysInOneRunAgreeWithOneRunPerKey) {
    std::ofstream(repo.globalConfig()) << (
                   "[user]\n\tname\n\temail = \"  a@b  \"\n[User]\n\tNAME = Second Name\n"
                   "[credential]\n\thelper = store\n\thelper =\n\thelper = \"two\\nlines\"\n"
                   "[credential \"https://x\"]\n\thelper = other\n");
    repo.setConfig("init.defaultBranch", "trunk");
    const std::vector<std::string> keys{"user.name", "user.email", "credential.helper", "init.defaultBranch",
                                        "x.unset"};
    const auto together = config.valuesOfKeys(keys, repo.path(), none);
    ASSERT_EQ(together.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(together[i], config.values(keys[i], repo.path(), none)) << keys[i];
    }
    EXPECT_EQ(together[0], (std::vector<std::string>{"Second Name"}));
    EXPECT_EQ(together[2], (std::vector<std::string>{"store", "two", "lines"}));
    EXPECT_EQ(together[3], (std::vector<std::string>{"trunk"}));
    EXPECT_TRUE(together[4].empty());
}

TEST_F(GitConfigCommandsTest, SetGlobalWritesTheIsolatedFile) {
    config.setGlobal("user.name", "Ada Lovelace", none);
    config.setGlobal("x.empty", "", none);
    EXPECT_EQ(repo.git({"config", "--global", "user.name"}), "Ada Lovelace\n");
    EXPECT_EQ(repo.run({"config", "--global", "x.empty"}).exitCode, 0);
}

TEST_F(GitConfigCommandsTest, BrokenConfigurationFails) {
    repo.writeFile(".git/config", "[broken\n");
    try {
        config.values("user.name", repo.path(), none);
        FAIL() << "expected commandFailed";
    } catch (const core::GitError& error) {
        auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->command, "git config --get-all user.name");
        EXPECT_FALSE(failed->stderr.empty());
    }
}

// The file git reads the user's own exclude patterns from, told as git
// tells it: where the file given holds a pattern, git itself leaves the
// file it names out (check-ignore), so both agree.
TEST_F(GitConfigCommandsTest, TheUsersExcludesFileIsTheOneGitReads) {
    const std::string home = repo.home();
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> settings;  // git config arguments
        std::string xdgConfigHome;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {"no key: git's default under XDG_CONFIG_HOME", {}, home + "/xdg", home + "/xdg/git/ignore"},
        {"no key, XDG_CONFIG_HOME empty: under HOME", {}, "", home + "/.config/git/ignore"},
        {"~/ expanded", {{"--global", "core.excludesFile", "~/my-ignore"}}, "", home + "/my-ignore"},
        {"relative: from the working tree's top", {{"core.excludesFile", "rel/ignore"}}, "",
         repo.path() + "/rel/ignore"},
        {"the repository's key over the global one",
         {{"--global", "core.excludesFile", "~/global-ignore"}, {"core.excludesFile", home + "/local-ignore"}}, "",
         home + "/local-ignore"},
        {"set empty: none", {{"--global", "core.excludesFile", ""}}, "", std::nullopt},
        {"a path git cannot expand: none", {{"--global", "core.excludesFile", "~no-such-user-x/ignore"}}, "",
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo.run({"config", "--unset-all", "core.excludesFile"});
        repo.run({"config", "--global", "--unset-all", "core.excludesFile"});
        for (const auto& setting : c.settings) {
            std::vector<std::string> arguments{"config"};
            arguments.insert(arguments.end(), setting.begin(), setting.end());
            repo.git(arguments);
        }
        GitConfigCommands read = config;
        read.executor.extraEnvironment["XDG_CONFIG_HOME"] = c.xdgConfigHome;
        const core::UserExcludes found = read.userExcludes(repo.path(), none);
        EXPECT_EQ(found.file, c.file);
        if (!found.file) continue;
        std::filesystem::create_directories(std::filesystem::path(*found.file).parent_path());
        std::ofstream(*found.file) << "covered.txt\n";
        repo.writeFile("covered.txt", "x\n");
        EXPECT_EQ(repo.run({"check-ignore", "-q", "covered.txt"}, std::nullopt, {},
                           {{"XDG_CONFIG_HOME", c.xdgConfigHome}})
                      .exitCode,
                  0);
        std::filesystem::remove(*found.file);
    }
}

// The configuration files that may name another excludes file: each one git
// read (an included one too), then the global ones git reads whenever they
// exist: the one GIT_CONFIG_GLOBAL names, or without it ~/.gitconfig and
// the XDG one, there or not.
TEST_F(GitConfigCommandsTest, TheConfigurationFilesThatMayNameItAreEveryOneGitReads) {
    const std::string included = repo.home() + "/included";
    std::ofstream(included) << "[user]\n\tname = Included\n";
    repo.git({"config", "--global", "include.path", included});
    const std::string local = repo.path() + "/.git/config";

    const auto isolated = config.userExcludes(repo.path(), none).configFiles;
    EXPECT_EQ(isolated, (std::vector<std::string>{repo.globalConfig(), included, local}));

    tarv::testing::EnvironmentScope unsetGlobal("GIT_CONFIG_GLOBAL", std::nullopt);
    GitConfigCommands plain = config;
    plain.executor.isolation.reset();
    plain.executor.extraEnvironment.erase("GIT_CONFIG_GLOBAL");
    const auto files = plain.userExcludes(repo.path(), none).configFiles;
    EXPECT_EQ(files, (std::vector<std::string>{local, repo.home() + "/.gitconfig",
                                               repo.environment().at("XDG_CONFIG_HOME") + "/git/config"}));
}

}  // namespace
}  // namespace tarv::engine
