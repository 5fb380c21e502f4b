// The rules of the hosting session's token must agree: the askpass bridge
// answers a credential prompt with the token only for an address whose
// credential helpers the gits set aside, only for a git started while they
// were set aside, which is for as long as the program answers with a
// session, and only where the repository's own configuration does not
// choose how git reaches the hosting host.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <variant>

#include "Support/FakePorts.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvApp/Composition/SignedInAccountStore.hpp"
#include "TarvCore/Errors/SecretStoreError.hpp"
#include "TarvCore/Ports/ProcessStreaming.hpp"
#include "TarvCore/Rules/CredentialPromptParser.hpp"
#include "TarvEngine/Commands/GitRemoteCommands.hpp"
#include "TarvEngine/Environment/GitEnvironment.hpp"
#include "TarvEngine/Environment/HostingRoute.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngineTests/Commands/RealGit.hpp"
#include "TarvFeatures/Auth/GitHubCredentialAnswer.hpp"
#include "TarvSystem/IPC/AskpassClient.hpp"
#include "TarvSystem/IPC/AskpassServer.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"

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
                                            core::CredentialPrompt::Asker::git, {.helpersSetAside = true}};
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

// Asks the askpass bridge in git's words for the hosting host, with the key
// a git that contacts a remote was given, the moment that git is about to
// start (after the program read whether it answers with a session, and
// just as a sign-in completes); then runs it. Streams as the program's
// runner does.
class AskingRunner final : public core::ProcessRunning, public core::ProcessStreaming {
public:
    AskingRunner(std::string socket, std::shared_ptr<std::atomic<bool>> signedIn)
        : socket_(std::move(socket)), signedIn_(std::move(signedIn)) {}

    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override {
        const auto key = spec.environment.find("TARV_ASKPASS_TOKEN");
        if (key != spec.environment.end()) {
            {
                std::lock_guard lock(mutex_);
                asking_.push_back(spec.arguments);
            }
            signedIn_->store(true);
            for (const char* question : {"Username for 'https://github.com': ", "Password for 'https://github.com': "}) {
                const auto answer =
                    system::AskpassClient::request(question, socket_, key->second, core::CredentialPrompt::Asker::git);
                std::lock_guard lock(mutex_);
                answers_.push_back(answer.value_or("(none)"));
            }
        }
        return real_.run(spec, stop);
    }

    std::unique_ptr<core::ProcessStream> start(const core::ProcessSpec& spec) override { return real_.start(spec); }

    std::vector<std::string> answers() const {
        std::lock_guard lock(mutex_);
        return answers_;
    }
    // The arguments of each git that asked.
    std::vector<std::vector<std::string>> asking() const {
        std::lock_guard lock(mutex_);
        return asking_;
    }

private:
    std::string socket_;
    std::shared_ptr<std::atomic<bool>> signedIn_;
    system::PosixProcessRunner real_;
    mutable std::mutex mutex_;
    std::vector<std::string> answers_;
    std::vector<std::vector<std::string>> asking_;
};

// The questions the bridge got, each answered as the program answers it:
// from the session when the rule allows, else with what the user types.
struct Asked {
    std::vector<core::CredentialPrompt> prompts;
    // What the git's askpass program was given.
    std::vector<std::string> answers;
    // The arguments of each git that asked.
    std::vector<std::vector<std::string>> gits;
};

// Runs the gits of a command with the executor given.
using Command = std::function<void(const engine::GitExecutor&)>;

// A git that contacts a remote.
void contactRemote(const engine::GitExecutor& executor, const std::string& repository) {
    executor.run({"version"}, repository, {.contactsRemote = true}, std::stop_token{});
}

// The gits of `command` that contact a remote, run in `repo` by the
// executor as the program runs them (real git, the live askpass server),
// each ask for the hosting host's credentials.
Asked askThroughTheBridge(const testing::TempGitRepo& repo, bool signedInAtStart, const Command& command) {
    const core::GitHubSession session{"ana", "Ana", "gho_secret"};
    auto server = std::make_shared<system::AskpassServer>(60, std::chrono::seconds(10), repo.root() + "/");
    const auto endpoint = server->start("/bin/true");
    server->revoke(endpoint.token);
    Asked asked;
    std::mutex mutex;
    std::jthread answering([&, server](std::stop_token stop) {
        const auto prompts = server->prompts();
        while (const auto event = prompts->next(stop)) {
            const auto* prompt = std::get_if<core::CredentialPrompt>(&event->value);
            if (prompt == nullptr) continue;
            std::optional<std::string> answer = features::GitHubCredentialAnswer::answer(*prompt, session);
            if (!answer) answer = prompt->kind == core::CredentialPrompt::Kind::username ? "typed" : "typed-secret";
            {
                std::lock_guard lock(mutex);
                asked.prompts.push_back(*prompt);
            }
            server->respond(prompt->id, answer);
        }
    });
    auto signedIn = std::make_shared<std::atomic<bool>>(signedInAtStart);
    auto runner = std::make_shared<AskingRunner>(endpoint.socketPath, signedIn);
    engine::GitExecutor executor = engine::testing::realExecutor(repo);
    executor.runner = runner;
    executor.askpass = engine::GitEnvironment::Askpass{"/bin/false",
                                                       "/bin/false",
                                                       {{"TARV_ASKPASS_SOCKET", endpoint.socketPath}},
                                                       server,
                                                       "TARV_ASKPASS_TOKEN",
                                                       signedIn};
    command(executor);
    server->stop();
    answering.request_stop();
    answering.join();
    asked.answers = runner->answers();
    asked.gits = runner->asking();
    return asked;
}

// Gives `repo` a checked-out submodule "sub" whose own configuration sends
// the hosting host's traffic through a proxy with certificate checks off,
// and an origin whose branch records a commit of it that it lacks: git's
// own fetch would go into it on demand.
void addReroutingSubmodule(testing::TempGitRepo& repo, const std::string& proxy) {
    const std::string origin = repo.makeFolder("origin.git");
    repo.git({"init", "-q", "--bare", origin});
    repo.addSubmoduleMovedToACommitItLacks(origin);
    repo.git({"remote", "add", "origin", origin});
    // Local addresses only: the submodule's git must reach nothing.
    const std::string submodule = repo.path() + "/sub";
    repo.git({"config", "remote.origin.url", "https://127.0.0.1:9/o/sub.git"}, submodule);
    repo.git({"config", "http.proxy", proxy}, submodule);
    repo.git({"config", "http.sslVerify", "false"}, submodule);
}

// A repository's own configuration can send the hosting host's traffic
// elsewhere (a proxy of its choosing, certificate checks off, another
// address for the name): then the token is not answered, the user is asked
// as for any other host, and the question says why. The user's own global
// settings, and a repository's keys that change neither where git goes nor
// what it trusts, leave the token answered. A git started while signed out
// is never answered with the token, even after a sign-in. A submodule's
// configuration is one more repository's: the fetch goes into it with a git
// of its own, checked there, and a listing too large to read counts as
// changing the route.
TEST(TokenRules, TheRepositorysOwnRouteToTheHostingHostGetsNoToken) {
    using Keys = std::vector<std::pair<std::string, std::string>>;
    const std::string proxy = "http://127.0.0.1:9";
    struct Case {
        const char* name;
        Keys local;
        Keys global = {};
        bool answered = false;
        bool routed = true;
        bool signedInAtStart = true;
        // The fetch, where the last git's questions are the ones looked at
        // (those of the git in the submodule) and every other git's are
        // answered with the token.
        bool fetchingSubmodule = false;
    };
    const Case cases[] = {
        {"nothing of the repository's", {}, {}, true, false},
        {"the user's own proxy", {}, {{"http.proxy", proxy}, {"http.sslVerify", "false"}}, true, false},
        {"a proxy", {{"http.proxy", proxy}}},
        {"a proxy for the repository's address", {{"http.https://github.com/o/r.git.proxy", proxy}}},
        {"a proxy for a host pattern", {{"http.https://*.com.proxy", proxy}}},
        {"a proxy over the user's own", {{"http.https://GitHub.com.proxy", ""}}, {{"http.proxy", proxy}}},
        {"a proxy for the remote", {{"remote.origin.proxy", proxy}}},
        {"certificate checks off", {{"http.https://github.com/o.sslVerify", "false"}}},
        {"a certificate authority", {{"http.sslCAInfo", "/dev/null"}}},
        {"a client certificate", {{"http.sslCert", "/dev/null"}}},
        {"a pinned key", {{"http.pinnedPubkey", "sha256//AAAA"}}},
        {"another address for the name", {{"http.curloptResolve", "github.com:443:127.0.0.1"}}},
        {"the TLS backend", {{"http.sslBackend", "openssl"}}},
        {"the TLS version", {{"http.https://ana@github.com:443.sslVersion", "tlsv1.0"}}},
        {"the proxy's certificate authority", {{"http.proxySSLCAInfo", "/dev/null"}}},
        {"in a file the repository includes", {{"include.path", "routes"}}},
        {"in the worktree's own configuration", {{"extensions.worktreeConfig", "true"}}},
        {"a key that changes neither", {{"http.postBuffer", "1048576"}}, {}, true, false},
        {"another host's proxy", {{"http.https://example.org.proxy", proxy}}, {}, true, false},
        {"another port's proxy", {{"http.https://github.com:8443.proxy", proxy}}, {}, true, false},
        {"started signed out, asked after a sign-in", {}, {}, false, false, false},
        {"a listing past the bound", {{"include.path", "large"}}},
        {"a submodule's proxy, certificate checks off", {}, {}, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempGitRepo repo;
        for (const auto& [key, value] : c.local) repo.setConfig(key, value);
        for (const auto& [key, value] : c.global) repo.git({"config", "--file", repo.globalConfig(), key, value});
        if (std::string(c.name).starts_with("in a file")) {
            repo.git({"config", "--file", repo.path() + "/.git/routes", "http.proxy", proxy});
        }
        if (std::string(c.name).starts_with("in the worktree")) {
            repo.git({"config", "--worktree", "http.sslVerify", "false"});
        }
        if (std::string(c.name).starts_with("a listing past")) {
            std::ofstream large(repo.path() + "/.git/large");
            large << "[x]\n\ty = " << std::string(engine::HostingRoute::maxListingBytes, 'a') << "\n";
        }
        if (c.fetchingSubmodule) addReroutingSubmodule(repo, proxy);
        const Command command = [&](const engine::GitExecutor& executor) {
            if (!c.fetchingSubmodule) return contactRemote(executor, repo.path());
            // The submodule's git fails at the proxy, which nothing serves.
            EXPECT_ANY_THROW(engine::GitRemoteCommands{executor}.fetch(repo.path(), {}));
        };
        Asked asked = askThroughTheBridge(repo, c.signedInAtStart, command);
        const std::vector<std::string> answered = {"ana", "gho_secret"};
        const std::vector<std::string> typed = {"typed", "typed-secret"};
        if (c.fetchingSubmodule) {
            // Neither git goes into a submodule on its own.
            ASSERT_EQ(asked.gits.size(), 2u);
            for (const auto& git : asked.gits) EXPECT_NE(std::ranges::find(git, "--no-recurse-submodules"), git.end());
            ASSERT_EQ(asked.answers.size(), 4u);
            EXPECT_EQ(std::vector(asked.answers.begin(), asked.answers.begin() + 2), answered);
            asked.answers.erase(asked.answers.begin(), asked.answers.begin() + 2);
            asked.prompts.erase(asked.prompts.begin(), asked.prompts.begin() + 2);
        }
        ASSERT_EQ(asked.prompts.size(), 2u);
        EXPECT_EQ(asked.answers, c.answered ? answered : typed);
        for (const core::CredentialPrompt& prompt : asked.prompts) {
            EXPECT_TRUE(features::GitHubCredentialAnswer::namesHostingHost(prompt)) << prompt.message;
            EXPECT_EQ(prompt.grant.routeChangedByRepository, c.routed) << prompt.message;
            EXPECT_EQ(prompt.grant.helpersSetAside, c.signedInAtStart) << prompt.message;
        }
    }
}

}  // namespace
}  // namespace tarv::app
