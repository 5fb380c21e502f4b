#include "TarvFeatures/Auth/GitHubCredentialAnswer.hpp"

#include <gtest/gtest.h>

#include "TarvCore/Models/HostingDefaults.hpp"
#include "TarvCore/Rules/CredentialPromptParser.hpp"
#include "TarvFeatures/Auth/AuthAction.hpp"
#include "TarvFeatures/Auth/SignInState.hpp"

namespace tarv::features {
namespace {

using Kind = core::CredentialPrompt::Kind;
using Asker = core::CredentialPrompt::Asker;
const std::string web(core::HostingDefaults::webHost);
// A git started signed in, on the route the user's configuration chose.
constexpr core::AskpassGrant signedInGit{.helpersSetAside = true, .routeChangedByRepository = false};

TEST(GitHubCredentialAnswer, HostOfAnAddressThatReadsOneWayOnly) {
    struct Case {
        std::string subject;
        std::optional<std::string> host;
    };
    const Case cases[] = {
        {"https://" + web, web},
        {"https://ana@" + web, web},
        {"HTTPS://GitHub.Com:443", web},
        {"https://ana%40home@" + web, web},
        {"https://evil.example", "evil.example"},
        {"https://" + web + ".evil.example", web + ".evil.example"},
        // Older gits print the user percent-decoded: this is the user
        // "github.com/" on evil.example as much as a path on the web host.
        {"https://" + web + "/@evil.example", std::nullopt},
        {"https://" + web + "%2F@evil.example", "evil.example"},
        {"https://a@b@" + web, std::nullopt},
        {"https://" + web + ":443@evil.example", std::nullopt},
        {"https://user:pw@" + web, std::nullopt},
        // A path, query or fragment (credential.useHttpPath, or a git too
        // old to leave the path out) is more than an address of a host.
        {"https://" + web + "/owner/repo.git", std::nullopt},
        {"https://" + web + "?q=1", std::nullopt},
        {"https://evil.example?@" + web, std::nullopt},
        {"https://evil.example#@" + web, std::nullopt},
        {"https://evil.example\\@" + web, std::nullopt},
        {"https://github%2Ecom", std::nullopt},
        {"https://" + web + ":", std::nullopt},
        {"https://" + web + ":44x", std::nullopt},
        {"https://[::1]", std::nullopt},
        {"https://", std::nullopt},
        {"https://ana@", std::nullopt},
        {"http://" + web, std::nullopt},
        {"ssh://git@" + web, std::nullopt},
        {"git@" + web + ":owner/repo.git", std::nullopt},
        {"/home/ana/.ssh/id_ed25519", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(GitHubCredentialAnswer::host(c.subject), c.host) << c.subject;
}

// Prompt texts as git's releases write them: the installed ones
// percent-encode the user and the host; older ones printed both decoded, and
// a path when credential.useHttpPath is set (or, oldest, always).
TEST(GitHubCredentialAnswer, AnswersGitsPromptsInAnyReleasesWordingOnlyForTheWebHostItself) {
    const core::GitHubSession session{"ana", "Ana", "gho_secret"};
    struct Case {
        std::string message;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"Username for 'https://" + web + "': ", "ana"},
        {"Password for 'https://ana@" + web + "': ", "gho_secret"},
        {"Password for 'https://" + web + "': ", "gho_secret"},
        {"Password for 'https://GITHUB.COM:443': ", "gho_secret"},
        {"Password for 'https://ana%2Fx@" + web + "': ", "gho_secret"},
        // Current wording of a user "github.com/" on another host.
        {"Password for 'https://" + web + "%2F@evil.example': ", std::nullopt},
        // The same in the wording of older releases.
        {"Password for 'https://" + web + "/@evil.example': ", std::nullopt},
        {"Username for 'https://" + web + "/@evil.example': ", std::nullopt},
        {"Password for 'https://" + web + "?@evil.example': ", std::nullopt},
        {"Password for 'https://" + web + "#@evil.example': ", std::nullopt},
        {"Password for 'https://a@" + web + "@evil.example': ", std::nullopt},
        {"Password for 'https://" + web + ":@evil.example': ", std::nullopt},
        // With a path, as credential.useHttpPath has it.
        {"Password for 'https://" + web + "/owner/repo.git': ", std::nullopt},
        {"Password for 'https://ana@" + web + "/o/r@evil.example': ", std::nullopt},
        // Look-alike and encoded hosts.
        {"Password for 'https://" + web + ".evil.example': ", std::nullopt},
        {"Password for 'https://evil-" + web + "': ", std::nullopt},
        {"Password for 'https://" + web + ".': ", std::nullopt},
        {"Password for 'https://github%2Ecom': ", std::nullopt},
        {"Password for 'https://g\u0456thub.com': ", std::nullopt},
        {"Password for 'http://" + web + "': ", std::nullopt},
        // Other words around the address.
        {"Password for 'https://evil.example' or 'https://" + web + "': ", std::nullopt},
        {"Enter the password for 'https://" + web + "': ", std::nullopt},
        {"Password: ", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto parsed = core::CredentialPromptParser::parse(c.message);
        const core::CredentialPrompt prompt{1, parsed.kind, c.message, parsed.subject, Asker::git, signedInGit};
        EXPECT_EQ(GitHubCredentialAnswer::answer(prompt, session), c.answer) << c.message;
    }
}

TEST(GitHubCredentialAnswer, AnswersOnlyGitsUserAndPasswordPrompts) {
    const core::GitHubSession session{"ana", "Ana", "gho_secret"};
    const std::string ours = "https://ana@" + web;
    struct Case {
        Kind kind;
        std::optional<std::string> subject;
        std::optional<std::string> answer;
        Asker asker = Asker::git;
        core::AskpassGrant grant = signedInGit;
    };
    const Case cases[] = {
        {Kind::username, ours, "ana"},
        // An SSH server words its prompts as it likes, git's words included.
        {Kind::username, ours, std::nullopt, Asker::ssh},
        {Kind::password, ours, std::nullopt, Asker::ssh},
        {Kind::password, ours, std::nullopt, Asker::unknown},
        {Kind::password, ours, "gho_secret"},
        {Kind::passphrase, ours, std::nullopt},
        {Kind::confirmation, ours, std::nullopt},
        {Kind::password, std::nullopt, std::nullopt},
        // Its git was started with the user's helpers in place (signed
        // out), or the repository's configuration routes it.
        {Kind::password, ours, std::nullopt, Asker::git, {.helpersSetAside = false}},
        {Kind::username, ours, std::nullopt, Asker::git, {.helpersSetAside = true, .routeChangedByRepository = true}},
    };
    for (const Case& c : cases) {
        const std::string message = c.subject ? "Password for '" + *c.subject + "': " : "Password: ";
        const core::CredentialPrompt prompt{1, c.kind, message, c.subject, c.asker, c.grant};
        EXPECT_EQ(GitHubCredentialAnswer::answer(prompt, session), c.answer) << c.subject.value_or("no subject");
    }
}

TEST(SignInState, CodeOnlyWhileWaiting) {
    const core::DeviceCode code{"dev", "ABCD-1234", "https://example.test/device", 5, 900};
    EXPECT_EQ(SignInState{}.status, SignInState::Status::requesting());
    EXPECT_EQ(SignInState{}.code(), nullptr);
    const SignInState waiting{SignInState::Status::waiting(code)};
    ASSERT_NE(waiting.code(), nullptr);
    EXPECT_EQ(*waiting.code(), code);
    EXPECT_EQ(SignInState{SignInState::Status::failed(core::Text::hostingDenied())}.code(), nullptr);
}

TEST(AuthAction, CasesCopyAndCompare) {
    const AuthAction checks = AuthAction::pullRequestChecksLoaded(12, core::CheckSummary{1, 2, 3});
    AuthAction copy = checks;
    EXPECT_EQ(copy, checks);
    copy = AuthAction::sessionExpired();
    EXPECT_NE(copy, checks);
    EXPECT_EQ(AuthAction::sessionLoaded(std::nullopt), AuthAction(AuthAction::SessionLoaded{}));
    EXPECT_EQ(std::variant_size_v<AuthAction::Value>, 10u);
}

}  // namespace
}  // namespace tarv::features
