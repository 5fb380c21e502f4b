// The two rules of the hosting session's token must agree: the askpass
// bridge answers a credential prompt with the token only for an address
// whose credential helpers the gits set aside, and they set them aside for
// as long as the program answers with a session.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

#include "Support/FakePorts.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvApp/Composition/SignedInAccountStore.hpp"
#include "TarvCore/Errors/SecretStoreError.hpp"
#include "TarvCore/Rules/CredentialPromptParser.hpp"
#include "TarvEngine/Environment/GitEnvironment.hpp"
#include "TarvFeatures/Auth/GitHubCredentialAnswer.hpp"

namespace tarv::app {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether real git, run as the gits that get the bridge are run, still hands
// what it was answered for `address` to a helper of the user's.
bool reachesTheUsersHelper(const testing::TempGitRepo& repo, const std::string& address) {
    const std::string log = repo.root() + "/helper-log";
    const std::string helper = repo.root() + "/helper";
    {
        std::ofstream script(helper);
        script << "#!/bin/sh\necho \"$1\" >> '" << log << "'\n";
    }
    EXPECT_EQ(::chmod(helper.c_str(), 0700), 0);
    repo.git({"config", "--file", repo.globalConfig(), "credential.helper", helper});
    std::remove(log.c_str());
    std::vector<std::string> arguments = engine::GitEnvironment::askpassArguments();
    arguments.insert(arguments.end(), {"credential", "approve"});
    const auto approved =
        repo.run(arguments, std::nullopt, "protocol=https\nhost=" + address + "\nusername=ana\npassword=gho_secret\n\n");
    EXPECT_EQ(approved.exitCode, 0) << approved.err;
    return fileText(log).find("store") != std::string::npos;
}

TEST(TokenRules, TheBridgeAnswersOnlyAddressesWhoseHelpersAreSetAside) {
    const core::GitHubSession session{"ana", "Ana", "gho_secret"};
    testing::TempGitRepo repo;
    struct Case {
        std::string address;
        bool answered;
        bool reachesHelper;
    };
    const Case cases[] = {
        {"github.com", true, false},
        {"GitHub.com:443", true, false},
        // Another port is another address to git: its helpers stay, so the
        // token must not be given there.
        {"github.com:18443", false, true},
        {"github.com:80", false, true},
        // git reads it as the default port; answered or not, nothing leaks.
        {"github.com:0443", false, false},
        {"evil.example", false, true},
    };
    for (const Case& c : cases) {
        const std::string message = "Password for 'https://" + c.address + "': ";
        const auto parsed = core::CredentialPromptParser::parse(message);
        const core::CredentialPrompt prompt{1, parsed.kind, message, parsed.subject,
                                            core::CredentialPrompt::Asker::git};
        const bool answered = features::GitHubCredentialAnswer::answer(prompt, session).has_value();
        const bool reachesHelper = reachesTheUsersHelper(repo, c.address);
        EXPECT_EQ(answered, c.answered) << c.address;
        EXPECT_EQ(reachesHelper, c.reachesHelper) << c.address;
        EXPECT_FALSE(answered && reachesHelper) << c.address;
    }
}

TEST(TokenRules, HelpersAreSetAsideWhileTheProgramAnswersWithASession) {
    const core::GitHubSession session{"ana", "Ana", "gho_secret"};
    const auto failure = std::make_exception_ptr(core::SecretStoreError::writeFailed("the keychain is locked"));
    struct Case {
        const char* name;
        bool signedInBefore;
        const char* operation;
        bool fails;
        bool setAside;
    };
    const Case cases[] = {
        {"signed in", false, "save", false, true},
        // The sign-in goes on with the session the keychain refused to keep.
        {"signed in with a failed save", false, "save", true, true},
        {"a session loaded", false, "load", false, true},
        {"nothing to load", true, "load", false, false},
        {"signed out", true, "remove", false, false},
        {"signed out, forgetting it failed", true, "remove", true, false},
    };
    for (const Case& c : cases) {
        auto inner = std::make_shared<testing::FakeAccountStore>();
        SignedInAccountStore accounts(inner);
        if (c.signedInBefore) accounts.save(session, {});
        const std::string operation = c.operation;
        inner->setSession(operation == "load" && !c.signedInBefore ? std::optional(session) : std::nullopt);
        if (c.fails) inner->failWith(operation, failure);
        try {
            if (operation == "save") accounts.save(session, {});
            if (operation == "load") accounts.load({});
            if (operation == "remove") accounts.remove({});
            EXPECT_FALSE(c.fails) << c.name;
        } catch (const core::SecretStoreError&) {
            EXPECT_TRUE(c.fails) << c.name;
        }
        EXPECT_EQ(accounts.signedIn()->load(), c.setAside) << c.name;
    }
}

}  // namespace
}  // namespace tarv::app
