#pragma once

// What a benchmark needs to run the program's own store on live ports: a
// home set up as on a configured machine, and the dependencies the program
// wires at start (no hosting account, no credential helper).
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "BenchGit.hpp"
#include "TarvCore/Ports/AccountStore.hpp"
#include "TarvEngine/Service/GitClientLive.hpp"
#include "TarvEngine/Service/GitExecutorProvider.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"
#include "TarvFeatures/Architecture/Dependencies.hpp"
#include "TarvStorage/Stores/JSONRepositoryRegistry.hpp"
#include "TarvSystem/Clock/SystemClock.hpp"
#include "TarvSystem/FileSystem/LocalFileStore.hpp"
#include "TarvSystem/FileWatching/InotifyWatcher.hpp"
#include "TarvSystem/IPC/NullCredentialBroker.hpp"

namespace tarv::bench {

// A home named `name` whose configuration has an identity and a default
// branch, so that the environment check passes as on a set-up machine.
inline engine::GitEnvironment::Isolation configuredHome(const std::string& name) {
    return privateHome(name,
                       "[user]\n\tname = Bench\n\temail = bench@example.com\n[init]\n\tdefaultBranch = main\n");
}

class NoAccount final : public core::AccountStore {
public:
    std::optional<core::GitHubSession> load(std::stop_token) override { return std::nullopt; }
    void save(const core::GitHubSession&, std::stop_token) override {}
    void remove(std::stop_token) override {}
};

// The program's dependencies on live ports, git run in `home`, the
// repository list kept in `stateFolder`, and the repository client among
// them (its history streams are closed by hand at the end of a run).
struct LiveApp {
    std::shared_ptr<engine::GitRepositoryClientLive> client;
    features::Dependencies dependencies;
};

inline LiveApp liveApp(const engine::GitEnvironment::Isolation& home, const std::string& stateFolder) {
    auto runner = std::make_shared<system::PosixProcessRunner>();
    auto files = std::make_shared<system::LocalFileStore>();
    auto clock = std::make_shared<system::SystemClock>();
    auto provider = std::make_shared<engine::GitExecutorProvider>(
        engine::GitLocator::fromEnvironment(runner, std::make_shared<system::LocalFileSystem>()), runner, home,
        std::nullopt);
    auto client = std::make_shared<engine::GitRepositoryClientLive>(provider, files, clock);
    return LiveApp{client, features::Dependencies{std::make_shared<engine::GitClientLive>(provider),
                                                  client,
                                                  std::make_shared<storage::JSONRepositoryRegistry>(stateFolder),
                                                  std::make_shared<system::InotifyWatcher>(),
                                                  nullptr,
                                                  runner,
                                                  clock,
                                                  files,
                                                  std::make_shared<system::NullCredentialBroker>(),
                                                  nullptr,
                                                  std::make_shared<NoAccount>()}};
}

}  // namespace tarv::bench
