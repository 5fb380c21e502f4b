#pragma once

#include <cstdlib>
#include <memory>

#include "Support/TempGitRepo.hpp"
#include "TarvCore/Models/ShownHead.hpp"
#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Locator/GitLocator.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvSystem/FileSystem/LocalFileStore.hpp"
#include "TarvSystem/FileSystem/LocalFileSystem.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"

namespace tarv::engine::testing {

// The live file store and executable check.
using DiskFiles = system::LocalFileStore;
using DiskExecutables = system::LocalFileSystem;

// An executor on the real process runner and the real git, isolated in the
// repository's temporary home.
// Git is located the way the program does it, from this process's PATH.
inline GitExecutor realExecutor(const tarv::testing::TempGitRepo& repo) {
    auto runner = std::make_shared<system::PosixProcessRunner>();
    const char* path = std::getenv("PATH");
    GitLocator locator{runner, std::make_shared<DiskExecutables>(), std::nullopt,
                       path ? std::optional<std::string>(path) : std::nullopt};
    return GitExecutor{runner, locator.locate(std::stop_token{}),
                       GitEnvironment::Isolation{repo.home(), repo.globalConfig()}, std::nullopt, repo.environment()};
}

// HEAD as a screen reading `repo` now shows it: its branch (none when
// detached) and its commit (empty before the first one);
// `directory` names another repository (a clone) run with `repo`'s settings.
inline core::ShownHead shownHead(const tarv::testing::TempGitRepo& repo,
                                 const std::optional<std::string>& directory = std::nullopt) {
    core::ShownHead shown;
    auto branch = repo.run({"symbolic-ref", "-q", "--short", "HEAD"}, directory);
    if (branch.exitCode == 0) shown.branch = branch.out.substr(0, branch.out.find_last_not_of('\n') + 1);
    auto commit = repo.run({"rev-parse", "--verify", "-q", "HEAD"}, directory);
    if (commit.exitCode == 0) shown.commit = commit.out.substr(0, commit.out.find_last_not_of('\n') + 1);
    return shown;
}

}  // namespace tarv::engine::testing
