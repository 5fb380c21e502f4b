/*
 * Wires the live adapters into one features::Dependencies value. build shares one process runner,
 * file store, clock and file system among the git, storage, watcher, platform and hosting
 * adapters, and picks the credential broker. makeInteractive starts the askpass server first and
 * builds with it, or without it when start throws; make builds with no server. The askpass
 * settings hold the account store's own sign-in flag rather than its value at build time.
 */
#include "TarvApp/Composition/LiveDependencies.hpp"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <functional>

#include "TarvApp/Composition/GitHubAppConfig.hpp"
#include "TarvApp/Composition/SignedInAccountStore.hpp"
#include "TarvEngine/Locator/GitLocator.hpp"
#include "TarvEngine/Service/GitClientLive.hpp"
#include "TarvEngine/Service/GitExecutorProvider.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"
#include "TarvHosting/Credentials/AccountStoreLive.hpp"
#include "TarvHosting/GitHub/GitHubClientLive.hpp"
#include "TarvStorage/Locations/AppPaths.hpp"
#include "TarvStorage/Stores/JSONRepositoryRegistry.hpp"
#include "TarvSystem/Clock/SystemClock.hpp"
#include "TarvSystem/FileSystem/LocalFileStore.hpp"
#include "TarvSystem/FileSystem/LocalFileSystem.hpp"
#include "TarvSystem/FileWatching/InotifyWatcher.hpp"
#include "TarvSystem/IPC/NullCredentialBroker.hpp"
#include "TarvSystem/Keychain/KeychainSecretStore.hpp"
#include "TarvSystem/Keychain/KeychainTool.hpp"
#include "TarvSystem/Network/CurlHTTPClient.hpp"
#include "TarvSystem/Opener/LinuxPlatformServices.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"

namespace tarv::app::LiveDependencies {
namespace {

constexpr int promptAnswerSeconds = 300;
// Passed to the curl HTTP client, which the GitHub client uses.
constexpr int requestTimeoutSeconds = 20;

// Only a missing key gives nullopt, so an unset override such as TARV_GIT is told apart from one
// set to an empty value.
std::optional<std::string> lookup(const Environment& environment, const char* name) {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
}

// readlink appends no terminator, so the string is built from the returned length, with one buffer
// byte kept back; on failure or an empty result the invocation name is used, or an empty string
// when there is none.
std::string thisExecutable() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0) return std::string(buffer, static_cast<std::size_t>(length));
    return program_invocation_name != nullptr ? program_invocation_name : "";
}

}  // namespace

Programs Programs::installed() { return Programs{system::KeychainTool::standInPath(), thisExecutable()}; }

Built build(const Environment& environment, const std::optional<Askpass>& askpass, const Programs& programs) {
    // One instance each, shared by every adapter below that takes it.
    auto runner = std::make_shared<system::PosixProcessRunner>();
    auto files = std::make_shared<system::LocalFileStore>();
    auto clock = std::make_shared<system::SystemClock>();
    auto fileSystem = std::make_shared<system::LocalFileSystem>();

    // The locator is moved into the provider, which owns it from then on.
    engine::GitLocator locator{runner, fileSystem, lookup(environment, "TARV_GIT"), lookup(environment, "PATH")};
    auto http = std::make_shared<system::CurlHTTPClient>(requestTimeoutSeconds);
    auto secrets = std::make_shared<system::KeychainSecretStore>(runner, programs.keychainTool,
                                                                 lookup(environment, "TARV_KEYCHAIN"));
    // The askpass settings below hold this wrapper's shared flag, so they follow sign-ins made
    // after build returns.
    auto accounts = std::make_shared<SignedInAccountStore>(std::make_shared<hosting::AccountStoreLive>(secrets));
    // The bridge goes only to the git commands that contact a remote.
    std::optional<engine::GitEnvironment::Askpass> askpassPrograms;
    if (askpass) {
        // Each such git gets a key of its own, valid while it runs.
        askpassPrograms = engine::GitEnvironment::Askpass{askpass->endpoint.askpassPath,
                                                          askpass->endpoint.sshAskpassPath,
                                                          {{"TARV_ASKPASS_SOCKET", askpass->endpoint.socketPath}},
                                                          askpass->server,
                                                          "TARV_ASKPASS_TOKEN",
                                                          accounts->signedIn()};
    }
    auto provider =
        std::make_shared<engine::GitExecutorProvider>(std::move(locator), runner, std::nullopt, askpassPrograms);
    const storage::AppPaths paths(files->homeDirectory(), environment);
    // The same pointer goes into dependencies.credentials and Built::broker.
    std::shared_ptr<core::CredentialBroker> broker;
    if (askpass) {
        broker = askpass->server;
    } else {
        broker = std::make_shared<system::NullCredentialBroker>();
    }

    // Named because the watcher takes this same client for the excludes file.
    auto gitClient = std::make_shared<engine::GitClientLive>(provider);
    features::Dependencies dependencies{
        .git = gitClient,
        .repository = std::make_shared<engine::GitRepositoryClientLive>(provider, files, clock),
        .registry = std::make_shared<storage::JSONRepositoryRegistry>(
            paths.stateDirectory, storage::JSONRepositoryRegistry::Patience(), files),
        // The user's own excludes file is followed where git reads it.
        .watcher = std::make_shared<system::InotifyWatcher>(system::InotifyWatcher::Options{.userExcludes = gitClient}),
        .platform = std::make_shared<system::LinuxPlatformServices>(runner, environment),
        .process = runner,
        .clock = clock,
        .files = files,
        .credentials = broker,
        .github = std::make_shared<hosting::GitHubClientLive>(http, GitHubAppConfig::clientID(environment),
                                                              GitHubAppConfig::webBase(environment),
                                                              GitHubAppConfig::apiBase(environment)),
        .accounts = accounts,
    };
    return Built{std::move(dependencies), std::move(broker)};
}

Interactive makeInteractive(const Environment& environment, const Programs& programs,
                            std::optional<std::string> temporaryBase) {
    // Made before build, so its endpoint exists before any git child; the shutdown lambda keeps it
    // alive.
    auto server = std::make_shared<system::AskpassServer>(promptAnswerSeconds, std::chrono::seconds(10),
                                                          std::move(temporaryBase));
    std::optional<Askpass> askpass;
    // If start throws, askpass stays empty and build uses no askpass programs and the null broker;
    // the server is still stopped at shutdown.
    try {
        askpass = Askpass{server->start(programs.executable), server};
        // No git is given the server's own token: each gets a key of its own.
        server->revoke(askpass->endpoint.token);
    } catch (...) {
        // The interface runs without relaying git's prompts.
    }
    Built built = build(environment, askpass, programs);
    // A null result, for a repository client of another type, skips the two stops.
    auto repository = std::dynamic_pointer_cast<engine::GitRepositoryClientLive>(built.dependencies.repository);
    // Reads ahead and history streams end before the server stops.
    return Interactive{std::move(built.dependencies), [server, repository] {
                           if (repository) {
                               repository->stopReadAhead();
                               repository->closeHistoryStreams();
                           }
                           server->stop();
                       }};
}

features::Dependencies make(const Environment& environment, const Programs& programs) {
    // Built's broker is dropped; dependencies.credentials still holds the null broker.
    return build(environment, std::nullopt, programs).dependencies;
}

}  // namespace tarv::app::LiveDependencies
