#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>
#include <sstream>
#include <string>
#include <variant>

#include "TarvEngineTests/Commands/RealGit.hpp"
#include "TarvCore/Models/HostingDefaults.hpp"
#include "TarvSystem/IPC/AskpassClient.hpp"
#include "TarvSystem/IPC/AskpassServer.hpp"

namespace tarv::engine {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// With the user's credential.helper=store, git keeps what it was answered
// once the remote accepts it (`credential approve`, as a fetch does after a
// success). The token the bridge answers for the hosting service's web host
// stays out of the user's helpers; another host's answer is kept as ever.
// Signed in, the bridge answers the web host with the session's token, and
// no helper of the user's keeps it; signed out, the user's helpers serve the
// web host as they serve any other.
TEST(BridgedCredentials, NoHelperOfTheUserKeepsWhatTheBridgeAnswersForTheWebHost) {
    const std::string web(core::HostingDefaults::webHost);
    for (const bool signedIn : {true, false}) {
        tarv::testing::TempGitRepo repo;
        repo.git({"config", "--file", repo.globalConfig(), "credential.helper", "store"});
        const std::string askpass = repo.root() + "/askpass";
        {
            std::ofstream script(askpass);
            script << "#!/bin/sh\necho gho_bridged\n";
        }
        ASSERT_EQ(::chmod(askpass.c_str(), 0700), 0);
        GitExecutor executor = testing::realExecutor(repo);
        executor.askpass = GitEnvironment::Askpass{askpass, askpass, {}};
        executor.askpass->answersWithToken = std::make_shared<const std::atomic<bool>>(signedIn);
        const GitExecutor::Options network{.readOnly = false, .contactsRemote = true};

        for (const std::string& host : {web, std::string("example.org")}) {
            GitExecutor::Options fill = network;
            fill.stdin = core::toBytes("protocol=https\nhost=" + host + "\n\n");
            const auto filled = executor.run({"credential", "fill"}, repo.path(), fill, std::stop_token{});
            ASSERT_NE(filled.stdoutString().find("password=gho_bridged"), std::string::npos) << host;
            GitExecutor::Options approve = network;
            approve.stdin = filled.stdout;
            executor.run({"credential", "approve"}, repo.path(), approve, std::stop_token{});
        }

        const std::string stored = fileText(repo.home() + "/.git-credentials");
        EXPECT_NE(stored.find("@example.org"), std::string::npos) << stored;
        EXPECT_EQ(stored.find("@" + web) != std::string::npos, !signedIn) << "signed in: " << signedIn << "\n" << stored;
    }
}

// Asks the askpass server, with the key a git was given, the moment that
// git is about to start; then runs it.
class AskingRunner final : public core::ProcessRunning {
public:
    explicit AskingRunner(std::string socket) : socket_(std::move(socket)) {}

    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override {
        const auto key = spec.environment.find("TARV_ASKPASS_TOKEN");
        const std::string given = key == spec.environment.end() ? std::string() : key->second;
        const auto answer = system::AskpassClient::request("Password for 'https://example.org': ", socket_, given);
        {
            std::lock_guard lock(mutex_);
            seen_.push_back({given, answer, spec.arguments.back()});
        }
        return real_.run(spec, stop);
    }

    struct Seen {
        std::string key;
        std::optional<std::string> answer;
        std::string lastArgument;
    };
    std::vector<Seen> seen() const {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::string socket_;
    system::PosixProcessRunner real_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

// Each git that contacts a remote gets a key of its own for the askpass
// bridge, answered while that git runs and refused once it has ended; the
// server's own token, once revoked, is refused too.
TEST(BridgedCredentials, AGitsAskpassKeyIsValidOnlyWhileThatGitRuns) {
    tarv::testing::TempGitRepo repo;
    auto server = std::make_shared<system::AskpassServer>(60, std::chrono::seconds(10), repo.root() + "/");
    const auto endpoint = server->start("/bin/true");
    server->revoke(endpoint.token);
    std::jthread answering([server](std::stop_token stop) {
        const auto prompts = server->prompts();
        while (const auto event = prompts->next(stop)) {
            if (const auto* prompt = std::get_if<core::CredentialPrompt>(&event->value)) server->respond(prompt->id, "yes");
        }
    });
    auto runner = std::make_shared<AskingRunner>(endpoint.socketPath);
    GitExecutor executor = testing::realExecutor(repo);
    executor.runner = runner;
    executor.askpass =
        GitEnvironment::Askpass{"/bin/false", "/bin/false", {{"TARV_ASKPASS_SOCKET", endpoint.socketPath}}, server,
                                "TARV_ASKPASS_TOKEN"};

    for (int run = 0; run < 2; ++run) {
        executor.run({"version"}, repo.path(), {.contactsRemote = true}, std::stop_token{});
    }
    executor.run({"version"}, repo.path(), std::stop_token{});
    auto seen = runner->seen();
    // Before each git that contacts a remote, one more reads where the
    // repository's configuration sends it; that one gets no key.
    for (const auto& run : seen) {
        if (run.lastArgument == "-z") {
            EXPECT_EQ(run.key, "");
        }
    }
    std::erase_if(seen, [](const auto& run) { return run.lastArgument == "-z"; });
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].answer, "yes");
    EXPECT_EQ(seen[1].answer, "yes");
    EXPECT_NE(seen[0].key, seen[1].key);
    EXPECT_EQ(seen[2].key, "");  // a git that contacts no remote gets none

    const auto ask = [&](const std::string& key) {
        return system::AskpassClient::request("Password for 'https://example.org': ", endpoint.socketPath, key);
    };
    EXPECT_EQ(ask(seen[0].key), std::nullopt);
    EXPECT_EQ(ask(seen[1].key), std::nullopt);
    EXPECT_EQ(ask(endpoint.token), std::nullopt);
    server->stop();
}

}  // namespace
}  // namespace tarv::engine
