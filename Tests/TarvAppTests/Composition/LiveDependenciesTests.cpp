// The live composition against the real adapters: a logging git in front of
// the real one, the keychain stand-in, a loopback HTTP server and a real
// askpass server in a temporary folder.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Support/LoopbackHTTPServer.hpp"
#include "Support/ProcessTestUtil.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvApp/Composition/GitHubAppConfig.hpp"
#include "TarvApp/Composition/LiveDependencies.hpp"
#include "TarvCore/Ports/AccountStore.hpp"
#include "TarvCore/Ports/GitHubClient.hpp"
#include "TarvCore/Ports/PlatformServices.hpp"
#include "TarvEngine/Service/GitClientLive.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"
#include "TarvSystem/IPC/NullCredentialBroker.hpp"

namespace tarv::app {
namespace {

using namespace std::chrono_literals;
using testing::ProcessTempDir;
using testing::processReadFile;
using testing::processWaitUntil;
using testing::processWriteFile;

// The keychain program from the build folder; programs() hands it to every composition these tests
// make.
const std::string keychainTool = std::string(TARV_BINARY_DIR) + "/Sources/TarvCLI/tarv-keychain";

// A git that logs each run (arguments and the askpass variables it was
// given) and then runs the real git against the test's private
// configuration.
class LoggingGit {
public:
    // Writes an executable shell script that appends one line per run to log_, as "run
    // <arguments>|socket=…|token=…|askpass=…|ssh=…", then points HOME and the global configuration
    // at the test repository's private ones and turns off the system configuration before exec'ing
    // /usr/bin/git with the same arguments. ${VAR-unset} substitutes only when a variable is
    // absent, so a variable set to the empty string logs as empty, not as "unset".
    explicit LoggingGit(const testing::TempGitRepo& repo) : path_(dir_.file("git")), log_(dir_.file("git.log")) {
        processWriteFile(path_,
                         "#!/bin/sh\n"
                         "printf 'run %s|socket=%s|token=%s|askpass=%s|ssh=%s\\n' \"$*\" "
                         "\"${TARV_ASKPASS_SOCKET-unset}\" \"${TARV_ASKPASS_TOKEN-unset}\" \"${GIT_ASKPASS-unset}\" "
                         "\"${SSH_ASKPASS-unset}\" >> '" +
                             log_ +
                             "'\n"
                             "export HOME='" +
                             repo.home() + "' GIT_CONFIG_GLOBAL='" + repo.globalConfig() +
                             "' GIT_CONFIG_NOSYSTEM=1\n"
                             "exec /usr/bin/git \"$@\"\n",
                         true);
    }
    const std::string& path() const { return path_; }
    // Rereads the whole log on each call, so it returns every run so far, one entry per line; a
    // later call's result starts with an earlier call's, which the fetch test relies on to find
    // the new runs by index.
    std::vector<std::string> runs() const {
        std::vector<std::string> lines;
        std::istringstream in(processReadFile(log_));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

private:
    // Declared before path_ and log_ so it is built first: their initializers call dir_.file.
    ProcessTempDir dir_;
    std::string path_;
    std::string log_;
};

// The second program is /bin/true, which exits successfully without doing anything.
LiveDependencies::Programs programs() { return LiveDependencies::Programs{keychainTool, "/bin/true"}; }

// Counts by substring, so "status" also matches any run whose arguments merely contain that text.
std::size_t countContaining(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != l.npos; }));
}

TEST(LiveDependencies, OneGitLocatorServesBothGitClients) {
    testing::TempGitRepo repo;
    repo.writeFile("a.txt", "a\n");
    LoggingGit git(repo);
    // With PATH pointing nowhere, no git can be found on the search path, so the gitPath checked
    // below can only have come from TARV_GIT.
    const features::Dependencies ports = LiveDependencies::make({{"TARV_GIT", git.path()}, {"PATH", "/nonexistent"}}, programs());

    auto* client = dynamic_cast<engine::GitClientLive*>(ports.git.get());
    auto* repository = dynamic_cast<engine::GitRepositoryClientLive*>(ports.repository.get());
    ASSERT_NE(client, nullptr);
    ASSERT_NE(repository, nullptr);
    // Both clients must share one locator, which is what lets the version probe below be counted
    // once across both.
    EXPECT_EQ(client->provider(), repository->provider());

    const core::EnvironmentReport report = ports.git->probeEnvironment({});
    EXPECT_EQ(report.gitPath, git.path());
    const core::WorkingTreeStatus status = ports.repository->status(repo.path(), {});
    EXPECT_EQ(status.files.size(), 1u);

    const auto runs = git.runs();
    // The leading "run " matches only runs whose first argument is --version, so exactly one
    // version probe is expected for both clients together.
    EXPECT_EQ(countContaining(runs, "run --version"), 1u) << ::testing::PrintToString(runs);
    EXPECT_GE(countContaining(runs, "status"), 1u) << ::testing::PrintToString(runs);
    // No askpass server: git gets no askpass program and no relay variables.
    EXPECT_EQ(countContaining(runs, "|socket=unset|token=unset|askpass=unset|ssh=unset"), runs.size())
        << ::testing::PrintToString(runs);
    // The plain composition has no askpass server and so falls back to the null broker.
    EXPECT_NE(dynamic_cast<system::NullCredentialBroker*>(ports.credentials.get()), nullptr);
}

// The askpass bridge reaches the git commands that contact a remote and no
// other: opening and reading a repository runs its core.fsmonitor program,
// which must not see the bridge's socket or token, while a fetch gets both
// and the askpass programs.
TEST(LiveDependencies, OnlyTheGitsThatContactARemoteReachTheAskpassServer) {
    testing::TempGitRepo repo;
    repo.writeFile("a.txt", "a\n");
    repo.commitAll("base");
    // A bare origin with main pushed gives the later fetch a real remote to contact.
    const std::string origin = repo.makeFolder("origin.git");
    repo.git({"init", "-q", "--bare", "-b", "main", origin});
    repo.git({"remote", "add", "origin", origin});
    repo.git({"push", "-q", "origin", "main"});
    ProcessTempDir hookFolder;
    const std::string hookLog = hookFolder.file("fsmonitor.env");
    // The fsmonitor program dumps its whole environment to hookLog, which the test later searches
    // for the bridge's socket folder and token.
    processWriteFile(hookFolder.file("fsmonitor"), "#!/bin/sh\nenv >> '" + hookLog + "'\nexit 1\n", true);
    repo.setConfig("core.fsmonitor", hookFolder.file("fsmonitor"));
    LoggingGit git(repo);
    ProcessTempDir temporary;
    const auto interactive =
        LiveDependencies::makeInteractive({{"TARV_GIT", git.path()}}, programs(), temporary.path() + "/");
    // A broker other than the null one shows the askpass server started in the temporary folder.
    EXPECT_EQ(dynamic_cast<system::NullCredentialBroker*>(interactive.dependencies.credentials.get()), nullptr);

    interactive.dependencies.git->probeEnvironment({});
    ASSERT_EQ(interactive.dependencies.repository->repositoryRoot(repo.path(), {}), repo.path());
    interactive.dependencies.repository->status(repo.path(), {});
    interactive.dependencies.repository->branches(repo.path(), {});
    interactive.dependencies.repository->history(repo.path(), 0, 10, {});
    const std::string hookSaw = processReadFile(hookLog);
    // Any dumped environment holds PATH=, so its absence means the hook never ran and the leak
    // checks below would pass vacuously.
    ASSERT_NE(hookSaw.find("PATH="), std::string::npos) << "the fsmonitor program did not run";
    const std::vector<std::string> reads = git.runs();
    for (const std::string& run : reads) {
        EXPECT_NE(run.find("|socket=unset|token=unset|askpass=unset|ssh=unset"), std::string::npos) << run;
    }

    interactive.dependencies.repository->fetch(repo.path(), {});
    const std::vector<std::string> runs = git.runs();
    ASSERT_GT(runs.size(), reads.size());
    std::vector<std::string> fetches;
    // Only the runs added by fetch are looked at; the trailing "|" in the pattern means these are
    // the last arguments, so other fetch forms fall into the else branch and must carry no bridge
    // variables.
    for (std::size_t n = reads.size(); n < runs.size(); ++n) {
        if (runs[n].find(" fetch --no-recurse-submodules --prune|") != std::string::npos) {
            fetches.push_back(runs[n]);
        } else {
            EXPECT_NE(runs[n].find("|socket=unset|token=unset|askpass=unset|ssh=unset"), std::string::npos) << runs[n];
        }
    }
    ASSERT_EQ(fetches.size(), 1u) << ::testing::PrintToString(runs);
    const std::string fetch = fetches.front();
    // Finds "|name=" and skips its name.size() + 2 characters ('|' and '='), then takes text up to
    // the next '|'; for "…|token=abc|askpass=…" and name "token" it returns "abc".
    const auto field = [&](const std::string& name) {
        const auto start = fetch.find("|" + name + "=") + name.size() + 2;
        return fetch.substr(start, fetch.find('|', start) - start);
    };
    const std::string socket = field("socket");
    const std::string token = field("token");
    const std::string askpass = field("askpass");
    // ssh is the last field, so its value runs to the end of the line rather than to a '|'.
    const std::string sshAskpass = fetch.substr(fetch.find("|ssh=") + 5);
    struct stat info {};
    ASSERT_EQ(::stat(socket.c_str(), &info), 0) << socket;
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The token must be at least 32 characters long.
    EXPECT_GE(token.size(), 32u);
    // The askpass program is a symlink placed beside the socket, in the server's own folder.
    EXPECT_EQ(askpass, std::filesystem::path(socket).parent_path().string() + "/tarv-askpass");
    EXPECT_TRUE(std::filesystem::is_symlink(askpass));
    // ssh gets an askpass program of its own, so its prompts are known as
    // ssh's.
    EXPECT_EQ(sshAskpass, std::filesystem::path(socket).parent_path().string() + "/tarv-ssh-askpass");
    EXPECT_TRUE(std::filesystem::is_symlink(sshAskpass));
    // What the repository's own program saw while it was read.
    EXPECT_EQ(hookSaw.find(token), std::string::npos);
    EXPECT_EQ(hookSaw.find(std::filesystem::path(socket).parent_path().string()), std::string::npos);
    EXPECT_EQ(hookSaw.find("TARV_ASKPASS"), std::string::npos);

    interactive.shutdown();
    // Shutting down removes the server's whole folder, socket and symlinks included.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(socket).parent_path()));
    // A second shutdown is called to check that shutting down again is accepted.
    interactive.shutdown();
}

TEST(LiveDependencies, WithoutAnAskpassServerTheInterfaceFallsBackToTheNullBroker) {
    testing::TempGitRepo repo;
    LoggingGit git(repo);
    ProcessTempDir temporary;
    // A plain file where the server's folder would go: it cannot start.
    processWriteFile(temporary.file("blocked"), "");
    const auto interactive =
        LiveDependencies::makeInteractive({{"TARV_GIT", git.path()}}, programs(), temporary.file("blocked") + "/");
    EXPECT_NE(dynamic_cast<system::NullCredentialBroker*>(interactive.dependencies.credentials.get()), nullptr);
    interactive.dependencies.git->probeEnvironment({});
    // Without a server, no run may carry any of the askpass variables.
    for (const std::string& run : git.runs()) {
        EXPECT_NE(run.find("|socket=unset|token=unset|askpass=unset|ssh=unset"), std::string::npos) << run;
    }
    interactive.shutdown();
}

TEST(LiveDependencies, KeychainPathComesFromTheEnvironment) {
    ProcessTempDir temporary;
    // The secrets folder does not exist yet, so the save has to make it.
    const std::string keychain = temporary.file("secrets/keychain.json");
    const features::Dependencies ports = LiveDependencies::make({{"TARV_KEYCHAIN", keychain}}, programs());
    // Saving and then loading through the same port shows TARV_KEYCHAIN decides where the session
    // is stored.
    ports.accounts->save(core::GitHubSession{"octo", std::nullopt, "gho_secret"}, {});
    EXPECT_TRUE(std::filesystem::exists(keychain));
    const auto loaded = ports.accounts->load({});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->login, "octo");
    EXPECT_EQ(loaded->token, "gho_secret");
}

TEST(LiveDependencies, HostingAddressesAndClientIDComeFromTheEnvironment) {
    testing::LoopbackHTTPServer server;
    server.route("GET", "/api/user", testing::LoopbackHTTPServer::Response::json(200, R"({"login":"octo"})"));
    server.route("POST", "/web/login/device/code",
                 testing::LoopbackHTTPServer::Response::json(
                     200, R"({"device_code":"d","user_code":"U-1","verification_uri":"https://x","interval":5,)"
                          R"("expires_in":900})"));
    // The bases carry "/api" and "/web" prefixes, so the paths the server records show which base
    // each request used.
    const features::Dependencies ports = LiveDependencies::make({{"TARV_GITHUB_API", server.url("/api")},
                                                    {"TARV_GITHUB_WEB", server.url("/web")},
                                                    {"TARV_GITHUB_CLIENT_ID", "client-from-env"}},
                                                   programs());
    EXPECT_EQ(ports.github->currentUser("gho_token", {}).login, "octo");
    EXPECT_EQ(ports.github->requestDeviceCode({}).userCode, "U-1");
    const auto requests = server.requests();
    // Exactly one request per call is expected, in call order.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/api/user");
    EXPECT_EQ(requests[1].path, "/web/login/device/code");
    // The device-code request carries the client ID in its form body.
    EXPECT_NE(requests[1].body.find("client_id=client-from-env"), std::string::npos) << requests[1].body;
}

TEST(LiveDependencies, EditorFromTheEnvironmentReachesThePlatformServices) {
    ProcessTempDir temporary;
    const std::string marker = temporary.file("opened");
    // The editor script writes its first argument to marker, so the marker's text shows which file
    // it was asked to open.
    processWriteFile(temporary.file("editor"), "#!/bin/sh\nprintf '%s' \"$1\" > '" + marker + "'\n", true);
    // In a graphical session the editor is started on its own; without one
    // it is the command to run on the terminal.
    const features::Dependencies ports =
        LiveDependencies::make({{"TARV_EDITOR", temporary.file("editor")}, {"DISPLAY", ":0"}}, programs());
    ports.platform->openInEditor("/some/file.txt", {});
    EXPECT_TRUE(processWaitUntil([&] { return processReadFile(marker) == "/some/file.txt"; }));
    // Without DISPLAY nothing is launched; the editor is returned as a command, followed by the
    // file.
    const features::Dependencies headless = LiveDependencies::make({{"TARV_EDITOR", temporary.file("editor")}}, programs());
    EXPECT_EQ(headless.platform->terminalEditorCommand("/some/file.txt"),
              (std::vector<std::string>{temporary.file("editor"), "/some/file.txt"}));
}

TEST(GitHubAppConfig, EnvironmentOverrides) {
    EXPECT_EQ(GitHubAppConfig::clientID({}), GitHubAppConfig::builtInClientID);
    // An empty client ID counts as unset and falls back to the built-in one.
    EXPECT_EQ(GitHubAppConfig::clientID({{"TARV_GITHUB_CLIENT_ID", ""}}), GitHubAppConfig::builtInClientID);
    EXPECT_EQ(GitHubAppConfig::clientID({{"TARV_GITHUB_CLIENT_ID", "abc"}}), "abc");
    // The built-in client ID must be 20 characters long.
    EXPECT_EQ(GitHubAppConfig::builtInClientID.size(), 20u);
    EXPECT_EQ(GitHubAppConfig::webBase({}), "https://github.com");
    EXPECT_EQ(GitHubAppConfig::apiBase({}), "https://api.github.com");
    // Present means used, even when empty.
    EXPECT_EQ(GitHubAppConfig::webBase({{"TARV_GITHUB_WEB", ""}}), "");
    EXPECT_EQ(GitHubAppConfig::apiBase({{"TARV_GITHUB_API", "http://127.0.0.1:1"}}), "http://127.0.0.1:1");
}

}  // namespace
}  // namespace tarv::app
