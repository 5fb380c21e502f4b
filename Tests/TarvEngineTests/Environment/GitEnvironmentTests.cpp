/*
 * Checks the fixed pieces of every git run: the leading -c options, the variables map built from a
 * read-only flag, an optional askpass and an optional isolation, and the literal-pathspec switch.
 */
#include <gtest/gtest.h>

#include "TarvEngine/Environment/GitEnvironment.hpp"

namespace tarv::engine {
namespace {

using Map = std::map<std::string, std::string>;

// Each case below extends a copy of this map, so every variables() result holds these four.
const Map fixed{{"GIT_TERMINAL_PROMPT", "0"}, {"GIT_PAGER", "cat"}, {"GIT_EDITOR", ":"}, {"LC_ALL", "C"}};

TEST(GitEnvironment, BaseArguments) {
    EXPECT_EQ(GitEnvironment::baseArguments(),
              (std::vector<std::string>{"-c", "core.quotePath=false", "-c", "color.ui=false"}));
}

TEST(GitEnvironment, Variables) {
    EXPECT_EQ(GitEnvironment::variables(false, std::nullopt, std::nullopt), fixed);

    Map readOnlyAskpass = fixed;
    // Read-only adds GIT_OPTIONAL_LOCKS=0; an askpass adds both program paths, forces the SSH one
    // and merges its extra variables.
    readOnlyAskpass.insert({{"GIT_OPTIONAL_LOCKS", "0"},
                            {"GIT_ASKPASS", "/x/askpass"},
                            {"SSH_ASKPASS", "/x/ssh-askpass"},
                            {"SSH_ASKPASS_REQUIRE", "force"},
                            {"TARV_ASKPASS_TOKEN", "t"}});
    EXPECT_EQ(GitEnvironment::variables(
                  true, GitEnvironment::Askpass{"/x/askpass", "/x/ssh-askpass", {{"TARV_ASKPASS_TOKEN", "t"}}},
                  std::nullopt),
              readOnlyAskpass);

    Map isolated = fixed;
    isolated.insert({{"HOME", "/h"}, {"GIT_CONFIG_GLOBAL", "/h/config"}, {"GIT_CONFIG_NOSYSTEM", "1"}});
    EXPECT_EQ(GitEnvironment::variables(false, std::nullopt, GitEnvironment::Isolation{"/h", "/h/config"}), isolated);

    // A false third Isolation field drops only GIT_CONFIG_NOSYSTEM, keeping HOME and the global
    // config.
    isolated.erase("GIT_CONFIG_NOSYSTEM");
    EXPECT_EQ(GitEnvironment::variables(false, std::nullopt, GitEnvironment::Isolation{"/h", "/h/config", false}),
              isolated);
}

TEST(GitEnvironment, LiteralPathspecs) {
    EXPECT_EQ(GitEnvironment::literalPathspecs(), (Map{{"GIT_LITERAL_PATHSPECS", "1"}}));
}

}  // namespace
}  // namespace tarv::engine
